// A directory of a test's (or a benchmark's) own under /tmp, gone with
// everything in it when it ends; and the same as the working directory
// while it lives. Header-only and free of the test framework, so that the
// benchmarks share it.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "system/dos_path.h"

struct TempDir {
  std::string path;  // resolved, so that it reads the same as the host's own paths

  // The directory is /tmp/sekira-WHAT-XXXXXX.
  explicit TempDir(const std::string& what = "test") {
    std::string tmpl = "/tmp/sekira-" + what + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      std::fprintf(stderr, "no temporary directory %s\n", tmpl.c_str());
      std::abort();
    }
    path = tmpl;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) path = real;
  }
  // Directories a test made read-only are opened up first, so that
  // everything goes.
  ~TempDir() {
    std::string cmd = "chmod -R u+rwX '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "could not remove %s\n", path.c_str());
      std::abort();
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string host(const std::string& rel) const { return path + "/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const {
    std::ofstream out(host(rel), std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void mkdir(const std::string& rel) const { ::mkdir(host(rel).c_str(), 0755); }
  // `levels` directories named `part`, one in the other; the deepest's
  // relative path.
  std::string mkdirs(const std::string& part, int levels) const {
    std::string rel;
    for (int i = 0; i < levels; ++i) {
      rel += (i ? "/" : "") + part;
      mkdir(rel);
    }
    return rel;
  }
  bool exists(const std::string& rel) const {
    struct stat st;
    return lstat(host(rel).c_str(), &st) == 0;
  }
  // Whether nothing is left in the directory.
  bool empty() const {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    bool none = true;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") none = false;
    closedir(d);
    return none;
  }
  // The DOS path of a file in this directory (on A:, the host root); of
  // the directory itself for "".
  std::string dos(const std::string& rel) const {
    std::string d;
    host_to_dos_path(host(rel).c_str(), d);
    return d;
  }
};

// A TempDir that is the working directory while it lives; the one before
// comes back at its end.
struct WorkingTempDir : TempDir {
  std::string old_cwd;

  explicit WorkingTempDir(const std::string& what = "test") : TempDir(what) {
    char cwd[PATH_MAX];
    old_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(path.c_str()) != 0) std::abort();
  }
  ~WorkingTempDir() {
    if (chdir(old_cwd.c_str()) != 0) std::abort();
  }
};
