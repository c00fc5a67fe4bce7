// The built program where another user can run it. A checkout in a private
// directory (a clone in root's home, mode 0700) keeps the build out of
// reach of the user a test runs the editor as; such a test runs a copy in
// a fresh directory under /tmp instead.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "support/temp_dir.h"

// While it lives, SEKIRA_BIN names a copy of the program that user `uid`
// has been seen to run; why_not says what is missing when there is none.
struct ProgramCopyForUser {
  std::string old_bin, why_not;
  bool had_bin = false;
  std::unique_ptr<TempDir> dir;

  explicit ProgramCopyForUser(int uid) {
    const char* bin = std::getenv("SEKIRA_BIN");
    if (!bin || !*bin) {
      why_not = "SEKIRA_BIN is not set";
      return;
    }
    had_bin = true;
    old_bin = bin;
    dir = std::make_unique<TempDir>("bin");
    std::string copy = dir->host("sekira");
    std::error_code ec;
    std::filesystem::copy_file(old_bin, copy, ec);
    if (ec || chmod(dir->path.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0) {
      why_not = "cannot copy the program to " + dir->path;
      return;
    }
    if (!runs_as(uid, copy)) {
      why_not = "user " + std::to_string(uid) + " cannot run the copy of the program in " + dir->path;
      return;
    }
    setenv("SEKIRA_BIN", copy.c_str(), 1);
  }

  ~ProgramCopyForUser() {
    if (had_bin) setenv("SEKIRA_BIN", old_bin.c_str(), 1);
  }

  bool ok() const { return why_not.empty(); }

 private:
  // Whether `uid` can run `program --version` to its end.
  static bool runs_as(int uid, const std::string& program) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      if (setgid(uid) != 0 || setuid(uid) != 0) _exit(126);
      execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};
