#include "dialogs/file_selector.h"

#include <cstdio>
#include <cstring>

#include "dialogs/dialog_messages.h"
#include "dialogs/line_input.h"
#include "files/paths.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/dos_files.h"
#include "system/dos_path.h"
#include "system/far_heap.h"
#include "system/sjis_text.h"
#include "text/text_store.h"

namespace {

constexpr int ITEM_WIDTH = 12;
constexpr int PATTERN_CAPACITY = 12;
constexpr int PATH_WINDOW_WIDTH = 64;
constexpr int VISIBLE_ROWS_MAX = 10;
// Where the path window's pattern row shows the whole name of a highlighted
// entry that its 12 cells in the list cut short.
constexpr int WHOLE_NAME_COLUMN = 24;
constexpr int WHOLE_NAME_CELLS = PATH_WINDOW_WIDTH - WHOLE_NAME_COLUMN;
// Ends a name that its 12 cells in the list cut short: it goes on.
constexpr unsigned char GLYPH_RIGHT_ARROW = 0x1C;
constexpr char PARENT[] = "..\\";
constexpr char SELF[] = ".\\";

bool is_root(const char* path) { return std::strlen(path) == 3; }

ListItem* new_item(const char* name, bool directory) {
  std::size_t n = std::strlen(name);
  auto* item = static_cast<ListItem*>(far_alloc(sizeof(ListItem)));
  if (!item) return nullptr;
  item->text = static_cast<char*>(far_alloc(n + (directory ? 2 : 1)));
  if (!item->text) {
    far_free(item);
    return nullptr;
  }
  std::memcpy(item->text, name, n);
  if (directory) item->text[n++] = '\\';
  item->text[n] = '\0';
  item->next = nullptr;
  return item;
}

void free_item(ListItem* item) {
  far_free(item->text);
  far_free(item);
}

// The list item of an entry: within its 12 cells, a longer name cut at a
// character's boundary with a mark after it; the whole name stands above
// the list while the item is highlighted.
ListItem* shown_item(const char* name) {
  auto* item = static_cast<ListItem*>(far_alloc(sizeof(ListItem)));
  if (!item) return nullptr;
  item->text = static_cast<char*>(far_alloc(ITEM_WIDTH + 1));
  if (!item->text) {
    far_free(item);
    return nullptr;
  }
  item->next = nullptr;
  if (std::strlen(name) <= static_cast<std::size_t>(ITEM_WIDTH)) {
    with_stand_ins(name, item->text, ITEM_WIDTH + 1);
  } else {
    with_stand_ins(name, item->text, ITEM_WIDTH);
    std::size_t n = std::strlen(item->text);
    item->text[n] = static_cast<char>(GLYPH_RIGHT_ARROW);
    item->text[n + 1] = '\0';
  }
  return item;
}

// The items the list shows for `entries`, one for each; null for none, also
// when memory ran out.
ListItem* shown_list(const ListItem* entries) {
  ListItem* first = nullptr;
  ListItem* last = nullptr;
  for (; entries; entries = entries->next) {
    ListItem* item = shown_item(entries->text);
    if (!item) {
      free_item_list(first);
      return nullptr;
    }
    if (last) last->next = item;
    else first = item;
    last = item;
  }
  return first;
}

// `dir`, a backslash unless it is a root, and `name` into `out`
// (PATH_CAPACITY bytes); false, with `out` empty, when that does not fit.
bool join_path(const char* dir, const char* name, std::size_t name_length, char* out) {
  std::size_t d = std::strlen(dir);
  bool separator = !is_root(dir);
  if (d + (separator ? 1 : 0) + name_length + 1 > static_cast<std::size_t>(PATH_CAPACITY)) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, dir, d);
  if (separator) out[d++] = '\\';
  std::memcpy(out + d, name, name_length);
  out[d + name_length] = '\0';
  return true;
}

// The current directory of drive `letter` (0: the current drive) as a
// path (the root of a drive that is not mapped); false when it would not
// fit, for starting anywhere else would list and save where the user never
// chose.
bool drive_path(char letter, char* path) {
  if (!letter) letter = static_cast<char>('A' + dos_current_drive());
  const char name[3] = {letter, ':', '\0'};
  return make_full_path(name, path) == 0;
}

// Up one directory: cut at the last separator, which a backslash that is
// the second byte of a double-byte character is not.
void go_to_parent(char* path) {
  int last = file_name_offset(path) - 1;
  path[last == 2 ? 3 : last] = '\0';
}

// The listing as the highlight callback sees it.
const ListItem* shown_entries;  // the directory list, after the two fixed items
ScreenView* path_view;

void show_whole_name(int number) {
  const ListItem* item = number >= 2 ? shown_entries : nullptr;
  for (int k = 2; item && k < number; ++k) item = item->next;
  view_select(path_view);
  view_locate(WHOLE_NAME_COLUMN, 2);
  if (item && std::strlen(item->text) > static_cast<std::size_t>(ITEM_WIDTH)) {
    char whole[PATH_CAPACITY];
    with_stand_ins(item->text, whole, sizeof whole);
    put_tail(whole, WHOLE_NAME_CELLS);
  } else {
    put_field("", 0, WHOLE_NAME_CELLS);
  }
}

int window_failed() {
  error_code = ERR_MEMORY;
  return -1;
}

int refused(char* result) {
  result[0] = '\0';
  error_code = ERR_OPEN;
  return SELECT_REFUSED;
}

// Asks for the pattern. 0 with `pattern` (empty when the user gave up), or
// -1 when a window could not be opened.
int ask_pattern(char* pattern, uint16_t attr) {
  if (popup_open_framed(14, 7, 52, 3, attr) != 0) return -1;
  view_locate(8, 0);
  put_string(sjis_text(MSG_PATTERN_ASK));
  view_locate(6, 1);
  put_string(sjis_text(MSG_PATTERN_WILDCARDS));
  view_locate(0, 2);
  put_string(sjis_text(MSG_PATTERN_ALL));
  std::strcpy(pattern, "*.*");
  int rc = line_input(34, 12, pattern, ITEM_WIDTH, PATTERN_CAPACITY, attr, true);
  popup_close_framed();
  return rc < 0 ? rc : 0;
}

void draw_path_window(const char* path, const char* pattern) {
  view_locate(0, 0);
  put_string(sjis_text(MSG_CURRENT_PATH));
  view_locate(0, 1);
  put_tail(path, PATH_WINDOW_WIDTH);
  view_locate(0, 2);
  put_string(sjis_text(MSG_SEARCHED));
  put_string(pattern);
  view_locate(0, 3);
  put_string(sjis_text(MSG_ESC_CANCELS));
}

// The drive menu. 0 ESC, -1 no window, else the drive's number (1 for A:).
int ask_drive(uint16_t attr) {
  int d = count_drives();
  if (d < 1) d = 1;
  if (d > 26) d = 26;
  char texts[26][16];
  const char* items[26];
  const char* word = sjis_text(MSG_DRIVE_WORD);
  for (int i = 0; i < d; ++i) {
    char letter = static_cast<char>('A' + i);
    std::snprintf(texts[i], sizeof texts[i], "%c/ %c%s", letter, letter, word);
    items[i] = texts[i];
  }
  return menu_select(33, 13, items, ITEM_WIDTH, 1, d < 8 ? d : 8, d, attr, 1);
}

enum { NAME_EMPTY = 101 };  // apart from every result of select_file

// The name window over the path window. 0 with `result` filled, NAME_EMPTY
// when nothing was typed, -1 no window, SELECT_REFUSED.
int ask_name(const char* path, char* result, uint16_t attr) {
  if (popup_open_framed(26, 14, 28, 2, attr) != 0) return -1;
  put_string(sjis_text(MSG_NAME_ASK));
  view_locate(0, 1);
  put_string(sjis_text(MSG_ESC_CANCELS));
  // Host names are long: the 12-cell field scrolls over a whole path's
  // room, and the name keeps the case it was typed in.
  char name[PATH_CAPACITY];
  name[0] = '\0';
  int rc = line_input(34, 18, name, ITEM_WIDTH, PATH_CAPACITY - 1, attr);
  popup_close_framed();
  if (rc < 0) return -1;
  if (!name[0]) return NAME_EMPTY;
  if (has_wildcards(name)) return refused(result);
  if (!join_path(path, name, std::strlen(name), result)) return refused(result);
  return 0;
}

enum { BACK_TO_PATTERN = 100 };

// The listing of `path` and what follows a choice in it, until a file is
// chosen (0), the user goes back to the pattern prompt (BACK_TO_PATTERN),
// or it fails (-1, SELECT_REFUSED).
int browse(char* path, const char* pattern, char* result, uint16_t attr) {
  for (;;) {
    ListItem* entries = list_directory(path, pattern);
    ListItem* shown = shown_list(entries);
    if (!shown) {
      free_item_list(entries);
      entries = nullptr;
    }
    ListItem change_drive{const_cast<char*>(sjis_text(MSG_CHANGE_DRIVE)), shown};
    ListItem type_name{const_cast<char*>(sjis_text(MSG_TYPE_NAME)), &change_drive};
    if (popup_open_framed(8, 7, PATH_WINDOW_WIDTH, 4, attr) != 0) {
      free_item_list(entries);
      free_item_list(shown);
      return window_failed();
    }
    draw_path_window(path, pattern);
    int n = count_items(&type_name);
    int rows = (n + 3) / 4;
    shown_entries = entries;
    path_view = view_current();
    int k = list_select_watched(14, 13, &type_name, ITEM_WIDTH, 4, rows < VISIBLE_ROWS_MAX ? rows : VISIBLE_ROWS_MAX,
                                rows, attr, 0, show_whole_name);
    shown_entries = nullptr;
    path_view = nullptr;

    int outcome = -2;  // -2: list again
    if (k < 0) {
      outcome = window_failed();
    } else if (k == 0) {
      outcome = BACK_TO_PATTERN;
    } else if (k == 1) {
      int rc = ask_name(path, result, attr);
      if (rc == -1) outcome = window_failed();
      else if (rc != NAME_EMPTY) outcome = rc;
    } else if (k == 2) {
      int j = ask_drive(attr);
      if (j < 0) outcome = window_failed();
      else if (j > 0 && !drive_path(static_cast<char>('A' + j - 1), path)) outcome = refused(result);
    } else {
      const ListItem* item = entries;
      for (int i = 3; item && i < k; ++i) item = item->next;
      const char* t = item ? item->text : "";
      std::size_t len = std::strlen(t);
      if (len == 0) {
        // not reached: the menu gives only items it shows
      } else if (t[len - 1] != '\\') {
        outcome = join_path(path, t, len, result) ? 0 : refused(result);
      } else if (std::strcmp(t, PARENT) == 0) {
        go_to_parent(path);
      } else {
        char deeper[PATH_CAPACITY];
        if (join_path(path, t, len - 1, deeper)) std::strcpy(path, deeper);
        else outcome = refused(result);
      }
    }
    popup_close_framed();
    free_item_list(entries);
    free_item_list(shown);
    if (outcome != -2) return outcome;
  }
}

}  // namespace

int select_file(char* result, uint16_t attr) {
  result[0] = '\0';
  char path[PATH_CAPACITY];
  if (selector_start_path(path) != 0) return refused(result);
  for (;;) {
    char pattern[PATTERN_CAPACITY + 1];
    if (ask_pattern(pattern, attr) != 0) return window_failed();
    if (!pattern[0]) return 0;
    int outcome = browse(path, pattern, result, attr);
    if (outcome != BACK_TO_PATTERN) return outcome;
  }
}

int selector_start_path(char* path) {
  if (drive_path(0, path)) return 0;
  error_code = ERR_OPEN;
  return 1;
}

ListItem* list_directory(const char* dir, const char* pattern) {
  const bool root = is_root(dir);
  std::size_t d = std::strlen(dir), p = std::strlen(pattern);
  char search[PATH_CAPACITY + PATTERN_CAPACITY + 2];
  if (d + 1 + p + 1 > sizeof search) return nullptr;
  std::memcpy(search, dir, d);
  if (!root) search[d++] = '\\';
  std::memcpy(search + d, pattern, p + 1);

  DosFind f;
  if (dos_find_first(search, DOS_ATTR_DIRECTORY, &f) != 0) return root ? nullptr : new_item("..", true);

  ListItem* first = nullptr;
  ListItem* last = nullptr;
  int rc = 0;
  for (; rc == 0; rc = dos_find_next(&f)) {
    ListItem* item = new_item(f.name, f.attribute == DOS_ATTR_DIRECTORY);
    if (!item) {
      dos_find_close(&f);
      free_item_list(first);
      return nullptr;
    }
    if (last) last->next = item;
    else first = item;
    last = item;
  }
  if (root) return first;
  if (std::strcmp(first->text, SELF) == 0) {
    ListItem* self = first;
    first = first->next;
    free_item(self);
  }
  if (!first || std::strcmp(first->text, PARENT) != 0) {
    ListItem* parent = new_item("..", true);
    if (!parent) {
      free_item_list(first);
      return nullptr;
    }
    parent->next = first;
    first = parent;
  }
  return first;
}

int count_items(const ListItem* first) {
  int n = 0;
  for (; first; first = first->next) ++n;
  return n;
}

void free_item_list(ListItem* first) {
  while (first) {
    ListItem* next = first->next;
    free_item(first);
    first = next;
  }
}
