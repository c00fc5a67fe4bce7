// The questions asked before a text is saved, closed, replaced or left at
// the end of the program, and the save of a text under its own name that
// they lead to.
#pragma once

// What the user's ESC at the question gives back: the caller stops what
// asked (the exit, the window close, the load, append or insert-read)
// without saving or dropping anything.
constexpr int SAVE_QUESTION_CANCELLED = 3;

// Asks only when the slot's text is modified. Yes saves it under its own
// name (save_own_file, the report left to the caller); no leaves it modified and the caller goes on.
// 0 when done or declined, 1 when the save failed (error_code set), 2 when
// a critical error stopped it, SAVE_QUESTION_CANCELLED for ESC, and for no
// or ESC at the question whether to write over a file changed meanwhile
// (the text stays modified). A caller goes on only on 0; it reports 1 and
// nothing else.
int ask_save_if_modified(int slot);

// Saves the slot's text under its own name, behind the writing notice.
// When its file was changed, replaced, removed or created since the text
// was loaded or saved, or cannot be examined, it first asks whether to
// write over it; no and ESC give SAVE_QUESTION_CANCELLED with nothing
// written. After a save the text is unmodified and remembers the file as
// written; the other open text, when it showed the same file, is marked
// modified. 0 saved, 1 failed (error_code set), 2 stopped by a critical
// error. With `report` a failed save is reported while the writing notice
// still stands.
int save_own_file(int slot, bool report);

// Before a save-as or region save writes the file `name`: when that is
// the file of an open text, asks whether to write over it. 0 go on, with
// the bit 1 << slot set in *on_file for each open text on that file;
// SAVE_QUESTION_CANCELLED for no or ESC; 1 when the question could not be
// shown (error_code set).
int ask_before_writing_open_file(const char* name, int* on_file);

