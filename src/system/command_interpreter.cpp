#include "system/command_interpreter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/environment.h"
#include "system/hangup.h"
#include "system/std_output.h"

namespace {

// What the interactive interpreter must find as it would at a prompt: the
// editor's own handling of these signals does not belong to it.
constexpr int child_default_signals[] = {SIGHUP,  SIGTERM, SIGINT,   SIGQUIT, SIGTSTP,
                                         SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGWINCH};

void on_child(int) {}

// Waits for the interpreter to end. A hangup, SIGTERM or the like noted
// meanwhile is passed on as a hangup, once: the interpreter goes with the
// terminal, and the editor, back from it, keeps the modified texts at its
// next key wait.
// The signals are let through only inside sigsuspend, so none is missed
// between a look and the wait.
pid_t wait_for_interpreter(pid_t pid, int* status) {
  struct sigaction wake = {}, old_chld = {};
  wake.sa_handler = on_child;
  sigemptyset(&wake.sa_mask);
  sigaction(SIGCHLD, &wake, &old_chld);
  sigset_t block, old;
  sigemptyset(&block);
  hangup_add_signals(&block);
  sigaddset(&block, SIGCHLD);
  sigprocmask(SIG_BLOCK, &block, &old);
  sigset_t during = old;
  hangup_remove_signals(&during);
  sigdelset(&during, SIGCHLD);
  bool passed_on = false;
  pid_t w;
  for (;;) {
    if (!passed_on && hangup_signal()) {
      kill(pid, SIGHUP);
      passed_on = true;
    }
    w = waitpid(pid, status, WNOHANG);
    if (w != 0 && !(w < 0 && errno == EINTR)) break;
    sigsuspend(&during);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGCHLD, &old_chld, nullptr);
  return w;
}

}  // namespace

int sys_run_command_interpreter() {
  const char* path = host_comspec();
  if (!path || !*path) return -1;
  dos_flush_stdout();

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unwritten.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;

  // Like system(): while the interpreter runs, a CTRL+C or CTRL+\ typed to
  // it must not end the editor waiting behind it.
  struct sigaction ignore = {}, old_int = {}, old_quit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : child_default_signals) sigaction(sig, &dfl, nullptr);
    hangup_install(dfl);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The path is the only word: an empty command line, nothing passed
    // through a shell string.
    execl(path, path, static_cast<char*>(nullptr));
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);

  int result = -1;
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    do {
      n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t w = wait_for_interpreter(pid, &status);
    result = (w == pid && n == 0) ? 0 : -1;
  }
  close(report[0]);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}
