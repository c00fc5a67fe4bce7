// Test helpers that touch the host: an environment variable set for a
// while, and running the built program in a directory with its output
// captured; the temporary directories are support/temp_dir.h.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// An environment variable set (or, with null, unset) while it lives.
struct EnvValue {
  std::string name, old;
  bool had;
  EnvValue(const char* n, const char* value) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    if (v) old = v;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~EnvValue() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

struct RunResult {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs the built program with `args` in directory `dir`, with `env` entries
// ("NAME=value", or "NAME" alone to remove it) changed; as user `uid` when
// it is not -1 (only root can do that).
inline RunResult run_program(const std::string& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}, int uid = -1) {
  const char* bin = std::getenv("SEKIRA_BIN");
  RunResult r{-1, "", ""};
  if (!bin) return r;
  std::string out_file = dir + "/.stdout", err_file = dir + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (uid >= 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("SEKIRA");
    for (const auto& kv : env) {
      auto eq = kv.find('=');
      if (eq == std::string::npos) unsetenv(kv.c_str());
      else setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  r.out = slurp(out_file);
  r.err = slurp(err_file);
  unlink(out_file.c_str());
  unlink(err_file.c_str());
  return r;
}
