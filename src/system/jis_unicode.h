// Unicode at the terminal boundary: the characters of the screen cells and
// of typed text. Only the display and the key input use this; the text
// itself stays Shift-JIS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/shift_jis.h"

// The Unicode character of the double-byte CP932 code s1 s2; 0 when the
// code has none. Built once from the host's CP932 converter.
char32_t cp932_char(unsigned char s1, unsigned char s2);

// The double-byte character of a left-half screen cell (JIS row and column
// folded as the video memory holds them): its Shift-JIS bytes, false when
// the cell word is not one that Shift-JIS input produces.
bool cell_to_sjis(uint16_t left_cell, unsigned char* s1, unsigned char* s2);

// The CP932 bytes (1 or 2) of a character typed in Unicode, 0 when it has
// none. The characters that JIS and Microsoft map differently take the
// code of their JIS twin, as input methods send them.
int unicode_to_cp932(char32_t c, unsigned char* out);

// Appends the UTF-8 form of c.
void append_utf8(std::string& out, char32_t c);
// Decodes one UTF-8 character from s: its length, 0 when s ends inside
// it, -1 when the bytes are not UTF-8 (one byte should be skipped).
int decode_utf8(const unsigned char* s, std::size_t n, char32_t* c);
