// The menu engine (a framed grid of fixed-width items, over an array or a
// linked list), the command menus and the yes/no prompt built on it.
#pragma once
#include <cstdint>

// A node of a caller-owned item list; the menu only reads it.
struct ListItem {
  char* text;      // NUL-terminated; an empty string is a blank, unchoosable item
  ListItem* next;  // null at the end
};

// x, y: screen position of the window's interior. The items are taken in
// row-major order, `rows` rows of `columns` items, `visible_rows` shown at a
// time; the highlighted item uses attr + 4. With `letters` set an item is
// chosen by its first byte (letters compared in upper case).
// Gives -1 when the window cannot be opened, 0 for ESC, else the chosen
// item's number + 1.
int menu_select(int x, int y, const char* const* items, int item_width, int columns, int visible_rows, int rows,
                uint16_t attr, int letters);
// The same over a list; numbers past the end of the list are empty items.
int list_select(int x, int y, const ListItem* first, int item_width, int columns, int visible_rows, int rows,
                uint16_t attr, int letters);
// list_select telling `highlighted` the number (from 0) of each item it
// highlights, the first one included, after the item is drawn; the
// current view is the menu's again when it returns.
int list_select_watched(int x, int y, const ListItem* first, int item_width, int columns, int visible_rows, int rows,
                        uint16_t attr, int letters, void (*highlighted)(int number));

// One item of a command menu: its text (UTF-8, from a message table) and
// the command that choosing it runs.
struct MenuCommand {
  const char* text;
  void (*run)();
};

// The most items a command menu holds.
constexpr int COMMAND_MENU_LIMIT = 16;

// A one-column menu at x, y over the first `count` items (at most
// COMMAND_MENU_LIMIT), every item visible, chosen also by its letter; the
// chosen item's command runs after the window has closed. Nothing runs for
// ESC or a window that cannot be opened.
void run_command_menu(int x, int y, int item_width, const MenuCommand* items, int count, uint16_t attr);
template <int N>
void run_command_menu(int x, int y, int item_width, const MenuCommand (&items)[N], uint16_t attr) {
  static_assert(N <= COMMAND_MENU_LIMIT, "a command menu holds at most COMMAND_MENU_LIMIT items");
  run_command_menu(x, y, item_width, items, N, attr);
}

// "Y/ は  い" / "N/ いいえ" at x, y: 1 yes, 0 no, -1 ESC or no window.
int ask_yes_no(int x, int y, uint16_t attr);
