#include "system/hangup.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A thread started through without_signals leaves every signal sent to
// the program to the main thread, whose waits look for them, but still
// takes those of its own faults; the caller's mask is as before.
TEST(Hangup, ThreadsStartedWithoutSignalsLeaveThemToTheMainThread) {
  sigset_t before, after, in_thread;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  without_signals([&] {
    std::thread([&] { pthread_sigmask(SIG_SETMASK, nullptr, &in_thread); }).join();
  });
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int sig : {SIGHUP, SIGTERM, SIGUSR1, SIGALRM, SIGPIPE, SIGWINCH, SIGCHLD, SIGINT, SIGTSTP, SIGCONT}) {
    SCOPED_TRACE(sig);
    EXPECT_TRUE(sigismember(&in_thread, sig));
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(sig);
    EXPECT_FALSE(sigismember(&in_thread, sig));
  }
  for (int sig = 1; sig < 32; ++sig) EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig)) << sig;
}

}  // namespace
