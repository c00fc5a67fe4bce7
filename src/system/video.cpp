#include "system/video.h"

#include <cstring>

namespace {

// A 16 KB page per plane, as the hardware maps it; the memory switches
// live in the character plane at 0x3FE2.
constexpr int PLANE_BYTES = 0x4000;
constexpr int SWITCH_OFFSET = 0x3FE2;
uint16_t char_plane[PLANE_BYTES / 2];
uint16_t attr_plane[PLANE_BYTES / 2];

bool in_plane(int offset) { return offset >= 0 && offset < PLANE_BYTES && (offset & 1) == 0; }

}  // namespace

uint16_t vram_char(int offset) { return in_plane(offset) ? char_plane[offset / 2] : 0; }
void vram_set_char(int offset, uint16_t cell) {
  if (in_plane(offset)) char_plane[offset / 2] = cell;
}
uint16_t vram_attr(int offset) { return in_plane(offset) ? attr_plane[offset / 2] : 0; }
void vram_set_attr(int offset, uint16_t attr) {
  if (in_plane(offset)) attr_plane[offset / 2] = attr;
}

uint8_t vram_memory_switch(int n) {
  int offset = SWITCH_OFFSET + (n - 1) * 4;
  return in_plane(offset) ? static_cast<uint8_t>(char_plane[offset / 2]) : 0;
}
void vram_set_memory_switch(int n, uint8_t value) {
  int offset = SWITCH_OFFSET + (n - 1) * 4;
  if (in_plane(offset)) char_plane[offset / 2] = value;
}
