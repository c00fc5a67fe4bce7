// The PC-9801 text video memory: a character plane and an attribute plane
// of 16-bit cells, addressed by byte offset (row * 160 + column * 2), and
// the memory-switch bytes that live in the character plane's last page.
#pragma once
#include <cstdint>

constexpr int SCREEN_COLUMNS = 80;
// The screen as designed; a taller host gives the text windows more rows
// (screen_rows), never fewer than these.
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;
constexpr int ROW_BYTES = SCREEN_COLUMNS * 2;
// The planes hold 102 whole rows below the memory switches.
constexpr int SCREEN_ROWS_MAX = 100;

// The rows of the screen in force, SCREEN_ROWS to SCREEN_ROWS_MAX; the
// key-label line is the last of them.
int screen_rows();
// Clamped to that range.
void set_screen_rows(int rows);
// SCREEN_ROWS_MAX when `rows` is above it, SCREEN_ROWS when below.
int clamp_screen_rows(int rows);

uint16_t vram_char(int offset);
void vram_set_char(int offset, uint16_t cell);
uint16_t vram_attr(int offset);
void vram_set_attr(int offset, uint16_t attr);

// `count` character cells from `offset` on, all with one attribute; cells
// outside the planes are left alone.
void vram_set_cells(int offset, const uint16_t* chars, uint16_t attr, int count);

// Goes up with every write to screen row `row` (of the character or the
// attribute plane; 0 for rows outside them), so that whoever drew a row can
// tell that it still holds what was drawn there: when its stamp is as it
// was just after drawing, nobody has written to the row since.
uint64_t vram_row_stamp(int row);

// Memory switch n (1 to 4).
uint8_t vram_memory_switch(int n);
void vram_set_memory_switch(int n, uint8_t value);
