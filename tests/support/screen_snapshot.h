// What the screen showed while a dialog waited for its keys: the planes as
// they were when each queued key was read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen_util.h"
#include "system/keys.h"
#include "system/locale_text.h"

struct ScreenSnapshot {
  PlaneCopy planes;
  uint16_t cell(int column, int row) const { return planes.chars[row * SCREEN_COLUMNS + column]; }
  uint16_t attr(int column, int row) const { return planes.attrs[row * SCREEN_COLUMNS + column] & 0xFF; }
};

inline std::vector<ScreenSnapshot>& snapshots() {
  static std::vector<ScreenSnapshot> taken;
  return taken;
}

inline void snapshot_observer(int) { snapshots().push_back(ScreenSnapshot{copy_planes()}); }

inline void start_snapshots() {
  snapshots().clear();
  sys_set_key_queue_observer(snapshot_observer);
}

inline void stop_snapshots() { sys_set_key_queue_observer(nullptr); }

// Shift-JIS of a UTF-8 literal, for comparing with row_text.
inline std::string sj(const std::string& utf8) {
  std::string out;
  utf8_to_sjis(utf8.data(), utf8.size(), out);
  return out;
}

// The text of one row of a snapshot (see row_text).
inline std::string snapshot_row(const ScreenSnapshot& s, int row, int column, int n) {
  PlaneCopy now = copy_planes();
  for (int o = 0; o < SCREEN_CELLS; ++o) vram_set_char(o * 2, s.planes.chars[o]);
  std::string text = row_text(row, column, n);
  for (int o = 0; o < SCREEN_CELLS; ++o) vram_set_char(o * 2, now.chars[o]);
  return text;
}
