/*
 * Draws a framed grid of items, moves a highlight over it by key, and gives back the number of the
 * item taken. The entry points that take an array or a list fill a Menu and hand it to run_menu,
 * whose key loop changes the selection only through move. Drawing, scrolling and letter search
 * share that one Menu, with cells numbered row by row from 0 inside and from 1 in the result,
 * which leaves 0 for leaving without a choice. The command menu and the yes/no prompt are
 * one-column array menus that interpret this result.
 */
#include "dialogs/menus.h"

#include "dialogs/dialog_messages.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/sjis_text.h"

namespace {

struct Menu {
  const char* const* array;  // one of array and list
  const ListItem* list;
  int item_width;
  int columns;
  int visible_rows;
  int rows;
  uint16_t attr;
  int letters;
  int row;  // selection, counted over all rows
  int column;
  int top;  // first visible row
  void (*highlighted)(int number);  // may be null
};

const char* const EMPTY_ITEM = "";

// Counts the grid's cells, not the items given: 9 list items in 4 columns take 3 rows, so 12
// cells, and numbers 9 to 11 read as empty.
int item_total(const Menu& m) { return m.rows * m.columns; }

// Numbers past the items given are empty, also for an array.
const char* item_text(const Menu& m, int k) {
  if (k < 0 || k >= item_total(m)) return EMPTY_ITEM;
  if (m.array) return m.array[k] ? m.array[k] : EMPTY_ITEM;
  const ListItem* node = m.list;
  // A list is walked from its head for each cell asked for, so drawing costs more the further down
  // the grid is scrolled.
  while (node && k > 0) {
    node = node->next;
    --k;
  }
  return node && node->text ? node->text : EMPTY_ITEM;
}

void draw_rows(const Menu& m) {
  for (int v = 0; v < m.visible_rows; ++v) {
    view_locate(0, v);
    for (int c = 0; c < m.columns; ++c) {
      const char* text = item_text(m, (m.top + v) * m.columns + c);
      // Each column but the last is drawn one cell wider, which blanks the gap between columns;
      // the last has no gap, as the window ends there.
      put_field(text, 0, c < m.columns - 1 ? m.item_width + 1 : m.item_width);
    }
  }
}

void draw_item(const Menu& m, uint16_t attr) {
  view_set_attr(attr);
  view_locate(m.column * (m.item_width + 1), m.row - m.top);
  put_field(item_text(m, m.row * m.columns + m.column), 0, m.item_width);
  view_set_attr(m.attr);
  // Only a highlighting draw reports to the callback. The number can be that of an empty cell,
  // since move does not look at the text, and the callback may select another view, so the menu's
  // is put back.
  if (attr != m.attr && m.highlighted) {
    ScreenView* menu_view = view_current();
    m.highlighted(m.row * m.columns + m.column);
    view_select(menu_view);
  }
}

void update_marks(const Menu& m) {
  if (m.rows <= m.visible_rows) return;
  if (m.top == 0) {
    mark_up_erase();
    mark_down_show();
  } else if (m.top == m.rows - m.visible_rows) {
    // The last possible top: with 26 rows and 8 visible it is 18, showing rows 18 to 25.
    mark_up_show();
    mark_down_erase();
  } else {
    mark_up_show();
    mark_down_show();
  }
}

enum Move { NEXT_ITEM, PREVIOUS_ITEM, ROW_DOWN, ROW_UP };

// A refused move changes and draws nothing.
void move(Menu& m, Move how) {
  int row = m.row, column = m.column, top = m.top;
  switch (how) {
    case NEXT_ITEM:
      if (column < m.columns - 1) {
        ++column;
      } else if (row < m.rows - 1) {
        // Stepping past the last column goes on in the next row: with 4 columns, from number 3 to
        // number 4.
        column = 0;
        ++row;
        // The row changes by one at most, so moving top by one is enough to keep it in the window.
        if (row >= top + m.visible_rows) ++top;
      } else {
        return;
      }
      break;
    case PREVIOUS_ITEM:
      if (column > 0) {
        --column;
      } else if (row > 0) {
        column = m.columns - 1;
        --row;
        if (row < top) --top;
      } else {
        return;
      }
      break;
    case ROW_DOWN:
      if (row >= m.rows - 1) return;
      ++row;
      if (row >= top + m.visible_rows) ++top;
      break;
    case ROW_UP:
      if (row <= 0) return;
      --row;
      if (row < top) --top;
      break;
  }
  // The old item must lose its highlight before the new position is stored, because draw_item
  // takes the cell from m.
  draw_item(m, m.attr);
  bool scrolled = top != m.top;
  m.row = row;
  m.column = column;
  m.top = top;
  // Redrawing the rows uses the plain attribute, so the highlight has to come after it.
  if (scrolled) draw_rows(m);
  draw_item(m, m.attr + ATTR_REVERSE);
}

// The first choosable item whose first byte is `letter`, or -1.
int find_letter(const Menu& m, unsigned char letter) {
  const int total = item_total(m);
  const ListItem* node = m.list;
  // Covers rows scrolled out of view too, and the first match wins when several items share a
  // letter.
  for (int k = 0; k < total; ++k) {
    const char* text;
    if (m.array) {
      text = m.array[k] ? m.array[k] : EMPTY_ITEM;
    } else {
      if (!node) return -1;
      text = node->text ? node->text : EMPTY_ITEM;
      node = node->next;
    }
    if (text[0] && static_cast<unsigned char>(text[0]) == letter) return k;
  }
  return -1;
}

int run_menu(int x, int y, Menu& m) {
  // The width leaves out the gap after the last column: 4 columns of 12 cells give 4 * 13 - 1 =
  // 51.
  if (popup_open_framed(x, y, m.columns * (m.item_width + 1) - 1, m.visible_rows, m.attr) != 0) return -1;
  m.row = m.column = m.top = 0;
  draw_rows(m);
  draw_item(m, m.attr + ATTR_REVERSE);

  int result = 0;
  for (;;) {
    update_marks(m);
    int key = read_key();
    if (key < 0) break;  // no more input: leave as with ESC
    if (key == KEY_BS) {  // CTRL-H
      move(m, PREVIOUS_ITEM);
    } else if (key == 0x0A) {  // CTRL-J
      move(m, ROW_DOWN);
    } else if (key == 0x0B) {  // CTRL-K
      move(m, ROW_UP);
    } else if (key == 0x0C) {  // CTRL-L
      move(m, NEXT_ITEM);
    } else if (key == KEY_CR) {
      int k = m.row * m.columns + m.column;
      // CR on an empty cell, such as the padding of a list's last row, is ignored and the menu
      // stays open.
      if (item_text(m, k)[0]) {
        result = k + 1;
        break;
      }
    } else if (key == KEY_ESC) {
      break;
    } else if (key == KEY_PREFIX) {
      // The code after the prefix is always consumed, so one that is not an arrow does nothing and
      // is not taken for a letter.
      int code = read_key();
      if (code < 0) break;
      if (code == KEY_UP) move(m, ROW_UP);
      else if (code == KEY_LEFT) move(m, PREVIOUS_ITEM);
      else if (code == KEY_RIGHT) move(m, NEXT_ITEM);
      else if (code == KEY_DOWN) move(m, ROW_DOWN);
    } else if (is_sjis_lead(static_cast<unsigned char>(key))) {
      // A double-byte character goes whole, its second byte with it.
      if (read_key() < 0) break;
    } else if (key < 0x80 && m.letters) {
      unsigned char letter = static_cast<unsigned char>(key);
      // Only the typed key is raised to upper case; digits and signs are compared as they are.
      if (letter >= 'a' && letter <= 'z') letter = static_cast<unsigned char>(letter - 'a' + 'A');
      int k = find_letter(m, letter);
      if (k >= 0) {
        result = k + 1;
        break;
      }
    }
  }
  popup_close_framed();
  return result;
}

}  // namespace

int menu_select(int x, int y, const char* const* items, int item_width, int columns, int visible_rows, int rows,
                uint16_t attr, int letters) {
  Menu m{items, nullptr, item_width, columns, visible_rows, rows, attr, letters, 0, 0, 0, nullptr};
  return run_menu(x, y, m);
}

int list_select(int x, int y, const ListItem* first, int item_width, int columns, int visible_rows, int rows,
                uint16_t attr, int letters) {
  return list_select_watched(x, y, first, item_width, columns, visible_rows, rows, attr, letters, nullptr);
}

int list_select_watched(int x, int y, const ListItem* first, int item_width, int columns, int visible_rows, int rows,
                        uint16_t attr, int letters, void (*highlighted)(int number)) {
  Menu m{nullptr, first, item_width, columns, visible_rows, rows, attr, letters, 0, 0, 0, highlighted};
  return run_menu(x, y, m);
}

void run_command_menu(int x, int y, int item_width, const MenuCommand* items, int count, uint16_t attr) {
  // The bound keeps the loop below inside shown.
  if (count > COMMAND_MENU_LIMIT) count = COMMAND_MENU_LIMIT;
  const char* shown[COMMAND_MENU_LIMIT];
  for (int i = 0; i < count; ++i) shown[i] = sjis_text(items[i].text);
  const int chosen = menu_select(x, y, shown, item_width, 1, count, count, attr, 1);
  if (chosen > 0) items[chosen - 1].run();
}

int ask_yes_no(int x, int y, uint16_t attr) {
  const char* const answers[] = {sjis_text(MSG_YES), sjis_text(MSG_NO)};
  switch (menu_select(x, y, answers, 9, 1, 2, 2, attr, 1)) {
    case 1:
      return 1;
    case 2:
      return 0;
    // ESC (0) and a window that did not open (-1) both end here, as 0 already means no to the
    // caller.
    default:
      return -1;
  }
}
