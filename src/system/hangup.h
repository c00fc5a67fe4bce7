// Hangup and SIGTERM while the terminal front end runs. Their handler only
// notes the signal; the work it calls for happens where the program waits:
// the key wait gives it to the front end (KEY_HANGUP), and the wait for a
// running command interpreter passes the hangup on to the interpreter.
#pragma once
#include <signal.h>

// The handler installed for SIGHUP and SIGTERM: notes the first one.
// Async-signal-safe.
void hangup_signal_handler(int sig);
// The signal noted, 0 while there is none.
int hangup_signal();
// Tests: forgets the signal noted.
void hangup_reset();

// Adds SIGHUP and SIGTERM to `set`, for the short spans in which they are
// blocked so that a wait cannot miss one that came just before it.
void hangup_add_signals(sigset_t* set);
