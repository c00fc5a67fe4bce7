// The PC-98 console as the editor sees it through standard output while it
// owns the screen: the escape sequences that show, hide and place the
// cursor, save and restore its position, show and hide the function-key
// line; the bell; any other text is written into the video planes at the
// console's cursor, as the console itself would.
#pragma once
#include <cstddef>

struct ConsoleState {
  int row, column;        // the console's cursor, 0-based
  bool cursor_visible;    // ESC [>5l shows, ESC [>5h hides
  bool fkey_line_shown;   // ESC [>1l shows, ESC [>1h hides
  int saved_row, saved_column;  // ESC [s saves, ESC [u restores
  int bells;              // bell bytes not yet taken
};

// The console as DOS leaves it: cursor visible at the top left, the
// function-key line shown.
void console_reset();
// The sink for standard output: every byte the editor writes. Sequences
// may be split over calls.
void console_write(const char* s, std::size_t n);
const ConsoleState& console_state();
// The number of bells written since the last call.
int console_take_bells();
