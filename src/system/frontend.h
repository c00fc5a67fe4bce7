// The front end the editor runs on: the real terminal, or headless mode
// when --keys=FILE is given. This is the one place that chooses; nothing
// else includes the terminal or the headless code.
//
// The calls, in the order a run makes them:
//   frontend_start()         once, after the host options are read and
//                            before any key is read. Non-zero: the front end
//                            cannot run (message already on standard error);
//                            the program ends with exit code 1.
//   frontend_enter_screen()  first step of screen_setup: the editor owns the
//                            screen from here. Standard output goes to the
//                            PC-98 console emulation (console.h); the
//                            terminal is put in raw mode on its alternate
//                            screen, and the next frame is drawn in full.
//   frontend_leave_screen()  last step of screen_restore: the alternate
//                            screen is left and the terminal is as it was
//                            before enter (the shell command runs between a
//                            leave and an enter).
//   frontend_stop()          at the end of the program; also run at exit.
//                            Safe to call more than once. Fatal signals
//                            restore the terminal on their own.
//
// Keys: sys_read_key_byte() (keys.h) takes them from frontend_next_key(),
// which first sends a frame (only the cells changed since the last one)
// when it has to wait. Headless, when the keys run out, the dumps are
// written and the keys-exhausted handler runs: it must shut the editor down
// as after the exit command, without questions or saving, and end the
// process with KEYS_EXHAUSTED_EXIT_CODE; if none is set or it returns,
// frontend_stop() runs and the process exits with that code.
//
// The terminal going away (a hangup), SIGTERM and the end of the terminal's
// input end the program without the user's say. The signal handlers only
// note the signal; the key wait gives it to frontend_hang_up, which runs
// the hangup handler once: it must keep what would be lost (the modified
// texts) and give the screen back. Then the front end is stopped and the
// process ends with the signal's status (the signal raised again with its
// default action), or after the end of the input with
// END_OF_INPUT_EXIT_CODE. Keys asked for while the handler runs give -1.
// Headless runs take no part: their keys only run out.
#pragma once
#include "system/key_event.h"

constexpr int KEYS_EXHAUSTED_EXIT_CODE = 3;
// Headless: the run's end, by the exit command or the keys running out,
// after a command reported an error, so that a script can tell.
constexpr int HEADLESS_ERROR_EXIT_CODE = 4;
// The end of the terminal's input counts as a hangup: the code a shell
// gives a program that a SIGHUP ended (128 + 1).
constexpr int END_OF_INPUT_EXIT_CODE = 129;

int frontend_start();
void frontend_enter_screen();
void frontend_leave_screen();
void frontend_stop();

// True when keys come from a file.
bool frontend_headless();
// True between enter and leave.
bool frontend_owns_screen();

// The next key, waiting for it. A frame is sent first (terminal).
KeyEvent frontend_next_key();
// The same, but KEY_TIMEOUT when no key came within `timeout_ms` (-1:
// wait as long as it takes; 0: only a key already there). Headless runs
// have no clock: there the wait times out once --copy-keys=N keys were
// read since the last time-out, and never without that option.
KeyEvent frontend_next_key_within(int timeout_ms);
// Milliseconds on a clock that only goes forward (terminal; always 0
// headless).
long long frontend_clock_ms();
// Sends what changed on the screen now (terminal; nothing headless): for a
// window that must be seen before a long operation ("writing...") although
// no key is read in between.
void frontend_wait_point();
// The bell (nothing headless).
void frontend_beep();
// The next key waiting is a byte of the paste whose bytes are being read
// (the terminal hands a paste over whole, so it knows).
bool frontend_paste_pending();

// The rows the host offers the screen: headless, --rows (25 unless given);
// the terminal's height, clamped to 25 to SCREEN_ROWS_MAX (a smaller
// terminal shows the too-small notice instead of the screen).
int frontend_screen_rows();
// Run when a key is awaited and the rows offered are no longer the rows in
// force (the terminal was resized), before the frame is drawn: it may lay
// the screen out anew. Null: none, the frame shows the screen as it is.
using ScreenRowsHandler = void (*)();
void set_screen_rows_handler(ScreenRowsHandler handler);

using KeysExhaustedHandler = void (*)();
void set_keys_exhausted_handler(KeysExhaustedHandler handler);
// Called by the headless front end when the last key has been read.
[[noreturn]] void frontend_keys_exhausted();

using HangupHandler = void (*)();
void set_hangup_handler(HangupHandler handler);
// Ends the program after a hangup, SIGTERM (`signal`) or the end of the
// input (0), as described above.
[[noreturn]] void frontend_hang_up(int signal);
