#include "system/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/critical.h"
#include "system/host_options.h"

namespace {

constexpr int PRINTER_NOT_READY = 2;
constexpr int PRINTER_WRITE_FAULT = 10;

std::string override_target;
bool overridden = false;

int job_fd = -1;
pid_t job_child = -1;

bool lpr_on_path() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (const char* p = path;; ++p) {
    const char* end = std::strchr(p, ':');
    std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    std::string candidate;
    if (n == 0) candidate.push_back('.');  // an empty entry is the current directory
    else candidate.append(p, n);
    candidate.append("/lpr");
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) return true;
    if (!end) return false;
    p = end;
  }
}

// "" when there is no printer.
std::string printer_target() {
  if (overridden) return override_target == "-" ? std::string() : override_target;
  if (host_options.printer_given) return host_options.printer;
  return lpr_on_path() ? std::string("|lpr") : std::string();
}

// The command's output would land on the editor's screen: it goes nowhere.
int start_command(const std::string& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[0], 0);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  job_fd = fds[1];
  job_child = pid;
  return 0;
}

int open_job() {
  if (job_fd >= 0) return 0;
  std::string target = printer_target();
  if (target.empty()) return -1;
  if (target[0] == '|') return start_command(target.substr(1));
  job_fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  return job_fd >= 0 ? 0 : -1;
}

// 0 when the job ended cleanly: the file closed, the command exited with 0.
int close_job() {
  if (job_fd < 0) return 0;
  int result = close(job_fd) == 0 ? 0 : -1;
  job_fd = -1;
  if (job_child > 0) {
    int status = 0;
    pid_t done;
    do {
      done = waitpid(job_child, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != job_child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result = -1;
    job_child = -1;
  }
  return result;
}

// Bytes go out in blocks: a system call per byte made printing a long text
// take minutes. A failure is noticed when its block is written.
constexpr std::size_t BLOCK = 4096;
unsigned char block[BLOCK];
std::size_t buffered = 0;

// Writes the buffered bytes. On failure the job ends and the bytes not yet
// written stay buffered for a retry. A command that has gone away must not
// kill the editor with SIGPIPE.
int flush_block() {
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous);
  std::size_t done = 0;
  int result = 0;
  while (done < buffered) {
    ssize_t n = write(job_fd, block + done, buffered - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = -1;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  std::memmove(block, block + done, buffered - done);
  buffered -= done;
  if (result != 0) close_job();
  return result;
}

int raise_printer_error(int code) { return raise_critical_error(CriticalError{1, 0, code}); }

}  // namespace

int sys_printer_put(unsigned char b) {
  bool stored = false;
  for (;;) {
    int code;
    if (open_job() != 0) {
      code = PRINTER_NOT_READY;
    } else {
      if (!stored) {
        block[buffered++] = b;
        stored = true;
      }
      if (buffered < BLOCK || flush_block() == 0) return 0;
      code = PRINTER_WRITE_FAULT;
    }
    if (raise_printer_error(code) != CRITICAL_RETRY) {
      buffered = 0;
      return -1;
    }
  }
}

int sys_printer_end_job() {
  int result = 0;
  if (job_fd >= 0 && buffered > 0 && flush_block() != 0) result = -1;
  buffered = 0;
  if (close_job() != 0) result = -1;
  if (result != 0) raise_printer_error(PRINTER_WRITE_FAULT);
  return result;
}

void sys_printer_set_target(const char* target) {
  overridden = target != nullptr;
  override_target = target ? target : "";
}
