/*
 * Writes characters into video memory through a view, a rectangle with its own cursor and
 * attribute. The output calls share one pointer, current_view, which view_create and view_select
 * set; they follow it without a null check, so a view must be current first. Text enters by
 * put_char, which holds a lead byte in the view until its second byte comes, then passes on to
 * put_single or put_double. put_field and put_tail build fixed-width fields on it, while
 * view_frame and view_clear write cells directly.
 */
#include "screen/text_output.h"

#include <cstring>

#include "system/far_heap.h"
#include "system/video.h"
#include "text/text_store.h"

namespace {

ScreenView* current_view = nullptr;

void write_cell(int offset, uint16_t cell, uint16_t attr) {
  vram_set_char(offset, cell);
  vram_set_attr(offset, attr);
}

void next_row(ScreenView* v) {
  v->cursor_column = 0;
  ++v->cursor_row;
  v->cursor_offset = static_cast<uint16_t>(v->origin_offset + v->cursor_row * ROW_BYTES);
}

void put_single(ScreenView* v, unsigned char b) {
  write_cell(v->cursor_offset, b, v->attr);
  // Nothing scrolls: in the last cell of the view the cursor stays, and the next character
  // overwrites it.
  if (v->cursor_column + 1 < v->width) {
    ++v->cursor_column;
    v->cursor_offset += 2;
  } else if (v->cursor_row + 1 < v->height) {
    next_row(v);
  }
}

void put_double(ScreenView* v, unsigned char s1, unsigned char s2) {
  // Cleared before the early return below, or a dropped character would leave its lead byte
  // waiting for the next one.
  v->pending_lead = 0;
  if (v->cursor_column + 1 >= v->width) {
    // The right half would leave the row: wrap, or drop on the last row.
    if (v->cursor_row + 1 >= v->height) return;
    next_row(v);
  }
  uint16_t left = sjis_to_cell(s1, s2);
  write_cell(v->cursor_offset, left, v->attr);
  write_cell(v->cursor_offset + 2, left | 0x80, v->attr);
  // In a view 80 wide, a character at column 76 moves the cursor to 78, and one at 78 moves it to
  // the next row. On the last row the cursor stays at 78.
  if (v->cursor_column + 2 < v->width) {
    v->cursor_column += 2;
    v->cursor_offset += 4;
  } else if (v->cursor_row + 1 < v->height) {
    next_row(v);
  }
}

void put_blanks(int n) {
  for (int k = 0; k < n; ++k) put_char(' ');
}

// The second byte after 0x80 (a lead byte to the field's walk, a single
// byte on the screen) would otherwise be held as a new lead byte and take
// the field's next cell with it.
void put_second_byte(unsigned char b) {
  if (!current_view->pending_lead && is_sjis_lead(b) && !current_view->raw) put_char(' ');
  else put_char(b);
}

// Single bytes have a zero high byte and are ruled out first, as a glyph such as 0x95 also has bit
// 0x80 set. In a double-byte cell that bit marks the right half, as put_double writes it.
bool right_half(uint16_t cell) { return (cell & 0xFF00) && (cell & 0x80); }
bool left_half(uint16_t cell) { return (cell & 0xFF00) && !(cell & 0x80); }

// A glyph in the frame's left column: a double-byte character it cuts
// loses its left half too, so no half character stands beside the line.
void frame_left(int offset, unsigned char glyph, uint16_t attr) {
  if (right_half(vram_char(offset))) vram_set_char(offset - 2, CELL_BLANK);
  write_cell(offset, glyph, attr);
}

void frame_right(int offset, unsigned char glyph, uint16_t attr) {
  if (left_half(vram_char(offset))) vram_set_char(offset + 2, CELL_BLANK);
  write_cell(offset, glyph, attr);
}

}  // namespace


// Every field is set here, so one added to ScreenView needs its own line.
ScreenView* view_create(int16_t left, int16_t top, int16_t width, int16_t height, uint16_t attr) {
  auto* v = static_cast<ScreenView*>(far_alloc(sizeof(ScreenView)));
  if (!v) return nullptr;
  v->left = left;
  v->top = top;
  v->width = width;
  v->height = height;
  v->pending_lead = 0;
  v->raw = 0;
  v->cursor_column = 0;
  v->cursor_row = 0;
  v->attr = attr;
  v->origin_offset = static_cast<uint16_t>(top * ROW_BYTES + left * 2);
  v->cursor_offset = v->origin_offset;
  current_view = v;
  return v;
}

void view_free(ScreenView* view) {
  // No other view takes the freed one's place; the caller selects one before the next output.
  if (view == current_view) current_view = nullptr;
  far_free(view);
}

void view_select(ScreenView* view) { current_view = view; }
ScreenView* view_current() { return current_view; }

// Neither clips to the view nor drops a waiting lead byte.
void view_locate(int column, int row) {
  ScreenView* v = current_view;
  v->cursor_column = static_cast<uint16_t>(column);
  v->cursor_row = static_cast<uint16_t>(row);
  v->cursor_offset = static_cast<uint16_t>(v->origin_offset + row * ROW_BYTES + column * 2);
}

void view_set_attr(uint16_t attr) { current_view->attr = attr; }
uint16_t view_attr() { return current_view->attr; }
void view_raw_on() { current_view->raw = 1; }
void view_raw_off() { current_view->raw = 0; }

void put_char(unsigned char b) {
  ScreenView* v = current_view;
  // Tested first: a waiting lead byte takes whatever comes next, even a line feed or a byte sent
  // in raw mode.
  if (v->pending_lead) {
    put_double(v, v->pending_lead, b);
    return;
  }
  if (is_sjis_lead(b) && !v->raw) {
    v->pending_lead = b;
    return;
  }
  // A line feed on the last row only returns to column 0. Other control bytes are written as
  // cells.
  if (b == 0x0A) {
    v->cursor_column = 0;
    if (v->cursor_row + 1 < v->height) ++v->cursor_row;
    v->cursor_offset = static_cast<uint16_t>(v->origin_offset + v->cursor_row * ROW_BYTES);
    return;
  }
  put_single(v, b);
}

void put_string(const char* s) {
  if (!s) return;
  for (; *s; ++s) put_char(static_cast<unsigned char>(*s));
}

void put_field(const char* str, int start, int count) {
  if (count < 1) return;
  const auto* s = reinterpret_cast<const unsigned char*>(str);
  // A start at or past the end gives a blank field, and the walk below can rely on start lying
  // inside the string.
  if (!s || start < 0 || start >= static_cast<int>(std::strlen(str))) {
    put_blanks(count);
    return;
  }
  // Walk from the first byte to learn where characters begin.
  int begin = 0;
  while (begin < start) begin += is_lead_byte(s[begin]) ? 2 : 1;
  // The walk oversteps start when start is a second byte: with two-byte characters at 0 and 2,
  // begin goes 0, 2, 4 for start 3.
  bool second = begin > start;
  bool lead = !second && is_lead_byte(s[start]);
  if (count == 1) {
    if (second || lead) put_blanks(1);
    else put_char(s[start]);
    return;
  }
  // A lead byte whose second byte is missing is shown as a blank, so that
  // no pending half pairs up with what follows.
  if (second || (lead && !s[start + 1])) put_blanks(1);
  else put_char(s[start]);
  begin = lead ? start + 2 : start + 1;  // where the next character begins
  int last = start + count - 1;
  // The last cell is left for after the loop, since a lead byte there has no room for its second
  // half.
  for (int p = start + 1; p < last; ++p) {
    if (!s[p]) {
      // Counts the last cell too: "abc" in 8 cells stops at p = 3 with last = 7 and adds 5 blanks.
      put_blanks(last - p + 1);
      return;
    }
    if (p < begin) {
      put_second_byte(s[p]);
      continue;
    }
    if (is_lead_byte(s[p])) {
      begin += 2;
      if (!s[p + 1]) {
        put_blanks(1);
        continue;
      }
    } else {
      begin += 1;
    }
    put_char(s[p]);
  }
  // Three two-byte characters in 5 cells show two of them and a blank, because the third would
  // begin on the last cell.
  if (!s[last] || (last >= begin && is_lead_byte(s[last]))) put_blanks(1);
  else if (last < begin) put_second_byte(s[last]);
  else put_char(s[last]);
}

void with_stand_ins(const char* name, char* out, std::size_t capacity) {
  const auto* s = reinterpret_cast<const unsigned char*>(name);
  std::size_t n = 0;
  for (std::size_t i = 0; s[i];) {
    const int k = is_lead_byte(s[i]) && is_second_byte(s[i + 1]) ? 2 : 1;
    // Keeps a byte for the terminator. With capacity 14 and 12 bytes written, a single byte still
    // fits but a two-byte character ends the loop. Capacity must be at least 1.
    if (n + k >= capacity) break;
    if (k == 2) {
      out[n++] = static_cast<char>(s[i]);
      out[n++] = static_cast<char>(s[i + 1]);
    } else {
      out[n++] = s[i] < 0x20 || s[i] == 0x7F || is_lead_byte(s[i]) ? '?' : static_cast<char>(s[i]);
    }
    i += k;
  }
  out[n] = '\0';
}

void put_tail(const char* text, int cells) {
  // The PC-98 glyph of the left arrow.
  constexpr unsigned char LEFT_ARROW = 0x1D;
  int n = static_cast<int>(std::strlen(text));
  if (n <= cells) {
    put_field(text, 0, cells);
    return;
  }
  put_char(LEFT_ARROW);
  // A text of 20 bytes in 13 cells shows the arrow and the 12 bytes from byte 8. If byte 8 is a
  // second half, put_field blanks it.
  put_field(text, n - (cells - 1), cells - 1);
}

void put_number(uint32_t value, int digits) {
  constexpr int MAX_DIGITS = 10;
  // A uint32_t has at most ten digits, so places beyond them are plain zeros.
  if (digits > MAX_DIGITS) {
    for (int k = MAX_DIGITS; k < digits; ++k) put_char('0');
    digits = MAX_DIGITS;
  }
  uint64_t divisor = 1;
  for (int k = 1; k < digits; ++k) divisor *= 10;
  // Higher digits fall away: 1234 in 3 digits starts at divisor 100 and writes 2, 3, 4.
  for (; divisor; divisor /= 10) put_char(static_cast<unsigned char>('0' + value / divisor % 10));
}

// Glyphs go straight into cells, past put_char, so those in the lead-byte range need no raw mode
// here.
void view_frame(int column, int row, int width, int height) {
  uint16_t attr = current_view->attr;
  int top = current_view->origin_offset + row * ROW_BYTES + column * 2;
  int right = (width - 1) * 2;
  frame_left(top, GLYPH_TOP_LEFT, attr);
  for (int c = 1; c < width - 1; ++c) write_cell(top + c * 2, GLYPH_HLINE, attr);
  frame_right(top + right, GLYPH_TOP_RIGHT, attr);
  for (int r = 1; r < height - 1; ++r) {
    int offset = top + r * ROW_BYTES;
    frame_left(offset, GLYPH_VLINE, attr);
    frame_right(offset + right, GLYPH_VLINE, attr);
  }
  int bottom = top + (height - 1) * ROW_BYTES;
  frame_left(bottom, GLYPH_BOTTOM_LEFT, attr);
  for (int c = 1; c < width - 1; ++c) write_cell(bottom + c * 2, GLYPH_HLINE, attr);
  frame_right(bottom + right, GLYPH_BOTTOM_RIGHT, attr);
}

void view_clear(int column, int row, int width, int height) {
  uint16_t attr = current_view->attr;
  int offset = current_view->origin_offset + row * ROW_BYTES + column * 2;
  for (int r = 0; r < height; ++r, offset += ROW_BYTES)
    for (int c = 0; c < width; ++c) write_cell(offset + c * 2, CELL_BLANK, attr);
}

uint8_t memory_switch(int n) { return vram_memory_switch(n); }

// Both values leave the ATTR_REVERSE bit clear, so adding it gives the reversed form without a
// carry.
uint16_t default_attr() { return (memory_switch(3) & 0x40) ? 0x81 : 0xE1; }
