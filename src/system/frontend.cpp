/*
 * Routes each front-end call to either the terminal or the headless code, by a flag that
 * frontend_start sets from whether a keys file was given. Entering and leaving the screen switch
 * standard output between the console emulation and its usual path, and key reads go to the chosen
 * source. Both ways a run can end early, keys running out and a hangup, meet here: each runs its
 * handler at most once, stops the front end, flushes stdio and ends the process.
 */
#include "system/frontend.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "system/console.h"
#include "system/headless.h"
#include "system/host_options.h"
#include "system/std_output.h"
#include "system/terminal.h"
#include "system/video.h"

namespace {

bool headless = false;
bool started = false;
bool owns_screen = false;
bool exhausted = false;
KeysExhaustedHandler exhausted_handler = nullptr;
HangupHandler hangup_handler = nullptr;
// Set once and never cleared, so a second hangup skips the handler and goes straight to ending the
// process.
bool hanging_up = false;
unsigned long keys_since_timeout = 0;  // headless

void stop_at_exit() { frontend_stop(); }

}  // namespace

int frontend_start() {
  static bool exit_hook = false;
  // A terminal is taken once; a keys file may be started again (tests).
  if (started && !headless) return 0;
  if (started) headless_stop();
  started = false;
  exhausted = false;
  keys_since_timeout = 0;
  headless = !host_options.keys_file.empty();
  console_reset();
  int rc = headless ? headless_start(host_options.keys_file, host_options.screen_file, host_options.vram_file)
                    : terminal_start();
  if (rc != 0) return rc;
  started = true;
  // Registered on the first successful start only, so that restarts with a keys file don't stack
  // up further exit hooks.
  if (!exit_hook) std::atexit(stop_at_exit);
  exit_hook = true;
  return 0;
}

void frontend_enter_screen() {
  if (owns_screen) return;
  owns_screen = true;
  console_reset();
  // Flushed before the sink changes, so that output still buffered doesn't end up in the console
  // emulation.
  dos_flush_stdout();
  if (!headless) terminal_enter();
  set_stdout_sink(console_write);
}

void frontend_leave_screen() {
  if (!owns_screen) return;
  dos_flush_stdout();
  set_stdout_sink(nullptr);
  owns_screen = false;
  if (!headless) terminal_leave();
}

// Leaves the screen first if it is still owned. `started` stays set, so a later call, such as the
// exit hook after an explicit stop, reaches the stop function below again; that function must bear
// repetition.
void frontend_stop() {
  if (owns_screen) frontend_leave_screen();
  if (!started) return;
  if (headless) {
    headless_stop();
  } else {
    terminal_stop();
  }
}

bool frontend_headless() { return headless; }
bool frontend_owns_screen() { return owns_screen; }

KeyEvent frontend_next_key() { return frontend_next_key_within(-1); }

KeyEvent frontend_next_key_within(int timeout_ms) {
  if (!started) return {KEY_NONE, 0, false};
  if (!headless) {
    KeyEvent ev = terminal_next_key(timeout_ms);
    if (ev.kind != KEY_HANGUP) return ev;
    // Asked for by the hangup handler itself: there are no keys any more.
    if (hanging_up) return {KEY_NONE, 0, false};
    frontend_hang_up(ev.value);
  }
  unsigned long every = host_options.copy_keys;
  // With copy_keys at 3, the fourth timed wait after three keys returns KEY_TIMEOUT, takes no key
  // and restarts the count. Keys read by untimed waits count too.
  if (timeout_ms >= 0 && every > 0 && keys_since_timeout >= every) {
    keys_since_timeout = 0;
    return {KEY_TIMEOUT, 0, false};
  }
  KeyEvent ev;
  if (!exhausted && headless_next_key(&ev)) {
    ++keys_since_timeout;
    return ev;
  }
  frontend_keys_exhausted();
}

long long frontend_clock_ms() {
  if (headless) return 0;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void frontend_wait_point() {
  if (!headless && owns_screen) terminal_flush_frame();
}

int frontend_screen_rows() {
  if (headless || !started) return clamp_screen_rows(host_options.rows);
  return clamp_screen_rows(terminal_rows());
}

void set_screen_rows_handler(ScreenRowsHandler handler) { terminal_set_rows_handler(handler); }

void frontend_beep() {
  if (!headless) terminal_beep();
}

bool frontend_paste_pending() { return started && !headless && terminal_paste_pending(); }

void set_keys_exhausted_handler(KeysExhaustedHandler handler) { exhausted_handler = handler; }

void frontend_keys_exhausted() {
  // A key read during the shutdown itself ends the program at once.
  if (!exhausted) {
    // Set before the handler runs, so that a key read inside it comes back here and skips to the
    // exit instead of recursing.
    exhausted = true;
    headless_dump();
    if (exhausted_handler) exhausted_handler();
  }
  frontend_stop();
  std::fflush(nullptr);
  std::exit(KEYS_EXHAUSTED_EXIT_CODE);
}

void set_hangup_handler(HangupHandler handler) { hangup_handler = handler; }

void frontend_hang_up(int signal) {
  if (!hanging_up) {
    hanging_up = true;
    if (hangup_handler) hangup_handler();
  }
  frontend_stop();
  // Death by a signal doesn't flush stdio buffers, so it is done here.
  std::fflush(nullptr);
  if (signal > 0) {
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // A blocked signal would stay pending when raised, so it is unblocked after its default action
    // is back in place.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::_Exit(128 + signal);  // not reached: the default action ends the process
  }
  std::exit(END_OF_INPUT_EXIT_CODE);
}
