// The one-line input field: a string edited in place in the caller's
// buffer, in a framed one-row window that scrolls sideways (with marks on
// its frame) when the field is narrower than the buffer. Typing overwrites;
// INS opens a blank. Double-byte characters are typed, moved over and
// deleted whole; a lead byte before a byte that cannot end a character is
// dropped with a beep, and that byte is taken as a key of its own.
#pragma once
#include <cstdint>

// x, y: screen position of the field (the window's interior), w cells wide
// (w >= 1). `buffer` holds c bytes of text and the terminator (c + 1 bytes,
// c >= w); on entry a NUL-terminated string shorter than c.
// With `offered`, the string given on entry is a suggestion: the first
// character typed replaces it, while an editing or moving key (BS, CTRL-L,
// CTRL-Y, INS, DEL, the arrows) keeps it for editing.
// 0: accepted with CR (buffer = the edited string, which may be empty);
// 1: left with ESC (buffer = the empty string);
// -1: the window could not be opened; the buffer is unchanged.
int line_input(int x, int y, char* buffer, int w, int c, uint16_t attr, bool offered = false);
