#include "text/typing.h"

#include <cstring>

#include "keyboard/key_input.h"
#include "system/text_bytes.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/history.h"

namespace {

constexpr unsigned char SPACE = 0x20;

// How far the cursor's line may grow before the keystroke is done.
int gap() {
  const TextSlot* s = current_slot;
  return s->cursor_column > s->current->length ? s->cursor_column - s->current->length : 0;
}

// Gives r a following record when it is the last one, so that it may be
// marked continued; false (error_code 1) when none can be had.
bool ensure_next(LineRec* r) { return r->next || add_record_after(r); }

// A full record whose line goes on: the cursor moves on to the next row.
void continue_line(LineRec* r) {
  history_change(r);
  r->padded = 0;
  if (!ensure_next(r)) return;  // the cursor stays on column 80
  r->continued = 1;
  next_row();
}

}  // namespace

void blank_record(LineRec* r) {
  history_change(r);
  std::memset(r->text, SPACE, ROW_WIDTH);
  r->length = 0;
  r->continued = 0;
  r->padded = 0;
}

bool keeps_end_record(const LineRec* p) { return ends_with_cr(p) || (p->continued && p->length == ROW_WIDTH); }

bool ends_with_cr(const LineRec* r) {
  return r->length > 0 && r->text[r->length - 1] == CR && !sjis_second_at(r->text, r->length - 1);
}

void pad_to_cursor() {
  TextSlot* s = current_slot;
  LineRec* r = s->current;
  int c = s->cursor_column;
  if (c <= r->length) return;
  if (ends_with_cr(r)) {
    for (int p = r->length; p < c; ++p) insert_byte(r, p, SPACE);
  } else {
    for (int p = r->length + 1; p < c; ++p) insert_byte(r, p, SPACE);
  }
}

void type_byte(unsigned char b) {
  TextSlot* s = current_slot;
  if (reserve_records(s->current, gap() + current_tab_width() + 2)) return;
  s->modified = 1;
  pad_to_cursor();
  LineRec* r = s->current;
  int c = s->cursor_column;
  if (!s->insert_mode) delete_char(r, c);
  bool placed;
  insert_byte_at(r, c, SPACE, &placed);
  if (placed) {
    history_change(r);
    r->text[c - 1] = b;
    if (r->length < c) r->length = static_cast<int16_t>(c);
    if (c < ROW_WIDTH) s->cursor_column = static_cast<int16_t>(c + 1);
    else continue_line(r);
    step_off_filler();
  }
  release_records();
}

int type_double_byte(unsigned char lead) {
  int second = read_key();
  if (second < 0) return -1;
  if (!is_second_byte(static_cast<unsigned char>(second))) return second;
  type_double_char(lead, static_cast<unsigned char>(second));
  return -1;
}

void type_double_char(unsigned char lead, unsigned char second) {
  TextSlot* s = current_slot;
  if (reserve_records(s->current, gap() + current_tab_width() + 4)) return;
  s->modified = 1;
  pad_to_cursor();
  LineRec* r = s->current;
  int c = s->cursor_column;
  bool placed = true;
  if (c == ROW_WIDTH) {
    // A double-byte character may not begin in column 80: the record is
    // padded and the character goes to the front of the next one.
    if (s->insert_mode) insert_byte_at(r, ROW_WIDTH, SPACE, &placed);
    if (!placed || !ensure_next(r)) {
      if (placed) delete_char(r, ROW_WIDTH);
      release_records();
      return;
    }
    pad_record(r);
    next_row();
    r = s->current;
    c = 1;
  }
  // Overwriting never takes the line break into a character: on the CR the
  // character joins the lines as a single byte typed there does, and with
  // its second column on the CR it takes one byte and goes in before it.
  const bool at_line_end = !s->insert_mode && ends_with_cr(r) && c >= r->length - 1;
  if (s->insert_mode || at_line_end) {
    if (at_line_end) delete_char(r, c);
    insert_byte_at(r, c, SPACE, &placed);
    if (placed) {
      insert_byte_at(r, c, SPACE, &placed);
      if (!placed) delete_char(r, c);
    }
  } else if (c + 2 <= r->length && sjis_lead_at(r->text, c)) {
    // Half of the character behind is overwritten; its other half would
    // pair with whatever follows it.
    history_change(r);
    r->text[c + 1] = SPACE;
  }
  if (placed) {
    put_double(r, c, lead, second);
    if (c < ROW_WIDTH - 1) s->cursor_column = static_cast<int16_t>(c + 2);
    else continue_line(r);
    step_off_filler();
  }
  release_records();
}

namespace {

void break_line(bool copy_indent) {
  TextSlot* s = current_slot;
  LineRec* r = s->current;
  int c = s->cursor_column;
  if (reserve_records(r, ROW_WIDTH + 1 + r->length)) return;
  if (s->cursor_line == s->line_count && c == r->length + 1) {
    LineRec* n = take_record();
    if (!n) {
      error_code = ERR_MEMORY;
      release_records();
      return;
    }
    history_change(r);
    r->text[c - 1] = CR;
    r->length = static_cast<int16_t>(c);
    link_after(r, n);
    s->cursor_column = 1;
  } else {
    if (!s->insert_mode) delete_char(r, c);
    bool placed;
    insert_byte_at(r, c, SPACE, &placed);
    if (!placed) {
      release_records();
      return;
    }
    history_change(r);
    r->text[c - 1] = CR;
    int pushed = 0;
    for (; pushed < ROW_WIDTH - c; ++pushed) {
      insert_byte_at(r, c + 1, SPACE, &placed);
      if (!placed) break;
    }
    if (!placed || !r->next) {
      // Out of memory before the tail left the record: take the line
      // break out again.
      history_change(r);
      r->text[c - 1] = SPACE;
      for (int i = 0; i <= pushed; ++i) delete_char(r, c);
      release_records();
      return;
    }
    history_change(r);
    r->continued = 0;
    r->padded = 0;
    r->length = static_cast<int16_t>(c);
    std::memset(r->text + c, SPACE, ROW_WIDTH - c);
    int indent = 0;
    if (copy_indent && s->indent_mode) {
      LineRec* n = r->next;
      while (indent < c - 1 && (r->text[indent] == SPACE || r->text[indent] == TAB)) {
        insert_byte_at(n, indent + 1, SPACE, &placed);
        if (!placed) break;
        history_change(n);
        n->text[indent] = r->text[indent];
        indent++;
      }
    }
    s->cursor_column = static_cast<int16_t>(indent + 1);
  }
  s->cursor_line++;
  s->current = s->current->next;
  if (s->cursor_line >= s->top_line + window_height - 1) {
    s->top_line++;
    s->top_record = s->top_record->next;
  }
  release_records();
}

}  // namespace

void split_line() { break_line(true); }

void split_line_unindented() { break_line(false); }

void insert_tab() {
  TextSlot* s = current_slot;
  const int w = current_tab_width();
  if (reserve_records(s->current, gap() + w + 2)) return;
  pad_to_cursor();
  LineRec* r = s->current;
  int i = s->cursor_column - 1;
  do {
    // The filler of a padded record is no character to overwrite: the
    // insertion there takes its place without pushing anything on.
    if (!s->insert_mode && !(i == ROW_WIDTH - 1 && r->padded)) delete_char(r, i + 1);
    bool placed;
    insert_byte_at(r, i + 1, SPACE, &placed);
    if (!placed) break;
    history_change(r);
    r->text[i] = TAB;
    i++;
  } while (i % w != 0 && i < ROW_WIDTH);
  if (i + 1 <= ROW_WIDTH) {
    s->cursor_column = static_cast<int16_t>(i + 1);
    step_off_filler();
  } else if (s->cursor_line < s->line_count) {
    next_row();
  }
  release_records();
}

int insert_line() {
  TextSlot* s = current_slot;
  LineRec* n = new_line_rec();
  if (!n) {
    error_code = ERR_MEMORY;
    return 1;
  }
  LineRec* r = s->current;
  n->text[0] = CR;
  n->length = 1;
  region_after_insert(s, s->cursor_line);
  n->prev = r->prev;
  n->next = r;
  if (r->prev) r->prev->next = n;
  r->prev = n;
  s->current = n;
  s->line_count++;
  if (s->cursor_line == s->top_line) s->top_record = n;
  if (s->cursor_line == 1) s->first = n;
  s->cursor_column = 1;
  history_linked(n, n);
  return 0;
}

void delete_line() {
  TextSlot* s = current_slot;
  LineRec* r = s->current;
  LineNo line = s->cursor_line;
  region_after_remove(s, line, r);
  if (s->line_count == 1) {
    blank_record(r);
  } else if (line == 1) {
    LineRec* n = r->next;
    n->prev = nullptr;
    s->first = n;
    s->current = n;
    s->top_record = n;
    s->line_count--;
    retire_line_rec(r, nullptr, n);
  } else if (line == s->line_count) {
    LineRec* p = r->prev;
    s->current = p;
    s->cursor_line--;
    if (s->top_record == r) {
      s->top_line--;
      s->top_record = p;
    }
    if (keeps_end_record(p)) {
      blank_record(r);
    } else {
      make_last(p);
      s->line_count--;
      retire_line_rec(r, p, nullptr);
    }
  } else {
    LineRec* n = r->next;
    r->prev->next = n;
    n->prev = r->prev;
    s->current = n;
    if (s->top_record == r) s->top_record = n;
    s->line_count--;
    retire_line_rec(r, r->prev, n);
  }
  fit_column();
}
