#include "system/hangup.h"

namespace {

volatile sig_atomic_t noted = 0;

// A printer command that ends early gives its own SIGPIPE while the
// printer ignores it: the write fails, as a write error.
constexpr int SIGNALS[] = {SIGHUP,  SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                           SIGXFSZ, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS};

}  // namespace

void hangup_signal_handler(int sig) {
  if (!noted) noted = sig;
}

int hangup_signal() { return noted; }

void hangup_reset() { noted = 0; }

void hangup_install(const struct sigaction& action) {
  for (int sig : SIGNALS) sigaction(sig, &action, nullptr);
}

void hangup_add_signals(sigset_t* set) {
  for (int sig : SIGNALS) sigaddset(set, sig);
}

void hangup_remove_signals(sigset_t* set) {
  for (int sig : SIGNALS) sigdelset(set, sig);
}

void without_signals(const std::function<void()>& start) {
  sigset_t all, old;
  sigfillset(&all);
  // A fault of the thread itself still reaches the handler that puts the
  // terminal back.
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  start();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
