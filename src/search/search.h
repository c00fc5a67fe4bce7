// Search and replace in the current text: forward from the cursor to the
// end of the text, for an exact byte string, with every match highlighted
// and a question to go on; replace all, or replace with a question at each
// match.
#pragma once
#include <cstdint>

#include "text/text_store.h"

// Where the last successful find_text found its match.
extern int16_t found_column;   // 1-based
extern LineNo found_line;      // the record's number
extern LineRec* found_record;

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

// Replaces every match of s after the cursor of the current text by
// `replacement` (neither empty); the cursor and the window stay. The number
// of replacements made goes to *count. 0 done; 1 stopped for want of memory
// (error_code 1) with the match it stopped at left as it was.
int replace_all(const char* s, const char* replacement, long* count);

// The commands of the string menu. Each asks for its strings first; an empty
// string ends it with nothing changed. The replace commands give 0, or 1
// when a replacement found too little memory (error_code 1): the match it
// stopped at is left as it was, the replacements before it stay, and the
// caller reports the error.
void search_command();
int replace_all_command();
int replace_confirm_command();
