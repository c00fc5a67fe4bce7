// What the benchmarks share: a temporary directory of their own that goes
// when they end (the tests' own), and a loaded file put into slot 0 as
// start-up puts it.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "support/temp_dir.h"
#include "text/text_store.h"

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
