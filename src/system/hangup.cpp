#include "system/hangup.h"

namespace {

volatile sig_atomic_t noted = 0;

}  // namespace

void hangup_signal_handler(int sig) {
  if (!noted) noted = sig;
}

int hangup_signal() { return noted; }

void hangup_reset() { noted = 0; }

void hangup_add_signals(sigset_t* set) {
  sigaddset(set, SIGHUP);
  sigaddset(set, SIGTERM);
}
