/*
 * Moves the cursor of current_slot through a linked list of records, of which a long line takes
 * several. Two pairs must stay in step: cursor_line with current, and top_line with top_record.
 * Moves by one row scroll the window by at most one record, while longer jumps place it anew.
 * Columns count from 1; line_up and line_down finish in fit_column, which brings the column back
 * to a place the new record allows.
 */
#include "text/cursor.h"

#include "system/text_bytes.h"
#include "text/typing.h"

namespace {

unsigned char byte_at(const LineRec* r, int column) { return r->text[column - 1]; }

void scroll_up_if_needed(TextSlot* s) {
  if (s->cursor_line < s->top_line) {
    s->top_line--;
    s->top_record = s->top_record->prev;
  }
}

void scroll_down_if_needed(TextSlot* s) {
  if (s->cursor_line >= s->top_line + window_height - 1) {
    s->top_line++;
    s->top_record = s->top_record->next;
  }
}

}  // namespace

// The current record must have a successor, because next is followed without a test.
void next_row() {
  TextSlot* s = current_slot;
  s->cursor_column = 1;
  s->cursor_line++;
  s->current = s->current->next;
  scroll_down_if_needed(s);
}

// In a padded record the last column holds no character, so the cursor goes on to the next row; in
// the last record it stays.
void step_off_filler() {
  TextSlot* s = current_slot;
  if (s->cursor_column == ROW_WIDTH && s->current->padded && s->current->next) next_row();
}

// Corrects a column carried over from another record. Outside free mode it is first cut to the
// record's last byte, or to 1 when the record is empty. A column inside a tab goes back to the tab
// stop: with tab_width 8, column 12 becomes 9.
void fit_column() {
  TextSlot* s = current_slot;
  const LineRec* r = s->current;
  int c = s->cursor_column;
  if (!s->free_mode && c > r->length) c = r->length > 0 ? r->length : 1;
  // The stop at or before the cursor may lie on the text before the tab.
  if (byte_at(r, c) == TAB) c -= (c - 1) % s->tab_width;
  if (c == ROW_WIDTH && r->padded) c = ROW_WIDTH - 1;
  // Comes last because the steps before it can themselves land on the second byte of a two-byte
  // character.
  if (sjis_second_at(r->text, c - 1)) c--;
  s->cursor_column = static_cast<int16_t>(c);
}

void line_up() {
  TextSlot* s = current_slot;
  if (s->cursor_line <= 1) return;
  s->cursor_line--;
  s->current = s->current->prev;
  scroll_up_if_needed(s);
  fit_column();
}

void line_down() {
  TextSlot* s = current_slot;
  if (s->cursor_line >= s->line_count) return;
  s->cursor_line++;
  s->current = s->current->next;
  scroll_down_if_needed(s);
  fit_column();
}

void char_left() {
  TextSlot* s = current_slot;
  int c = s->cursor_column;
  if (c > 1) {
    c--;
  } else if (s->cursor_line > 1) {
    s->current = s->current->prev;
    c = s->current->length > 0 ? s->current->length : 1;
    s->cursor_line--;
    scroll_up_if_needed(s);
  }
  const LineRec* r = s->current;
  if (c == ROW_WIDTH && r->padded) c = ROW_WIDTH - 1;
  if (byte_at(r, c) == TAB) {
    // A tab is stored as a run of TAB bytes. This walks back to the tab stop or to where the run
    // begins: with tab_width 8 and tabs in columns 4 to 8, coming from column 9 gives column 4.
    int i = c - 1;
    while (i > 0 && r->text[i - 1] == TAB && i % s->tab_width != 0) i--;
    c = i + 1;
  } else if (sjis_second_at(r->text, c - 1)) {
    c--;
  }
  s->cursor_column = static_cast<int16_t>(c);
}

void char_right() {
  TextSlot* s = current_slot;
  const LineRec* r = s->current;
  int c = s->cursor_column;
  bool more = s->cursor_line < s->line_count;
  unsigned char b = byte_at(r, c);
  if (b == TAB) {
    // The column after the next tab stop: with tab_width 8, column 12 gives 12 + 8 - 3 = 17.
    int to = c + s->tab_width - (c - 1) % s->tab_width;
    if (to <= ROW_WIDTH) {
      s->cursor_column = static_cast<int16_t>(to);
    } else if (more) {
      next_row();
    }
  } else if (is_lead_byte(b)) {
    if (s->free_mode) {
      if (c < ROW_WIDTH - 1) s->cursor_column = static_cast<int16_t>(c + 2);
      else if (more) next_row();
    } else if (c < r->length - 1) {
      s->cursor_column = static_cast<int16_t>(c + 2);
    } else if (more) {
      next_row();
    } else if (c == r->length - 1 && c + 2 <= ROW_WIDTH) {
      // the append position behind the last character of the text
      s->cursor_column = static_cast<int16_t>(c + 2);
    }
  } else if (s->free_mode) {
    if (c < ROW_WIDTH) s->cursor_column = static_cast<int16_t>(c + 1);
    else if (more) next_row();
  } else if (c < r->length) {
    s->cursor_column = static_cast<int16_t>(c + 1);
  } else if (more) {
    next_row();
  } else if (c == r->length && c < ROW_WIDTH) {
    // Only the last record lets the cursor stand one past its text, to append there. An empty one
    // has length 0, so column 1 already is that place and nothing moves.
    s->cursor_column = static_cast<int16_t>(c + 1);
  }
  // Checked after all the branches, since several of them can end on the filler column.
  if (s->cursor_column == ROW_WIDTH && s->current->padded) next_row();
}

void page_down() {
  TextSlot* s = current_slot;
  if (s->line_count < window_height) return;
  // One less than the rows shown, so a page keeps one row in common: with height 25, top 1 becomes
  // 24, the former bottom row.
  LineNo k = window_height - 2;
  if (s->top_line + k < s->line_count - k) {
    s->top_line += k;
    for (LineNo i = 0; i < k; ++i) s->top_record = s->top_record->next;
  } else {
    // Near the end the last record goes to the bottom row: 30 records and k = 23 give top 7. The
    // test at the start makes sure that k records precede the last one.
    s->top_line = s->line_count - k;
    LineRec* r = s->last;
    for (LineNo i = 0; i < k; ++i) r = r->prev;
    s->top_record = r;
  }
  s->cursor_line = s->top_line;
  s->current = s->top_record;
  s->cursor_column = 1;
}

void page_up() {
  TextSlot* s = current_slot;
  if (s->line_count < window_height) return;
  LineNo k = window_height - 2;
  if (s->top_line - k > 1) {
    s->top_line -= k;
    for (LineNo i = 0; i < k; ++i) s->top_record = s->top_record->prev;
  } else {
    s->top_line = 1;
    s->top_record = s->first;
  }
  s->cursor_line = s->top_line;
  s->current = s->top_record;
  s->cursor_column = 1;
}

void text_top() {
  TextSlot* s = current_slot;
  s->cursor_column = 1;
  s->cursor_line = 1;
  s->top_line = 1;
  s->top_record = s->first;
  s->current = s->first;
}

void text_bottom() {
  TextSlot* s = current_slot;
  s->cursor_line = s->line_count;
  s->current = s->last;
  s->top_line = s->line_count;
  s->top_record = s->last;
  // Backs up until the last record stands on the bottom row, or stops at record 1 in a short text.
  for (LineNo k = 0; k < window_height - 2 && s->top_line > 1; ++k) {
    s->top_line--;
    s->top_record = s->top_record->prev;
  }
  fit_column();
}

namespace {

// Moves the window so that the cursor's record stands `above` rows below its
// first text row (fewer near the top of the text).
void window_above_cursor(TextSlot* s, LineNo above) {
  LineRec* r = s->current;
  LineNo n = s->cursor_line;
  for (LineNo k = 0; k < above && r->prev; ++k) {
    r = r->prev;
    --n;
  }
  s->top_line = n;
  s->top_record = r;
}

bool cursor_in_window(const TextSlot* s) {
  return s->cursor_line >= s->top_line && s->cursor_line < s->top_line + window_height - 1;
}

// The empty record behind a final line break, which holds no line.
bool only_end_of_text(const LineRec* r) { return !r->next && r->length == 0 && r->prev && !r->prev->continued; }

}  // namespace

void line_start() {
  TextSlot* s = current_slot;
  // A set continued flag means that the line goes on in the next record, so the line begins after
  // the nearest record without it.
  while (s->current->prev && s->current->prev->continued) {
    s->current = s->current->prev;
    s->cursor_line--;
  }
  s->cursor_column = 1;
  if (s->cursor_line < s->top_line) window_above_cursor(s, 0);
}

void line_end() {
  TextSlot* s = current_slot;
  while (s->current->continued && s->current->next) {
    s->current = s->current->next;
    s->cursor_line++;
  }
  const LineRec* r = s->current;
  // With a CR at the end and a record after it, the cursor stands on the last byte; otherwise it
  // stands behind it. A length of 10 gives column 10 or 11.
  int c = !r->next || !ends_with_cr(r) ? r->length + 1 : r->length;
  if (c > ROW_WIDTH) c = ROW_WIDTH;
  if (c < 1) c = 1;
  // Cutting the column to ROW_WIDTH may have put it on a second byte.
  if (sjis_second_at(r->text, c - 1)) c--;
  s->cursor_column = static_cast<int16_t>(c);
  if (!cursor_in_window(s)) window_above_cursor(s, window_height - 2);
}

void goto_file_line(LineNo n) {
  TextSlot* s = current_slot;
  LineRec* r = s->first;
  LineNo record = 1;
  for (LineNo line = 1; line < n; ++line) {
    // the record after the end of this line, if it holds one
    LineRec* q = r;
    LineNo k = record;
    while (q->continued && q->next) {
      q = q->next;
      ++k;
    }
    if (!q->next || only_end_of_text(q->next)) break;
    r = q->next;
    record = k + 1;
  }
  s->current = r;
  s->cursor_line = record;
  s->cursor_column = 1;
  // A target already in view leaves the window alone; otherwise it goes near the middle, 12 rows
  // down with height 25.
  if (!cursor_in_window(s)) window_above_cursor(s, (window_height - 1) / 2);
}
