/*
 * Takes over the screen, keeps a stack of windows on it and gives it back. Opening a window saves
 * the cells it will cover, pushes an entry with its view and draws through base_view; closing
 * writes the saved cells back and selects the window below. Windows therefore close in reverse
 * order of opening, each by the kind it was opened with. screen_setup comes first, since
 * popup_open refuses to work without base_view, and screen_restore empties the stack before it
 * hands the screen back.
 */
#include "screen/popup.h"

#include <cstdio>
#include <cstring>

#include "keyboard/function_keys.h"
#include "screen/text_output.h"
#include "system/far_heap.h"
#include "system/frontend.h"
#include "system/sjis_text.h"
#include "system/std_output.h"
#include "system/video.h"

PopupStack popup_stack;

namespace {

// Saved rectangles may reach past the screen (the main window's begins one
// cell before it); such cells are saved as 0 and never written back.
bool on_screen(int offset) { return offset >= 0 && offset < screen_rows() * ROW_BYTES; }

// Must follow every change of count, or top would point at a popped slot.
void set_top() {
  PopupStack& st = popup_stack;
  st.top = st.count > 0 ? &st.entries[st.count - 1] : nullptr;
}

// The main window, opened at setup, and every pop-up, placed as on the
// 25-row screen and moved down by dialog_row_shift().
int popup_open(int kind, int x, int y, int width, int height, uint16_t attr) {
  PopupStack& st = popup_stack;
  if (st.count >= POPUP_LIMIT || !st.base_view) return -1;
  // A framed window takes one row and two columns more on each side: the frame fills the inner
  // column, and view_frame may blank half a character in the outer one. An interior of 20 x 3 at
  // (10, 5) saves 24 x 5 cells from (8, 4).
  SavedArea* area = kind == POPUP_FRAMED ? area_save(x - 2, y - 1, width + 4, height + 2)
                                         : area_save(x - 1, y, width + 2, height);
  if (!area) return -1;
  ScreenView* view = view_create(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
                                 static_cast<int16_t>(height), attr);
  if (!view) {
    // Nothing is pushed or drawn yet, so freeing the block undoes the whole call.
    far_free(area);
    return -1;
  }
  st.entries[st.count] = PopupEntry{static_cast<int16_t>(kind), view, area};
  ++st.count;
  set_top();
  // view_create made the new view current, but x and y are screen positions, which only base_view,
  // with its origin at the first cell, takes as they are.
  view_select(st.base_view);
  view_set_attr(attr);
  if (kind == POPUP_FRAMED) view_frame(x - 1, y - 1, width + 2, height + 2);
  view_clear(x, y, width, height);
  view_select(view);
  return 0;
}

void popup_close(int kind) {
  PopupStack& st = popup_stack;
  if (st.count <= 0) return;
  PopupEntry& e = *st.top;
  ScreenView* v = e.view;
  // The block holds no size of its own, so these rectangles must match the ones popup_open saved.
  // area_restore also frees the block.
  if (kind == POPUP_FRAMED) area_restore(v->left - 2, v->top - 1, v->width + 4, v->height + 2, e.saved);
  else area_restore(v->left - 1, v->top, v->width + 2, v->height, e.saved);
  view_free(v);
  e = PopupEntry{0, nullptr, nullptr};
  --st.count;
  set_top();
  view_select(st.top ? st.top->view : nullptr);
}

// Marks sit on the top window's frame, relative to its view.
void mark_show(int column, int row, unsigned char glyph) {
  if (!popup_stack.top) return;
  view_select(popup_stack.top->view);
  uint16_t attr = view_attr();
  view_set_attr(attr + ATTR_REVERSE);
  // view_locate does not clip, so a column equal to the width, or a row equal to the height,
  // reaches the frame. The view's cursor is not put back: whoever writes next must locate it
  // first.
  view_locate(column, row);
  put_char(glyph);
  view_set_attr(attr);
}

// The frame glyphs lie in the lead-byte range: written raw, or they would
// wait for a second byte.
void mark_erase(int column, int row, unsigned char glyph) {
  if (!popup_stack.top) return;
  view_select(popup_stack.top->view);
  view_raw_on();
  view_locate(column, row);
  put_char(glyph);
  view_raw_off();
}

ScreenView* top_view() { return popup_stack.top ? popup_stack.top->view : nullptr; }

void write_sequence(const char* s) { dos_write_stdout(s, std::strlen(s)); }

}  // namespace

int screen_setup() {
  frontend_enter_screen();
  cursor_save();
  fkey_line_hide();
  cursor_hide();
  // The user's table has to be read before program_function_keys() overwrites it; screen_restore
  // and the failure path below write it back.
  get_function_keys(&saved_function_keys);
  program_function_keys();
  PopupStack& st = popup_stack;
  st.count = 0;
  set_top();
  st.base_view = view_create(0, 0, SCREEN_COLUMNS, static_cast<int16_t>(screen_rows()), default_attr());
  // Calls popup_open directly because the main window starts at row 0 and must not move down by
  // dialog_row_shift(). It leaves the last row free for the key labels.
  if (st.base_view && popup_open(POPUP_PLAIN, 0, 0, SCREEN_COLUMNS, screen_rows() - 1, default_attr()) == 0) return 0;
  if (st.base_view) view_free(st.base_view);
  st.base_view = nullptr;
  view_select(nullptr);
  set_function_keys(&saved_function_keys);
  fkey_line_show();
  cursor_restore();
  cursor_show();
  frontend_leave_screen();
  return -1;
}

void screen_restore() {
  PopupStack& st = popup_stack;
  // Top first, since each block holds the cells as the windows below it left them.
  while (st.count > 0) {
    if (st.top->kind == POPUP_FRAMED) popup_close_framed();
    else popup_close_plain();
  }
  set_function_keys(&saved_function_keys);
  if (st.base_view) view_free(st.base_view);
  st.base_view = nullptr;
  view_select(nullptr);
  fkey_line_show();
  cursor_restore();
  cursor_show();
  frontend_leave_screen();
}

// On a screen of 30 rows this is 5, so a dialog laid out for row 10 opens on row 15.
int dialog_row_shift() { return screen_rows() - SCREEN_ROWS; }

int popup_open_framed(int x, int y, int width, int height, uint16_t attr) {
  return popup_open(POPUP_FRAMED, x, y + dialog_row_shift(), width, height, attr);
}

int popup_open_plain(int x, int y, int width, int height, uint16_t attr) {
  return popup_open(POPUP_PLAIN, x, y + dialog_row_shift(), width, height, attr);
}

int screen_take_rows(int rows) {
  PopupStack& st = popup_stack;
  if (!st.base_view || st.count != 1) return -1;
  // Closed while the old row count is still in force, because on_screen() judges by screen_rows()
  // which saved cells may be written back.
  popup_close_plain();
  set_screen_rows(rows);
  st.base_view->height = static_cast<int16_t>(screen_rows());
  view_select(st.base_view);
  view_set_attr(default_attr());
  // view_clear does not clip to the view, so rows past the new height are blanked too.
  view_clear(0, 0, SCREEN_COLUMNS, SCREEN_ROWS_MAX);
  if (popup_open(POPUP_PLAIN, 0, 0, SCREEN_COLUMNS, screen_rows() - 1, default_attr()) == 0) return 0;
  // The stack is now empty, but base_view stays allocated until screen_restore frees it.
  view_select(nullptr);
  return -1;
}

void popup_close_framed() { popup_close(POPUP_FRAMED); }
void popup_close_plain() { popup_close(POPUP_PLAIN); }

SavedArea* area_save(int column, int row, int width, int height) {
  std::size_t cells = static_cast<std::size_t>(width) * height;
  // Two character bytes and one attribute byte per cell: 24 x 5 cells take 360 bytes, with the
  // attributes from byte 240.
  auto* block = static_cast<unsigned char*>(far_alloc(cells * 3));
  if (!block) return nullptr;
  unsigned char* chars = block;
  unsigned char* attrs = block + cells * 2;
  // Offsets run on from row to row: column -1 of row 0 gives -2, which on_screen() turns down,
  // while column -1 of a lower row is the end of the row above.
  int start = row * ROW_BYTES + column * 2;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int offset = start + r * ROW_BYTES + c * 2;
      uint16_t cell = on_screen(offset) ? vram_char(offset) : 0;
      std::memcpy(chars, &cell, 2);
      chars += 2;
    }
  }
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int offset = start + r * ROW_BYTES + c * 2;
      *attrs++ = on_screen(offset) ? static_cast<unsigned char>(vram_attr(offset)) : 0;
    }
  }
  return reinterpret_cast<SavedArea*>(block);
}

void area_restore(int column, int row, int width, int height, SavedArea* area) {
  if (!area) return;
  std::size_t cells = static_cast<std::size_t>(width) * height;
  const auto* chars = reinterpret_cast<const unsigned char*>(area);
  const unsigned char* attrs = chars + cells * 2;
  int start = row * ROW_BYTES + column * 2;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int offset = start + r * ROW_BYTES + c * 2;
      uint16_t cell;
      std::memcpy(&cell, chars, 2);
      chars += 2;
      if (on_screen(offset)) vram_set_char(offset, cell);
    }
  }
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int offset = start + r * ROW_BYTES + c * 2;
      unsigned char a = *attrs++;
      // Only the low attribute byte was saved, so the high byte stays as the cell has it now.
      if (on_screen(offset)) vram_set_attr(offset, static_cast<uint16_t>((vram_attr(offset) & 0xFF00) | a));
    }
  }
  far_free(area);
}

// The up and down marks stand in the column right of the interior, the left and right marks in the
// row below it. For a 20 x 3 window they are at (20, 0), (20, 2), (0, 3) and (19, 3). With no
// window open, none is drawn.
void mark_up_show() {
  if (ScreenView* v = top_view()) mark_show(v->width, 0, 0x1E);
}
void mark_up_erase() {
  if (ScreenView* v = top_view()) mark_erase(v->width, 0, GLYPH_VLINE);
}
void mark_down_show() {
  if (ScreenView* v = top_view()) mark_show(v->width, v->height - 1, 0x1F);
}
void mark_down_erase() {
  if (ScreenView* v = top_view()) mark_erase(v->width, v->height - 1, GLYPH_VLINE);
}
void mark_left_show() {
  if (ScreenView* v = top_view()) mark_show(0, v->height, 0x1D);
}
void mark_left_erase() {
  if (ScreenView* v = top_view()) mark_erase(0, v->height, GLYPH_HLINE);
}
void mark_right_show() {
  if (ScreenView* v = top_view()) mark_show(v->width - 1, v->height, 0x1C);
}
void mark_right_erase() {
  if (ScreenView* v = top_view()) mark_erase(v->width - 1, v->height, GLYPH_HLINE);
}

// In these pairs `h` sets the hiding mode and `l` clears it, so showing sends `l`.
void cursor_show() { write_sequence("\x1b[>5l"); }
void cursor_hide() { write_sequence("\x1b[>5h"); }
void fkey_line_show() { write_sequence("\x1b[>1l"); }
void fkey_line_hide() { write_sequence("\x1b[>1h"); }
void cursor_save() { write_sequence("\x1b[s"); }
void cursor_restore() { write_sequence("\x1b[u"); }

void cursor_goto(int column, int row) {
  char seq[16];
  // The sequence counts from 1 and names the row first: column 9, row 4 goes out as 05;10. The
  // remainders hold each number to two digits.
  std::snprintf(seq, sizeof seq, "\x1b[%02d;%02dH", (row + 1) % 100, (column + 1) % 100);
  write_sequence(seq);
}

void beep() { dos_write_stdout("\x07", 1); }

// On true the window is still open, and the caller ends it with popup_close_framed().
bool popup_open_notice(int x, int y, int width, const char* text, uint16_t attr) {
  if (popup_open_framed(x, y, width, 1, attr) != 0) return false;
  put_string(sjis_text(text));
  frontend_wait_point();
  return true;
}
