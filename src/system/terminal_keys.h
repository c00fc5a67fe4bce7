// The keys in the bytes a terminal sends: the escape sequences of the
// common terminals (xterm, VT220, rxvt, tmux and screen, the Linux console)
// for the function and editing keys, control bytes, and UTF-8 text typed
// through an input method, which becomes its Shift-JIS bytes.
#pragma once
#include <cstddef>
#include <string>

#include "system/key_event.h"

// The time to wait for the rest of a sequence before a lone ESC is taken
// as the ESC key.
constexpr int ESCAPE_TIMEOUT_MS = 50;

// Parses the keys at the start of buf (n bytes). Returns the number of
// bytes used, with up to two events in `events` and their count in
// *count (a double-byte character gives two bytes, an unknown sequence
// none). Returns 0 when buf holds only the start of a sequence: call again
// with more bytes, or with timed_out once ESCAPE_TIMEOUT_MS have passed.
// `encoding` (a LocaleEncoding) is how the terminal sends text: UTF-8,
// Shift-JIS (passed on as it is) or EUC-JP.
int parse_terminal_key(const unsigned char* buf, std::size_t n, bool timed_out, KeyEvent* events, int* count,
                       int encoding = 0);

// Bracketed paste: the terminal sends what is pasted between these two.
constexpr char PASTE_START[] = "\x1b[200~";
constexpr char PASTE_END[] = "\x1b[201~";
// The bytes the editor types for pasted text (the n bytes between the two
// marks): its characters in Shift-JIS, every line break (CR LF, LF or CR)
// as one CR, tabs as tabs, other control characters left out. Characters
// with no Shift-JIS form are left out too; the result says how many.
int paste_key_bytes(const unsigned char* buf, std::size_t n, int encoding, std::string& out);
