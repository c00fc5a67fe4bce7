// The program's own texts (messages, menu items, labels) are written in
// the sources in UTF-8, so that they can be read and found by their words;
// the screen, the DOS output and the files take them in Shift-JIS.
#pragma once

// The Shift-JIS bytes of `utf8`, NUL-terminated, converted once on first
// use with the editor's CP932 mapping and kept for the program's life. A
// character with no CP932 form becomes "?" (the message tables are tested
// for that).
const char* sjis_text(const char* utf8);
