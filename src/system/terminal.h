// The real terminal: raw mode on the alternate screen while the editor owns
// the screen, the planes drawn as characters (only what changed, one write
// per frame), keys parsed from the terminal's sequences.
#pragma once
#include <string>

#include "system/key_event.h"

// Non-zero when standard input and output are not a terminal.
int terminal_start();
void terminal_enter();
void terminal_leave();
// Gives the terminal back on every way out; safe to call more than once.
void terminal_stop();
// Waits for the next key; sends a frame first. Keys read while the terminal
// is too small (the notice is shown) are dropped with a beep. KEY_HANGUP
// once a hangup or SIGTERM has been noted or the input has ended, and at
// every call after that. KEY_TIMEOUT when no key came within `timeout_ms`
// (-1: no limit).
KeyEvent terminal_next_key(int timeout_ms);
void terminal_flush_frame();
// The terminal's height as last seen (25 before the editor owns it).
int terminal_rows();
// Run by terminal_flush_frame when the terminal's height, clamped, is not
// the screen's rows in force.
void terminal_set_rows_handler(void (*handler)());
void terminal_beep();
// The next key waiting is a byte of the paste being read.
bool terminal_paste_pending();

// The renderer, apart from the terminal, for tests and benchmarks: the
// bytes that bring a terminal showing the last frame to the planes' state.
// The first call (and any after renderer_invalidate) draws everything.
struct RendererCursor {
  bool visible;
  int row, column;
};
std::string render_frame(const RendererCursor& cursor);
void renderer_invalidate();
// The terminal's encoding (a LocaleEncoding): UTF-8, or Shift-JIS and
// EUC-JP, where graphic characters become ASCII stand-ins.
void renderer_set_encoding(int encoding);
// A terminal that draws East Asian ambiguous characters two columns wide:
// one-cell graphic characters are sent as ASCII stand-ins.
void renderer_set_ambiguous_wide(bool wide);
// A cursor position report (ESC [ row ; column R) at the start of s: its
// length, with the column; 0 when s does not start with one, -1 when s
// may be the start of one.
int match_position_report(const std::string& s, int* column);
// What a terminal of the given size shows when it is smaller than the
// screen (80 x 25 at least).
std::string too_small_notice(int columns, int rows);
