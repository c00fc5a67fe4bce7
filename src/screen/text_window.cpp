#include "screen/text_window.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen/screen_messages.h"
#include "system/sjis_text.h"
#include "system/video.h"
#include "text/text_store.h"

namespace {

constexpr uint16_t CELL_END_OF_TEXT = 0x0004;

void begin_field(int i, int column) {
  view_set_attr(static_cast<uint16_t>(settings.infcolor));
  view_locate(column, status_row(i));
}

void end_field() { view_set_attr(default_attr()); }

// The cells of one record's row.
void layout_row(uint16_t* cells, const LineRec* r, uint16_t line_end) {
  const unsigned char* t = r->text;
  int c = 0;
  while (c < ROW_WIDTH) {
    unsigned char b = t[c];
    if (is_sjis_lead(b) && c + 1 < ROW_WIDTH) {
      uint16_t left = sjis_to_cell(b, t[c + 1]);
      cells[c] = left;
      cells[c + 1] = left | 0x80;
      c += 2;
      continue;
    }
    if (b == 0x0D) cells[c] = line_end;
    else if (b == 0x09 || is_sjis_lead(b)) cells[c] = CELL_BLANK;  // a lone lead byte in column 80 cannot pair
    else cells[c] = b;
    ++c;
  }
}

// What the windows last drew on each screen row. A typed key changes one
// row or a few; a row is drawn again only when what it would show differs
// or something else (a pop-up, a dialog, a search match) has written to it
// since: the row's stamp tells.
struct DrawnRow {
  bool valid;
  bool blank;     // below the text's last record
  bool end_mark;  // the text's last record, its mark after the bytes
  int16_t length;
  uint16_t attr, line_end;
  uint64_t stamp;
  unsigned char text[ROW_WIDTH];
};
DrawnRow drawn[SCREEN_ROWS_MAX];

bool still_shows(const DrawnRow& d, int row, uint16_t attr) {
  return d.valid && d.stamp == vram_row_stamp(row) && d.attr == attr;
}

void draw_record_row(int row, const LineRec* r, uint16_t attr, uint16_t line_end) {
  DrawnRow& d = drawn[row];
  bool last = !r->next;
  if (still_shows(d, row, attr) && !d.blank && d.line_end == line_end && d.end_mark == last &&
      (!last || d.length == r->length) && std::memcmp(d.text, r->text, ROW_WIDTH) == 0)
    return;
  uint16_t cells[ROW_WIDTH];
  layout_row(cells, r, line_end);
  // A full last record leaves no cell for the mark inside its row.
  if (last && r->length < ROW_WIDTH) cells[r->length] = CELL_END_OF_TEXT;
  vram_set_cells(row * ROW_BYTES, cells, attr, ROW_WIDTH);
  d.valid = true;
  d.blank = false;
  d.end_mark = last;
  d.length = r->length;
  d.attr = attr;
  d.line_end = line_end;
  std::memcpy(d.text, r->text, ROW_WIDTH);
  d.stamp = vram_row_stamp(row);
}

void blank_row(int row, uint16_t attr) {
  DrawnRow& d = drawn[row];
  if (still_shows(d, row, attr) && d.blank) return;
  uint16_t cells[ROW_WIDTH];
  std::fill(cells, cells + ROW_WIDTH, CELL_BLANK);
  vram_set_cells(row * ROW_BYTES, cells, attr, ROW_WIDTH);
  d.valid = true;
  d.blank = true;
  d.attr = attr;
  d.stamp = vram_row_stamp(row);
}

}  // namespace

int status_row(int i) { return window_first_row(i); }
int first_text_row(int i) { return status_row(i) + 1; }

void draw_text_window(int i) {
  const TextSlot& s = slots[i];
  uint16_t attr = static_cast<uint16_t>(settings.txtcolor);
  uint16_t reversed = static_cast<uint16_t>(attr + ATTR_REVERSE);
  uint16_t line_end = static_cast<uint8_t>(settings.crchar);
  int first = first_text_row(i);
  int end = std::min(first + window_rows(i) - 1, screen_rows() - 1);
  const LineRec* r = s.top_record;
  LineNo n = s.top_line;
  for (int row = first; row < end && r; ++row) {
    bool in_region = s.region_start_line != 0 && s.region_start_line <= n && n <= s.region_end_line;
    draw_record_row(row, r, in_region ? reversed : attr, line_end);
    if (!r->next) {
      for (++row; row < end; ++row) blank_row(row, attr);
      return;
    }
    r = r->next;
    ++n;
  }
}

void draw_status_line(int i) {
  status_frame(i);
  status_position(i);
  status_insert(i);
  status_indent(i);
  status_free(i);
  status_text_number(i);
  status_marks(i);
  status_file_name(i);
}

void status_frame(int i) {
  begin_field(i, 0);
  put_string(sjis_text(MSG_COLUMN_LINE));
  for (int c = 8; c <= 56; ++c) put_char(' ');
  put_string(sjis_text(MSG_FILE_FIELD));
  end_field();
}

void status_position(int i) {
  const TextSlot& s = slots[i];
  begin_field(i, 3);
  put_number(static_cast<uint32_t>(s.cursor_column), 2);
  // Records beyond 99999 borrow the blank columns on either side of the
  // field rather than show a wrong number: first the one after "行", so that
  // the blank before the mode field stays as long as it can. Both are
  // written every time, so a shorter number leaves no digit behind.
  uint32_t line = static_cast<uint32_t>(s.cursor_line);
  view_locate(8, status_row(i));
  if (line <= 99999) {
    put_char(' ');
    put_number(line, 5);
    put_char(' ');
  } else if (line <= 999999) {
    put_number(line, 6);
    put_char(' ');
  } else {
    put_number(line, 7);
  }
  end_field();
}

void status_insert(int i) {
  begin_field(i, 15);
  put_string(sjis_text(slots[i].insert_mode ? MSG_INSERT : MSG_OVERWRITE));
  end_field();
}

void status_indent(int i) {
  begin_field(i, 20);
  put_string(slots[i].indent_mode ? sjis_text(MSG_INDENT) : "    ");
  end_field();
}

void status_free(int i) {
  begin_field(i, 25);
  put_string(sjis_text(slots[i].free_mode ? MSG_FREE : MSG_BOUND));
  end_field();
}

void status_text_number(int i) {
  view_set_attr(static_cast<uint16_t>(settings.infcolor));
  view_locate(30, 0);
  if (!split_display && text_count >= 2) {
    put_string(sjis_text(MSG_TEXT_NUMBER));
    put_char(static_cast<unsigned char>('1' + i));
  } else {
    put_string("          ");
  }
  end_field();
}

void status_marks(int i) {
  // Drawn after every key: the marks' screen bytes are looked up once.
  static const char* const current_sign = sjis_text(MSG_CURRENT_TEXT);
  static const char* const modified_mark = sjis_text(MSG_MODIFIED);
  static const char* const tab_label = sjis_text(MSG_TAB_WIDTH);
  const TextSlot& s = slots[i];
  int row = status_row(i);
  view_locate(40, row);
  if (split_display && text_count >= 2 && i == current_text) {
    view_set_attr(static_cast<uint16_t>(settings.infcolor ^ ATTR_REVERSE));
    put_string(current_sign);
  } else {
    view_set_attr(static_cast<uint16_t>(settings.infcolor));
    put_string("    ");
  }
  view_set_attr(static_cast<uint16_t>(settings.infcolor));
  view_locate(45, row);
  put_string(s.modified ? modified_mark : "    ");
  view_locate(50, row);
  put_string(tab_label);
  put_number(static_cast<uint32_t>(s.tab_width), 2);
  // The file's form: where the current-text sign may stand, or, while both
  // texts are shown (the sign's time), in the text number's blank columns.
  const int stored = s.form.encoding;
  const int enc = stored >= ENC_SHIFT_JIS && stored <= ENC_EUC_JP ? stored : static_cast<int>(ENC_SHIFT_JIS);
  // A text's form changes only with a load, which draws the whole row.
  if (enc != ENC_SHIFT_JIS || s.form.lf_only) {
    view_locate(split_display && text_count >= 2 ? 35 : 40, row);
    put_string(sjis_text(MSG_FILE_FORMS[enc][s.form.lf_only ? 1 : 0]));
  }
  end_field();
}

void status_file_name(int i) {
  begin_field(i, 66);
  // A control byte in a host name would move the row's cursor.
  char shown[14];
  with_stand_ins(slots[i].base_name, shown, sizeof shown);
  put_field(shown, 0, 13);
  end_field();
}

void draw_key_labels(const char* const labels[10], uint16_t attr) {
  ScreenView* previous = view_current();
  view_select(popup_stack.base_view);
  view_set_attr(attr);
  for (int k = 0; k < 5; ++k) {
    view_locate(4 + 7 * k, screen_rows() - 1);
    put_field(sjis_text(labels[k]), 0, 6);
  }
  for (int k = 0; k < 5; ++k) {
    view_locate(42 + 7 * k, screen_rows() - 1);
    put_field(sjis_text(labels[5 + k]), 0, 6);
  }
  view_set_attr(default_attr());
  view_select(previous);
}

void draw_editor_key_labels(uint16_t attr) {
  const char* labels[10];
  for (int k = 0; k < 10; ++k) labels[k] = editor_key_labels[k];
  if (!settings.undo) labels[6] = MSG_NO_UNDO_LABEL;
  draw_key_labels(labels, attr);
}
