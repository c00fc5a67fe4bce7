// Cursor movement and window scrolling in the current text, and the
// Shift-JIS position tests that keep the cursor off a character's second half.
#pragma once

#include "text/text_store.h"
#include "system/shift_jis.h"

void line_up();
void line_down();
void char_left();
void char_right();
void page_up();
void page_down();
void text_top();
// The last record, column fitted as after a vertical move, the window moved
// so that the last record stands on its bottom row (or record 1 at the top
// when the whole text fits).
void text_bottom();

// Column 1 of the next record, scrolling the window one row when the cursor
// would leave its bottom. The current record must have a successor.
void next_row();
// A cursor left on the filler column 80 of a padded record (after an edit
// made the record padded) goes on to column 1 of the next record, where the
// character that did not fit begins.
void step_off_filler();
// After the cursor's record changed: keeps the column inside the line in
// bound mode and off tab runs, padded column 80 and second halves.
void fit_column();

// The position tests sjis_lead_at and sjis_second_at: system/shift_jis.h.

// The cursor's line as the file has it (its records up to one that is not
// continued): line_start goes to column 1 of its first record, line_end
// behind its last character (onto its line end, or behind the last byte of
// the text). The window follows only when the cursor would leave it.
void line_start();
void line_end();
// Column 1 of line n (1-based) as the file counts lines (a line of many
// records is one line; the empty record after a final line break is none),
// the last line when n is beyond it; the window moves to show it in its
// middle when it is not on screen.
void goto_file_line(LineNo n);
