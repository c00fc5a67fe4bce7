// The question asked before a modified text is closed, replaced or left at
// the end of the program.
#pragma once

// Asks only when the slot's text is modified. Yes saves it under its own
// name (0 clears modified); no and ESC leave it modified. 0 when done or
// declined, 1 when the save failed (error_code set), 2 when a critical
// error stopped it.
int ask_save_if_modified(int slot);
