/*
 * Keeps the two text planes as arrays of 16-bit cells and counts the writes to each row. Byte
 * offsets are halved to index the arrays once in_plane has accepted them; a read outside gives 0
 * and a write outside is dropped. The setters raise a row's stamp even when the cell keeps its
 * value, so a new stamp means written, not changed.
 */
#include "system/video.h"

#include <algorithm>
#include <cstring>

namespace {

// A 16 KB page per plane, as the hardware maps it; the memory switches
// live in the character plane at 0x3FE2.
constexpr int PLANE_BYTES = 0x4000;
constexpr int SWITCH_OFFSET = 0x3FE2;
uint16_t char_plane[PLANE_BYTES / 2];
uint16_t attr_plane[PLANE_BYTES / 2];
// Rounded up, since 16384 / 160 leaves a part row: 103 stamps, the last for row 102, where the
// memory switches lie.
constexpr int PLANE_ROWS = (PLANE_BYTES + ROW_BYTES - 1) / ROW_BYTES;
uint64_t row_stamps[PLANE_ROWS];

int rows_in_force = SCREEN_ROWS;

bool in_plane(int offset) { return offset >= 0 && offset < PLANE_BYTES && (offset & 1) == 0; }

}  // namespace

int screen_rows() { return rows_in_force; }
void set_screen_rows(int rows) { rows_in_force = clamp_screen_rows(rows); }
int clamp_screen_rows(int rows) { return std::clamp(rows, SCREEN_ROWS, SCREEN_ROWS_MAX); }

uint16_t vram_char(int offset) { return in_plane(offset) ? char_plane[offset / 2] : 0; }
void vram_set_char(int offset, uint16_t cell) {
  if (!in_plane(offset)) return;
  char_plane[offset / 2] = cell;
  ++row_stamps[offset / ROW_BYTES];
}
uint16_t vram_attr(int offset) { return in_plane(offset) ? attr_plane[offset / 2] : 0; }
void vram_set_attr(int offset, uint16_t attr) {
  if (!in_plane(offset)) return;
  attr_plane[offset / 2] = attr;
  ++row_stamps[offset / ROW_BYTES];
}

void vram_set_cells(int offset, const uint16_t* chars, uint16_t attr, int count) {
  if (count > 0 && in_plane(offset) && in_plane(offset + (count - 1) * 2)) {
    int at = offset / 2;
    std::memcpy(char_plane + at, chars, static_cast<std::size_t>(count) * 2);
    std::fill(attr_plane + at, attr_plane + at + count, attr);
    // A run may cross rows: two cells from offset 158 end at offset 160, so rows 0 and 1 both get
    // a new stamp.
    for (int row = offset / ROW_BYTES; row <= (offset + (count - 1) * 2) / ROW_BYTES; ++row) ++row_stamps[row];
    return;
  }
  // A run not wholly inside the plane is tested cell by cell, so the part inside is still written.
  for (int k = 0; k < count; ++k) {
    vram_set_char(offset + k * 2, chars[k]);
    vram_set_attr(offset + k * 2, attr);
  }
}

uint64_t vram_row_stamp(int row) { return row >= 0 && row < PLANE_ROWS ? row_stamps[row] : 0; }

uint8_t vram_memory_switch(int n) {
  // The switches stand 4 bytes apart: n = 4 gives 0x3FE2 + 12 = 0x3FEE.
  int offset = SWITCH_OFFSET + (n - 1) * 4;
  return in_plane(offset) ? static_cast<uint8_t>(char_plane[offset / 2]) : 0;
}
void vram_set_memory_switch(int n, uint8_t value) {
  int offset = SWITCH_OFFSET + (n - 1) * 4;
  if (!in_plane(offset)) return;
  char_plane[offset / 2] = value;
  ++row_stamps[offset / ROW_BYTES];
}
