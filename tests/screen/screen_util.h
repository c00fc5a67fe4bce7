// Helpers for the screen tests: clearing and copying the two planes, and
// reading a row back as Shift-JIS text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "system/video.h"

struct PlaneCopy {
  std::vector<uint16_t> chars, attrs;
  bool operator==(const PlaneCopy&) const = default;
};

inline int cell_offset(int column, int row) { return row * ROW_BYTES + column * 2; }

inline void fill_planes(uint16_t cell, uint16_t attr) {
  for (int o = 0; o < SCREEN_CELLS * 2; o += 2) {
    vram_set_char(o, cell);
    vram_set_attr(o, attr);
  }
}

inline PlaneCopy copy_planes() {
  PlaneCopy p;
  for (int o = 0; o < SCREEN_CELLS * 2; o += 2) {
    p.chars.push_back(vram_char(o));
    p.attrs.push_back(vram_attr(o));
  }
  return p;
}

inline uint16_t cell_at(int column, int row) { return vram_char(cell_offset(column, row)); }
inline uint16_t attr_at(int column, int row) { return vram_attr(cell_offset(column, row)); }

// The cells column..column+n-1 of a row as Shift-JIS: a double-byte pair
// gives its two bytes, a lone half gives '?'.
inline std::string row_text(int row, int column = 0, int n = SCREEN_COLUMNS) {
  std::string out;
  for (int c = column; c < column + n; ++c) {
    uint16_t cell = cell_at(c, row);
    if (!(cell & 0xFF00)) {
      out += static_cast<char>(cell & 0xFF);
      continue;
    }
    uint16_t next = c + 1 < column + n ? cell_at(c + 1, row) : 0;
    if ((cell & 0x80) || next != (cell | 0x80)) {
      out += '?';
      continue;
    }
    int j1 = (cell & 0x7F) + 0x20, j2 = cell >> 8;
    int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    out += static_cast<char>(s1);
    out += static_cast<char>(s2);
    ++c;
  }
  return out;
}
