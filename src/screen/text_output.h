// Character output into the PC-9801 text screen through views: rectangles
// with their own cursor, attribute and pending Shift-JIS lead byte. Every
// call writes its cells into video memory at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "system/shift_jis.h"

struct ScreenView {
  int16_t left;            // screen column of the view's first column
  int16_t top;             // screen row of the view's first row
  int16_t width;
  int16_t height;
  uint8_t pending_lead;    // lead byte waiting for its second byte; 0: none
  uint16_t raw;            // 1: lead-range bytes are written as single bytes
  uint16_t cursor_column;  // relative to the view
  uint16_t cursor_row;
  uint16_t attr;           // written into the attribute plane with each character
  uint16_t cursor_offset;  // byte offset of the cursor's cell
  uint16_t origin_offset;  // byte offset of the view's first cell
};

// Frame glyphs and blanks as cell words.
constexpr uint16_t CELL_BLANK = 0x0020;
constexpr unsigned char GLYPH_HLINE = 0x95;
constexpr unsigned char GLYPH_VLINE = 0x96;
constexpr unsigned char GLYPH_TOP_LEFT = 0x98;
constexpr unsigned char GLYPH_TOP_RIGHT = 0x99;
constexpr unsigned char GLYPH_BOTTOM_LEFT = 0x9A;
constexpr unsigned char GLYPH_BOTTOM_RIGHT = 0x9B;

// Reverse video, added to an attribute for every highlighted form.
constexpr uint16_t ATTR_REVERSE = 4;

// Lead bytes on the screen (is_sjis_lead: 0x80 is not one here) and the
// cell word of a character (sjis_to_cell) come from system/shift_jis.h.

// The new view becomes current; null (current view unchanged) when memory
// is exhausted.
ScreenView* view_create(int16_t left, int16_t top, int16_t width, int16_t height, uint16_t attr);
void view_free(ScreenView* view);
void view_select(ScreenView* view);
ScreenView* view_current();

void view_locate(int column, int row);
void view_set_attr(uint16_t attr);
uint16_t view_attr();
void view_raw_on();
void view_raw_off();

void put_char(unsigned char b);
void put_string(const char* s);  // null writes nothing
// Exactly `count` cells of s from byte `start`; a double-byte character cut
// by either edge of the field shows as a blank.
void put_field(const char* s, int start, int count);
// `text` in a field of `cells` cells; a longer text shows its end, after a
// left arrow.
void put_tail(const char* text, int cells);
// `name` as it can be drawn, into `out`: every character whole, and a
// stand-in `?` for each byte that would show nothing or move the view's
// cursor (a control byte) or pair up with what follows (a lead byte without
// its second half). At most `capacity` - 1 bytes, cut before the character
// that would not fit.
void with_stand_ins(const char* name, char* out, std::size_t capacity);
// The lowest `digits` decimal digits of value, with leading zeros.
void put_number(uint32_t value, int digits);

// Relative to the current view's origin, in its attribute, unclipped; the
// view's cursor does not move.
void view_frame(int column, int row, int width, int height);
void view_clear(int column, int row, int width, int height);

uint8_t memory_switch(int n);
uint16_t default_attr();
