// What the benchmarks share: a temporary directory of their own that goes
// when they end (the tests' own), and a loaded file put into slot 0 as
// start-up puts it, and how much memory the process holds.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "support/temp_dir.h"
#include "text/text_store.h"

// Loads a file into slot 0, tab width 8, as the only text: the cursor on
// its first byte, one window of 24 rows.
inline bool load_into_slot(const std::string& dos_name) {
  if (open_text_file(0, dos_name.c_str(), dos_name.c_str(), 8, TextModes{1, 0, 0}) != 0) return false;
  text_count = 1;
  current_text = 0;
  current_slot = &slots[0];
  split_display = 1;
  window_height = 24;
  return true;
}

// The process's resident memory in bytes.
inline double resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}
