#include "dialogs/line_input.h"

#include <cstring>

#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/shift_jis.h"

namespace {

// Control keys of the field beside those of keyboard/key_codes.h.
constexpr int KEY_CTRL_L = 0x0C;  // cursor right
constexpr int KEY_CTRL_Y = 0x19;  // delete the character at the cursor
constexpr int KEY_DELETE_BYTE = 0x7F;

constexpr char BLANK = ' ';

struct Field {
  int x, y;      // screen position of the field
  char* buf;     // c bytes of text, then the terminator
  int w;         // cells shown
  int c;         // capacity in bytes
  int cursor;    // index of the byte under the cursor, 0 to c - 1
  int used;      // the string ends here when accepted
  int scroll;    // index of the byte in the field's first cell
};

bool begins_double(const Field& f, int i) { return i >= 0 && i + 1 < f.c && sjis_lead_at(f.buf, i); }

void show(const Field& f) {
  view_locate(0, 0);
  put_field(f.buf, f.scroll, f.w);
}

// Marks on the bottom frame line tell whether the buffer reaches past
// either edge of the field, whatever the used length.
void update_marks(const Field& f) {
  if (f.c <= f.w) return;
  if (f.scroll == 0) {
    mark_left_erase();
    mark_right_show();
  } else if (f.scroll == f.c - f.w) {
    mark_left_show();
    mark_right_erase();
  } else {
    mark_left_show();
    mark_right_show();
  }
}

// Once the cursor reaches the field's last cell, the character under it is
// made to end in that cell.
void scroll_rule(Field& f) {
  if (f.cursor >= f.scroll + f.w - 1) {
    int n = begins_double(f, f.cursor) ? 2 : 1;
    f.scroll = f.cursor + n - f.w;
    show(f);
  }
}

void cursor_left(Field& f) {
  if (f.cursor >= 2 && sjis_lead_at(f.buf, f.cursor - 2)) f.cursor -= 2;
  else if (f.cursor > 0) f.cursor -= 1;
  if (f.cursor < f.scroll) {
    f.scroll = f.cursor;
    show(f);
  }
}

void cursor_right(Field& f) {
  if (begins_double(f, f.cursor)) {
    if (f.cursor < f.c - 2) f.cursor += 2;
  } else if (f.cursor < f.c - 1) {
    f.cursor += 1;
  }
  scroll_rule(f);
}

// The second half of a character whose first half was just overwritten
// would pair with whatever follows it: it becomes a blank.
void blank_orphan(Field& f, int i) {
  if (begins_double(f, i)) f.buf[i + 1] = BLANK;
}

void type_single(Field& f, unsigned char b) {
  blank_orphan(f, f.cursor);
  f.buf[f.cursor] = static_cast<char>(b);
  if (f.used < f.cursor + 1) f.used = f.cursor + 1;
  if (f.cursor < f.c - 1) f.cursor += 1;
  scroll_rule(f);
  show(f);
}

void type_double(Field& f, unsigned char lead, unsigned char second) {
  if (f.cursor < f.c - 1) {
    // Two bytes are overwritten: when the second of them began a character,
    // that character's second half is left alone.
    blank_orphan(f, f.cursor + 1);
    f.buf[f.cursor] = static_cast<char>(lead);
    f.buf[f.cursor + 1] = static_cast<char>(second);
    if (f.used < f.cursor + 2) f.used = f.cursor + 2;
    if (f.cursor < f.c - 2) f.cursor += 2;
  }
  // With one byte of room left the character does not fit and is dropped.
  scroll_rule(f);
  show(f);
}

void insert_blank(Field& f) {
  std::memmove(f.buf + f.cursor + 1, f.buf + f.cursor, f.c - 1 - f.cursor);
  f.buf[f.cursor] = BLANK;
  if (f.used < f.c) f.used += 1;
  // The last byte was pushed out: a first half left without its second
  // half goes too.
  if (sjis_lead_at(f.buf, f.c - 1)) {
    f.buf[f.c - 1] = BLANK;
    f.used -= 1;
  }
  show(f);
}

// The offered string goes when the user types instead of editing it.
void clear_field(Field& f) {
  std::memset(f.buf, BLANK, f.c);
  f.used = f.cursor = f.scroll = 0;
  show(f);
}

void delete_at_cursor(Field& f) {
  int n = begins_double(f, f.cursor) ? 2 : 1;
  if (f.used > f.cursor) f.used = f.used - n < f.cursor ? f.cursor : f.used - n;
  std::memmove(f.buf + f.cursor, f.buf + f.cursor + n, f.c - f.cursor - n);
  std::memset(f.buf + f.c - n, BLANK, n);
  show(f);
}

}  // namespace

int line_input(int x, int y, char* buffer, int w, int c, uint16_t attr, bool offered) {
  if (popup_open_framed(x, y, w, 1, attr) != 0) return -1;
  // The field where the window went, on a taller screen lower down.
  Field f{x, view_current()->top, buffer, w, c, 0, 0, 0};
  f.used = static_cast<int>(strnlen(buffer, c));
  f.cursor = f.used < c ? f.used : c - 1;
  f.scroll = f.used < w ? 0 : f.used + 1 - w;
  if (f.scroll > c - w) f.scroll = c - w;
  std::memset(buffer + f.used, BLANK, c - f.used);
  buffer[c] = 0;
  show(f);

  int key = -1;
  bool taken = false;  // `key` was read already, as the byte after a lead byte
  offered = offered && f.used > 0;
  int result = 0;
  for (;;) {
    if (!taken) {
      update_marks(f);
      cursor_goto(f.x + f.cursor - f.scroll, f.y);
      cursor_show();
      key = read_key();
      cursor_hide();
    }
    taken = false;
    if (key < 0) key = KEY_ESC;  // no more input: leave as with ESC
    if (key == KEY_CR) {
      buffer[f.used] = 0;
      break;
    }
    if (key == KEY_ESC) {
      buffer[0] = 0;
      result = 1;
      break;
    }
    switch (key) {
      case KEY_BS:
        offered = false;
        cursor_left(f);
        continue;
      case KEY_CTRL_L:
        offered = false;
        cursor_right(f);
        continue;
      case KEY_CTRL_Y:
        offered = false;
        delete_at_cursor(f);
        continue;
      case KEY_PREFIX: {
        int code = read_key();
        if (code == KEY_INS || code == KEY_DEL || code == KEY_LEFT || code == KEY_RIGHT) offered = false;
        if (code == KEY_INS) insert_blank(f);
        else if (code == KEY_DEL) delete_at_cursor(f);
        else if (code == KEY_LEFT) cursor_left(f);
        else if (code == KEY_RIGHT) cursor_right(f);
        // Up and down, the function keys: nothing.
        continue;
      }
      default: break;
    }
    auto b = static_cast<unsigned char>(key);
    if (b < 0x20 || b == KEY_DELETE_BYTE) continue;
    if (is_lead_byte(b)) {
      int second = read_key();
      if (second < 0) {
        buffer[0] = 0;
        result = 1;
        break;
      }
      // A lead byte before a byte that cannot end a character (a line end,
      // a control byte) is dropped, as in the text; that byte is a key of
      // its own.
      if (!is_second_byte(static_cast<unsigned char>(second))) {
        beep();
        key = second;
        taken = true;
        continue;
      }
      if (offered) clear_field(f);
      offered = false;
      type_double(f, b, static_cast<unsigned char>(second));
    } else {
      if (offered) clear_field(f);
      offered = false;
      type_single(f, b);
    }
  }
  popup_close_framed();
  return result;
}
