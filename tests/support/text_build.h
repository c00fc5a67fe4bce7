// Texts for tests, written compactly, one character per column:
//   |      separates records
//   ~      one TAB byte, so a tab in columns 3 to 8 is "ab~~~~~~"
//   $      the CR that ends a line
//   <HH>   one byte in hex, <HHHH> two bytes (a double-byte character)
//   +      at a record's end: the record is continued
//   =      at a record's end: continued and padded (79 bytes, filler not written)
// Any other character is its own byte. "abc$|def" is two records, the
// second the last one; "" is one empty record.
#pragma once
#include <string>

#include "text/text_store.h"

// Fills slot i (freeing what it held) and makes it the current text with the
// cursor at column 1 of record 1; insert mode on, indent and free mode off.
// Throws std::invalid_argument on a malformed description.
void build_text(int slot, const std::string& desc, int tab_width = 8);
std::string render_text(const TextSlot& s);
std::string render_record(const LineRec* r);
// The record numbered n (1-based), or null.
LineRec* record_at(const TextSlot& s, LineNo n);
// Makes lines a to b (records, 1-based) the current text's region.
void mark_region(LineNo a, LineNo b);
// Puts the cursor of the current text on record n, column c, scrolling the
// window so that the record is on its first row when it would be off screen.
void place_cursor(LineNo n, int c);
void free_text(int slot);
// Slot i holds the file `dos_name` opened as the editor opens it (its path
// the name given), insert mode on, indent and free mode off, and is the
// current text; false when it could not be opened.
bool open_test_text(int slot, const std::string& dos_name, int tab_width);

// A string of n copies of ch, for long records.
inline std::string rep(int n, char ch) { return std::string(n, ch); }
