// The start of every dialog and command test: the program's state as it
// starts, the console writing into the emulated screen, no keys queued,
// and the screen set up with only the main window open.
#pragma once
#include "screen/popup.h"
#include "support/program_state.h"
#include "system/console.h"
#include "system/keys.h"
#include "system/std_output.h"

// True when the screen could be set up.
inline bool fresh_screen() {
  reset_program_state();
  set_stdout_sink(console_write);
  console_reset();
  sys_clear_key_queue();
  return screen_setup() == 0;
}
