// Cursor movement and window scrolling in the current text, and the
// Shift-JIS position tests that keep the cursor off a character's second half.
#pragma once

#include "text/text_store.h"

void line_up();
void line_down();
void char_left();
void char_right();
void page_up();
void page_down();
void text_top();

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

// Whether index k of bytes is the first or the second half of a
// double-byte character, judged by scanning from index 0.
bool sjis_lead_at(const unsigned char* bytes, int k);
bool sjis_second_at(const unsigned char* bytes, int k);
inline bool sjis_lead_at(const char* bytes, int k) {
  return sjis_lead_at(reinterpret_cast<const unsigned char*>(bytes), k);
}
inline bool sjis_second_at(const char* bytes, int k) {
  return sjis_second_at(reinterpret_cast<const unsigned char*>(bytes), k);
}
