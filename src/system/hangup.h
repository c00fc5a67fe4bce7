// The signals that end the program without the user's say while the
// terminal front end runs: a hangup, SIGTERM, and the other signals whose
// default action ends a program without a fault of its own (SIGUSR1,
// SIGUSR2, SIGALRM, SIGPIPE sent from outside, SIGXFSZ, SIGVTALRM,
// SIGPROF, SIGTRAP, SIGSYS). Their handler only notes the signal; the work
// it calls for happens where the program waits: the key wait gives it to
// the front end (KEY_HANGUP), and the wait for a running command
// interpreter passes it on to the interpreter as a hangup.
#pragma once
#include <signal.h>

#include <functional>

// The handler installed for them: notes the first one. Async-signal-safe.
void hangup_signal_handler(int sig);
// The signal noted, 0 while there is none.
int hangup_signal();
// Tests: forgets the signal noted.
void hangup_reset();

// Installs `action` for each of them.
void hangup_install(const struct sigaction& action);
// Adds each of them to `set`, for the short spans in which they are
// blocked so that a wait cannot miss one that came just before it.
void hangup_add_signals(sigset_t* set);
// Takes each of them out of `set` (the mask of such a wait).
void hangup_remove_signals(sigset_t* set);

// Calls `start` with every signal blocked but those of a thread's own
// faults, so that a thread it starts never takes a signal sent to the
// program: they all reach the main thread, whose waits look for them.
void without_signals(const std::function<void()>& start);
