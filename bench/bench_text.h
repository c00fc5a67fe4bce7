// What the benchmarks share: a temporary directory of their own that goes
// when they end, and a loaded file put into slot 0 as start-up puts it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "system/dos_path.h"
#include "text/text_store.h"

struct BenchDir {
  std::string dir, dos_dir;
  explicit BenchDir(const char* what) {
    std::string tmpl = std::string("/tmp/sekira-bench-") + what + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    host_to_dos_path(dir.c_str(), dos_dir);
  }
  ~BenchDir() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << bytes;
    if (!out) std::abort();
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string dos(const std::string& name) const { return dos_dir + "\\" + name; }
};

// Loads a file into slot 0, tab width 8, as the only text: the cursor on
// its first byte, one window of 24 rows.
inline bool load_into_slot(const std::string& dos_name) {
  if (load_text_file(dos_name.c_str(), 8) != 0 || end_loaded_chain() != 0) return false;
  TextSlot& s = slots[0];
  std::memset(&s, 0, sizeof s);
  start_text(&s, loaded_first, loaded_last, loaded_count, 8, 1, 0, 0);
  std::snprintf(s.path, sizeof s.path, "%s", dos_name.c_str());
  s.base_name = s.path;
  text_count = 1;
  current_text = 0;
  current_slot = &s;
  split_display = 1;
  window_height = 24;
  return true;
}
