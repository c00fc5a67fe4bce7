// The question asked before a modified text is closed, replaced or left at
// the end of the program.
#pragma once

// What the user's ESC at the question gives back: the caller stops what
// asked (the exit, the window close, the load, append or insert-read)
// without saving or dropping anything.
constexpr int SAVE_QUESTION_CANCELLED = 3;

// Asks only when the slot's text is modified. Yes saves it under its own
// name (0 clears modified); no leaves it modified and the caller goes on.
// 0 when done or declined, 1 when the save failed (error_code set), 2 when
// a critical error stopped it, SAVE_QUESTION_CANCELLED for ESC (the text
// stays modified). A caller goes on only on 0; it reports 1 and nothing
// else.
int ask_save_if_modified(int slot);
