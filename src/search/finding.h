// Finding an exact byte string in the current text: forward from a place
// to the text's end, at character starts only, and the highlight of a
// match on the screen.
#pragma once
#include <cstdint>

#include "text/text_store.h"

// Where the last successful find_text found its match.
extern int16_t found_column;  // 1-based
extern LineNo found_line;     // the record's number
extern LineRec* found_record;

// A place in the current text: a record, its number and a 1-based column
// (which may lie past the record's end: the place is then the next record
// that holds a byte).
struct TextPos {
  LineRec* r;
  int column;
  LineNo line;
};

// The place `n` bytes further on, walking as match_at does.
TextPos advance(TextPos p, int n);

// The cursor's place in the current text, and the last match's.
TextPos cursor_place();
TextPos found_place();

// Length of s when the text from column `column` of record r on begins with
// s (walking on into the next records that hold bytes), else 0. The column
// may lie past the record's end: the walk then begins in the next record.
int match_at(const char* s, const LineRec* r, int column);

// The first match of s that begins a character at or after (r, column) of
// the current text; `line` is r's number. Its length, with found_column,
// found_line and found_record set, or 0 when there is none.
int find_text(const char* s, int column, LineNo line, LineRec* r);

// Draws the `length` matched bytes from (r, column) in reverse video in the
// current text window, on as many rows as the match runs over (the rows
// below the window are left out). The highlight stays until the window is
// drawn again.
void show_match(int column, LineNo line, const LineRec* r, int length);
