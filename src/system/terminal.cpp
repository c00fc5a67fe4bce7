#include "system/terminal.h"

#include <unistd.h>

#include <cstdio>

int terminal_start() {
  if (!isatty(0) || !isatty(1)) {
    std::fprintf(stderr, "sekira: standard input and output must be a terminal (or give --keys=FILE)\n");
    return 1;
  }
  return 0;
}
void terminal_enter() {}
void terminal_leave() {}
void terminal_stop() {}
KeyEvent terminal_next_key() { return {KEY_NONE, 0, false}; }
void terminal_flush_frame() {}
void terminal_beep() {}
std::string render_frame(const RendererCursor&) { return {}; }
void renderer_invalidate() {}
std::string too_small_notice(int, int) { return {}; }
