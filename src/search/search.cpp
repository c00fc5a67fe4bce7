#include "search/search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/line_input.h"
#include "dialogs/menus.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen/text_window.h"
#include "search/search_messages.h"
#include "system/far_heap.h"
#include "system/sjis_text.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/history.h"
#include "text/line_layout.h"
#include "text/typing.h"

int16_t found_column = 0;
LineNo found_line = 0;
LineRec* found_record = nullptr;

namespace {

// Both strings are read into buffers of this capacity (and a terminator).
constexpr int STRING_CAPACITY = 255;
constexpr int FIELD_X = 20;
constexpr int FIELD_WIDTH = 40;
constexpr int PROMPT_X = 14;
constexpr int PROMPT_WIDTH = 52;
constexpr int SEARCH_PROMPT_Y = 10;
constexpr int SEARCH_FIELD_Y = 13;
constexpr int REPLACE_PROMPT_Y = 11;
constexpr int REPLACE_FIELD_Y = 15;
// The question goes below a match on the screen's upper half, above one
// on its lower half.
constexpr int QUESTION_SPLIT_ROW = 13;
constexpr int COUNT_DIGITS = 5;

constexpr unsigned char SPACE = 0x20;
constexpr unsigned char TAB_BYTE = 0x09;

// A place in the current text: a record, its number and a 1-based column
// (which may lie past the record's end: the place is then the next record
// that holds a byte).
struct TextPos {
  LineRec* r;
  int column;
  LineNo line;
};

// The place `n` bytes further on, walking as match_at does.
TextPos advance(TextPos p, int n) {
  int i = p.column - 1;
  while (n > 0) {
    if (i >= p.r->length) {
      if (!p.r->next) break;
      p.r = p.r->next;
      p.line++;
      i = 0;
      continue;
    }
    int take = std::min(n, p.r->length - i);
    i += take;
    n -= take;
  }
  p.column = i + 1;
  return p;
}

// The first index at or after `origin` of record x where a match of s (n
// bytes) begins a character, counting characters from `origin`, or -1.
// Only the places of s's first byte are tried; a match that begins in the
// record's last n - 1 bytes runs on into the next records.
int first_match_in(const char* s, int n, const LineRec* x, int origin) {
  const unsigned char* t = x->text;
  const int len = x->length;
  const auto first = static_cast<unsigned char>(s[0]);
  for (int pos = origin; pos < len;) {
    const void* hit = std::memchr(t + pos, first, len - pos);
    if (!hit) break;
    int k = static_cast<int>(static_cast<const unsigned char*>(hit) - t);
    bool inside = k + n <= len;
    if (inside ? std::memcmp(t + k + 1, s + 1, n - 1) == 0 : x->next && match_at(s, x, k + 1)) {
      // Characters are counted from the origin: k may be a second byte.
      if (!sjis_second_at(t + origin, k - origin)) return k;
    }
    pos = k + 1;
  }
  return -1;
}

// --- Replacing ---------------------------------------------------------

// A record's contents, kept while a replacement runs so that it can be
// undone when it runs out of memory half-way.
struct RecordCopy {
  unsigned char text[ROW_WIDTH];
  int16_t length, continued, padded;
};

struct RangeCopy {
  std::vector<RecordCopy> records;  // from the match's record on
  LineNo line_count;
  LineRec* last;
  LineNo region_start_line, region_end_line;
  LineRec* region_start;
  LineRec* region_end;
  long region_start_index, region_end_index;  // within the range, or -1
};

RangeCopy saved_range;

// The records a replacement at r can change: the line it begins in and any
// line the match runs on into, up to a record that ends with a line end
// (or the text's last). Pushes never pass such a record.
LineRec* range_end(TextPos match_end) {
  LineRec* e = match_end.r;
  while (e->next && (e->continued || !ends_with_cr(e))) e = e->next;
  return e;
}

void save_range(LineRec* first, LineRec* end) {
  const TextSlot* s = current_slot;
  RangeCopy& c = saved_range;
  c.records.clear();
  c.region_start_index = c.region_end_index = -1;
  long k = 0;
  for (LineRec* x = first;; x = x->next, ++k) {
    RecordCopy rc;
    std::memcpy(rc.text, x->text, ROW_WIDTH);
    rc.length = x->length;
    rc.continued = x->continued;
    rc.padded = x->padded;
    c.records.push_back(rc);
    if (x == s->region_start) c.region_start_index = k;
    if (x == s->region_end) c.region_end_index = k;
    if (x == end) break;
  }
  c.line_count = s->line_count;
  c.last = s->last;
  c.region_start_line = s->region_start_line;
  c.region_end_line = s->region_end_line;
  c.region_start = s->region_start;
  c.region_end = s->region_end;
}

// Puts the range from `first` back as it was saved; `beyond` is the first
// record after it, which the replacement did not touch. False when the
// range has fewer records than before and no record can be had to make up.
bool restore_range(LineRec* first, LineRec* beyond) {
  TextSlot* s = current_slot;
  RangeCopy& c = saved_range;
  const long want = static_cast<long>(c.records.size());
  long have = 1;
  for (LineRec* x = first; x->next != beyond; x = x->next) ++have;
  // Records the replacement freed on balance are made up first, all or none
  // (it cannot have freed any with room before it; the list is never left
  // half linked).
  std::vector<LineRec*> fresh;
  for (long k = have; k < want; ++k) {
    LineRec* n = new_line_rec();
    if (!n) {
      for (LineRec* f : fresh) free_line_rec(f);
      return false;
    }
    fresh.push_back(n);
  }
  LineRec* x = first;
  while (x->next != beyond) x = x->next;
  for (LineRec* n : fresh) {
    n->prev = x;
    n->next = beyond;
    if (beyond) beyond->prev = n;
    x->next = n;
    history_linked(n, n);
    x = n;
  }
  x = first;
  for (long k = 1; k < want; ++k) x = x->next;
  // Records the replacement added go again.
  while (x->next != beyond) {
    LineRec* extra = x->next;
    x->next = extra->next;
    if (extra->next) extra->next->prev = x;
    retire_line_rec(extra, x, extra->next);
  }
  LineRec* end = x;
  x = first;
  for (long k = 0; k < want; ++k, x = x->next) {
    const RecordCopy& rc = c.records[k];
    history_change(x);
    std::memcpy(x->text, rc.text, ROW_WIDTH);
    x->length = rc.length;
    x->continued = rc.continued;
    x->padded = rc.padded;
    if (k == c.region_start_index) s->region_start = x;
    if (k == c.region_end_index) s->region_end = x;
  }
  s->line_count = c.line_count;
  s->last = beyond ? c.last : end;
  s->region_start_line = c.region_start_line;
  s->region_end_line = c.region_end_line;
  if (c.region_start_index < 0) s->region_start = c.region_start;
  if (c.region_end_index < 0) s->region_end = c.region_end;
  return true;
}

// Takes the n matched bytes out at (r, p), one character at a time, always
// at the match's place; the bytes behind are pulled there.
void delete_match(LineRec* r, int p, int n) {
  LineRec* x = r;
  int q = p;
  for (int deleted = 0; deleted < n;) {
    // A match may run on into a record that does not continue the line.
    while (x && q > x->length) {
      x = x->next;
      q = 1;
    }
    if (!x || (q == x->length && ends_with_cr(x))) return;  // never a line end
    deleted += q < x->length && sjis_lead_at(x->text, q - 1) ? 2 : 1;
    delete_char(x, q);
  }
}

// Puts the replacement in at *at, each byte after the one before; *at ends
// just after it. False when a record could not be had.
bool insert_replacement(const char* replacement, TextPos* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(replacement);
  const int m = static_cast<int>(std::strlen(replacement));
  LineRec* x = at->r;
  int q = at->column;
  LineNo line = at->line;
  for (int i = 0; i < m;) {
    // Past the last column the record can hold: the next record's first.
    if (q > (x->padded ? ROW_WIDTH - 1 : ROW_WIDTH)) {
      if (!x->next) return false;
      x = x->next;
      line++;
      q = 1;
    }
    if (!is_lead_byte(b[i]) || i + 1 >= m) {
      if (insert_byte(x, q, b[i]) != 0) return false;
      q++;
      i++;
      continue;
    }
    if (q == ROW_WIDTH) {
      // No character begins in column 80: the record is padded and the
      // character begins the next one, as when it is typed there.
      if (insert_byte(x, ROW_WIDTH, SPACE) != 0) return false;
      if (!x->next) {
        LineRec* n = new_line_rec();
        if (!n) {
          error_code = ERR_MEMORY;
          return false;
        }
        link_after(x, n);
      }
      history_change(x);
      x->text[ROW_WIDTH - 1] = SPACE;
      x->length = ROW_WIDTH - 1;
      x->continued = 1;
      x->padded = 1;
      x = x->next;
      line++;
      q = 1;
    }
    // Room for the whole character first, so that no push along the line
    // ever meets half of it.
    if (insert_byte(x, q, SPACE) != 0 || insert_byte(x, q, SPACE) != 0) return false;
    history_change(x);
    x->text[q - 1] = b[i];
    x->text[q] = b[i + 1];
    if (x->length < q + 1) x->length = static_cast<int16_t>(q + 1);
    q += 2;
    i += 2;
  }
  *at = TextPos{x, q, line};
  return true;
}

// Whether a line record could be had now.
bool room_for_a_record() { return far_heap_free() >= LINE_REC_RESERVE; }

// The replacement when it stays within the match's record: a record that
// ends its line and keeps room for the longer text. There the deletions and
// insertions one byte at a time only move the bytes behind the match within
// the record, and each tab behind it is again the run up to its next tab
// stop (the record's tabs being so when it begins), so the record is laid
// out at once. A double-byte character in the match in front of a tab
// leaves this to the step-by-step way. False, with nothing changed, when
// the record does not qualify.
bool replace_in_record(TextPos match, int n, const char* replacement, int m) {
  LineRec* r = match.r;
  const unsigned char* t = r->text;
  const int p = match.column;
  const int len = r->length;
  if (r->continued || p - 1 + n > len || p - 1 + m >= ROW_WIDTH) return false;
  // The characters taken out must make up the n bytes exactly.
  bool doubles = false;
  int k = p;
  while (k < p + n) {
    bool lead = k < len && is_lead_byte(t[k - 1]);
    doubles = doubles || lead;
    k += lead ? 2 : 1;
  }
  if (k != p + n) return false;
  const int w = current_tab_width();
  if (doubles && find_tab(r, p) != 0) return false;

  unsigned char out[ROW_WIDTH];
  int o = p - 1;
  std::memcpy(out + o, replacement, m);
  o += m;
  for (int i = p - 1 + n; i < len;) {
    if (o >= ROW_WIDTH - 1) return false;  // the record would fill up
    unsigned char b = t[i];
    if (b == TAB_BYTE) {
      // One tab character: up to the next stop; it must end on one.
      int j = i + 1;
      while (j < len && t[j] == TAB_BYTE && j % w != 0) j++;
      if (j % w != 0) return false;
      do out[o++] = TAB_BYTE;
      while (o % w != 0 && o < ROW_WIDTH);
      i = j;
    } else if (is_lead_byte(b) && i + 1 < len) {
      out[o++] = b;
      out[o++] = t[i + 1];
      i += 2;
    } else {
      out[o++] = b;
      i += 1;
    }
  }
  if (o >= ROW_WIDTH) return false;
  history_change(r);
  std::memcpy(r->text + p - 1, out + p - 1, o - (p - 1));
  if (o < len) std::memset(r->text + o, SPACE, len - o);
  r->length = static_cast<int16_t>(o);
  return true;
}

// Replaces the n bytes matched at `match` by `replacement`, whole or not at
// all. 0 with *after just behind the inserted replacement; 1 when memory ran
// short (error_code 1), with the text as it was.
//
// Beyond its own record a replacement is made only with room for one more
// record before it, and kept only with that room left after it: a push that
// found no record may have lost bytes without saying so. Since there was
// room before it, a replacement that runs short has gained records, and
// undoing it never needs a new one.
int replace_at(TextPos match, int n, const char* replacement, TextPos* after) {
  TextSlot* s = current_slot;
  const int m = static_cast<int>(std::strlen(replacement));
  if (replace_in_record(match, n, replacement, m)) {
    s->modified = 1;
    *after = TextPos{match.r, match.column + m, match.line};
    return 0;
  }
  if (!room_for_a_record()) {
    error_code = ERR_MEMORY;
    return 1;
  }
  LineRec* end = range_end(advance(match, n));
  LineRec* beyond = end->next;
  save_range(match.r, end);

  // The primitives find the number of a record they split or free by
  // walking to the cursor's record: the cursor waits on the match's record
  // meanwhile, which lies at or after it and is never freed.
  LineRec* cursor_record = s->current;
  LineNo cursor_line = s->cursor_line;
  int16_t cursor_column = s->cursor_column;
  s->current = match.r;
  s->cursor_line = match.line;

  delete_match(match.r, match.column, n);
  TextPos at = match;
  bool done = insert_replacement(replacement, &at) && room_for_a_record();
  if (!done) {
    restore_range(match.r, beyond);
    error_code = ERR_MEMORY;
  }

  s->current = cursor_record;
  s->cursor_line = cursor_line;
  s->cursor_column = cursor_column;
  if (!done) return 1;
  s->modified = 1;
  *after = at;
  return 0;
}

// --- Replacing along a long line ----------------------------------------

// Whether a string is made of whole characters none of which is a tab or
// a line end: such a string can be searched and put in a line held as a
// file holds it just as in its records.
bool plain_characters(const char* bytes, int n) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (int i = 0; i < n;) {
    if (b[i] == TAB_BYTE || b[i] == '\r' || b[i] == '\n') return false;
    if (!is_lead_byte(b[i])) {
      ++i;
      continue;
    }
    if (i + 1 >= n || b[i + 1] == TAB_BYTE || b[i + 1] == '\r' || b[i + 1] == '\n') return false;
    i += 2;
  }
  return true;
}

// What replacing along a line works in, kept from line to line of one
// replace-all.
struct LineScratch {
  std::string bytes, replaced;
  std::vector<Row> rows;
};

// From this many records between a match and its line's end on, the line
// is replaced along at once (replace_along_line).
constexpr LineNo LONG_LINE_ROWS = 16;

// Every match of s (n bytes) in the rest of the line from `match` on, the
// first at `match`, replaced by `replacement` (m bytes) at once: the line
// from the match's record is taken as a file holds it, the replacements
// are made in that string, and the line is laid out again as the loader
// lays out a line. Each replacement one by one would push and pull the rest
// of the line along its records again, which on a line of thousands of
// records costs minutes. The bytes the line saves as are the same; where
// its rows break can differ: one by one, a record whose next one began
// with a double-byte character stays padded when that character goes.
//
// Only for a line of LONG_LINE_ROWS records or more from the match on,
// whose strings are plain characters (plain_characters), which ends with
// its line end or the text, whose records are laid out as the loader lays
// them out, which no region touches, and with room for the records it gains
// and one more, as each replacement would have needed. False, with nothing
// changed, otherwise. *count grows by the replacements made, and *resume is
// the place after the line.
bool replace_along_line(const char* s, int n, const char* replacement, int m, TextPos match, LineScratch* scratch,
                        long* count, TextPos* resume) {
  TextSlot* t = current_slot;
  if (!match.r->continued || !room_for_a_record()) return false;
  if (!plain_characters(s, n) || !plain_characters(replacement, m)) return false;
  LineNo old_rows = 1;
  LineRec* last = match.r;
  while (last->continued && last->next) {
    last = last->next;
    ++old_rows;
  }
  if (old_rows < LONG_LINE_ROWS || (last->next && !ends_with_cr(last))) return false;
  const LineNo last_line = match.line + old_rows - 1;
  if (t->region_start_line != 0 && t->region_end_line >= match.line && t->region_start_line <= last_line) return false;

  // The line from the match's record as a file holds it, and where the
  // match begins in that.
  const int w = current_tab_width();
  std::string& bytes = scratch->bytes;
  std::vector<Row>& rows = scratch->rows;
  bytes.clear();
  std::size_t at = std::string::npos;
  for (LineRec* x = match.r;; x = x->next) {
    for (int i = 0; i < x->length;) {
      if (x == match.r && i == match.column - 1) at = bytes.size();
      i += append_char(x, i, w, &bytes);
    }
    if (x == last) break;
  }
  if (at == std::string::npos || bytes.compare(at, n, s) != 0) return false;
  const bool text_end = last->next == nullptr;
  lay_out_line(bytes, w, text_end, &rows);
  if (static_cast<LineNo>(rows.size()) != old_rows) return false;
  {
    LineRec* x = match.r;
    for (const Row& row : rows) {
      if (!row_is(x, row)) return false;
      x = x->next;
    }
  }

  // The replacements, each search going on after the one before, at the
  // characters' starts.
  std::string& out = scratch->replaced;
  out.assign(bytes, 0, at);
  long made = 0;
  for (std::size_t k = at; k < bytes.size();) {
    if (bytes.compare(k, n, s) == 0) {
      out.append(replacement, m);
      k += n;
      ++made;
      continue;
    }
    const std::size_t span = is_lead_byte(static_cast<unsigned char>(bytes[k])) && k + 1 < bytes.size() ? 2 : 1;
    out.append(bytes, k, span);
    k += span;
  }
  lay_out_line(out, w, text_end, &rows);
  const auto new_rows = static_cast<LineNo>(rows.size());
  const LineNo gained = new_rows - old_rows;
  if (gained > 0 && far_heap_free() < LINE_REC_RESERVE + static_cast<unsigned long long>(gained) * sizeof(LineRec))
    return false;
  std::vector<LineRec*> fresh;
  for (LineNo k = 0; k < gained; ++k) {
    LineRec* r = new_line_rec();
    if (!r) {
      for (LineRec* f : fresh) free_line_rec(f);
      return false;
    }
    fresh.push_back(r);
  }

  // The line's own records first, in order; the rows it gains follow its
  // last, and the records it no longer needs go from its end, as the
  // pushes and pulls of single replacements would add or free them.
  LineRec* x = match.r;
  LineRec* prev = nullptr;
  LineNo line = match.line;
  for (LineNo k = 0; k < new_rows; ++k, ++line) {
    const Row& row = rows[k];
    if (k >= old_rows) {
      x = fresh[k - old_rows];
      store_row(x, row);
      link_after_at(prev, x, line);
    } else if (!row_is(x, row)) {
      history_change(x);
      store_row(x, row);
    }
    prev = x;
    x = x->next;
  }
  for (LineNo k = new_rows; k < old_rows; ++k) unlink_after(prev, match.line + new_rows);
  t->modified = 1;
  *count += made;
  *resume = TextPos{prev->next, 1, match.line + new_rows};
  return true;
}

// --- The dialogs -------------------------------------------------------

bool open_window(int x, int y, int width, int height) { return popup_open_framed(x, y, width, height, settings.wincolor) == 0; }

// Asks for one string; false when it is empty (ESC, or no window).
bool ask_string(const char* prompt, int prompt_y, int field_y, char* buffer) {
  buffer[0] = 0;
  if (!open_window(PROMPT_X, prompt_y, PROMPT_WIDTH, 1)) return false;
  put_string(sjis_text(prompt));
  line_input(FIELD_X, field_y, buffer, FIELD_WIDTH, STRING_CAPACITY, settings.wincolor);
  popup_close_framed();
  return buffer[0] != 0;
}

// find_text from `start` under the notice that the search runs.
int search_from(const char* s, TextPos start) {
  bool notice = popup_open_notice(34, 10, 12, MSG_SEARCHING, settings.wincolor);
  int n = find_text(s, start.column, start.line, start.r);
  if (notice) popup_close_framed();
  return n;
}

// A notice that waits for a key (also when its window cannot be opened).
void tell_not_found() {
  bool opened = open_window(27, 10, 26, 2);
  if (opened) {
    put_string(sjis_text(MSG_NOT_FOUND));
    put_string(sjis_text(MSG_PRESS_A_KEY));
  }
  beep();
  wait_key();
  if (opened) popup_close_framed();
}

int window_base_row() { return split_display ? window_height * current_text : 0; }

int match_screen_row() { return (found_line - current_slot->top_line) + window_base_row() + 1; }

// A match below the window's last text row is brought to the middle of it.
void bring_match_into_view() {
  TextSlot* s = current_slot;
  if (found_line < s->top_line + window_height - 1) return;
  LineNo back = (window_height - 1) / 2;
  LineRec* r = found_record;
  for (LineNo k = 0; k < back && r->prev; ++k) r = r->prev;
  s->top_line = found_line - back;
  s->top_record = r;
  draw_text_window(current_text);
}

// The question beside the highlighted match, answered with ask_yes_no:
// 1 yes, 0 no, -1 ESC (also when no window can be opened).
int ask_at_match(const char* question, int x, int width) {
  bool below = match_screen_row() < QUESTION_SPLIT_ROW;
  if (!open_window(x, below ? 16 : 3, width, 1)) return -1;
  put_string(sjis_text(question));
  beep();
  int answer = ask_yes_no(37, below ? 19 : 6, settings.wincolor);
  popup_close_framed();
  return answer;
}

TextPos cursor_place() {
  const TextSlot* s = current_slot;
  return TextPos{s->current, s->cursor_column, s->cursor_line};
}

TextPos found_place() { return TextPos{found_record, found_column, found_line}; }

void cursor_to_match() {
  TextSlot* s = current_slot;
  s->cursor_column = found_column;
  s->cursor_line = found_line;
  s->current = found_record;
}

int decimal_digits(long v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    d++;
  }
  return d;
}

void tell_count(long count) {
  // More than five digits widen the window rather than lose the top ones.
  int digits = std::max(COUNT_DIGITS, decimal_digits(count));
  int extra = digits - COUNT_DIGITS;
  bool opened = open_window(24 - extra, 10, 32 + extra, 2);
  if (opened) {
    put_number(static_cast<uint32_t>(count), digits);
    put_string(sjis_text(MSG_REPLACED_COUNT));
    put_string(sjis_text(MSG_PRESS_A_KEY));
  }
  beep();
  wait_key();
  if (opened) popup_close_framed();
}

}  // namespace

int match_at(const char* s, const LineRec* r, int column) {
  const int n = static_cast<int>(std::strlen(s));
  if (n == 0) return 0;
  const LineRec* x = r;
  int i = column > 0 ? column - 1 : 0;
  for (int k = 0; k < n;) {
    while (x && i >= x->length) {
      x = x->next;
      i = 0;
    }
    if (!x) return 0;
    int take = std::min(n - k, x->length - i);
    if (std::memcmp(x->text + i, s + k, take) != 0) return 0;
    k += take;
    i += take;
  }
  return n;
}

int find_text(const char* s, int column, LineNo line, LineRec* r) {
  const int n = static_cast<int>(std::strlen(s));
  if (n == 0) return 0;
  int origin = column > 0 ? column - 1 : 0;
  for (LineRec* x = r; x; x = x->next, ++line, origin = 0) {
    if (origin >= x->length) continue;
    int k = first_match_in(s, n, x, origin);
    if (k >= 0) {
      found_column = static_cast<int16_t>(k + 1);
      found_line = line;
      found_record = x;
      return n;
    }
  }
  return 0;
}

void show_match(int column, LineNo line, const LineRec* r, int length) {
  const int base = window_base_row();
  const int first_row = base + 1;
  const int last_row = base + window_height - 1;
  long row = static_cast<long>(line - current_slot->top_line) + first_row;
  uint16_t attr = view_attr();
  view_set_attr(static_cast<uint16_t>(settings.txtcolor + ATTR_REVERSE));
  const LineRec* x = r;
  int i = column - 1;
  while (length > 0 && x && row <= last_row) {
    if (i >= x->length) {
      x = x->next;
      i = 0;
      row++;
      continue;
    }
    int take = std::min(length, x->length - i);
    if (row >= first_row) {
      view_locate(i, static_cast<int>(row));
      for (int k = 0; k < take; ++k) put_char(x->text[i + k]);
    }
    length -= take;
    i += take;
  }
  view_set_attr(attr);
}

int replace_all(const char* s, const char* replacement, long* count) {
  *count = 0;
  const int n = static_cast<int>(std::strlen(s));
  if (n == 0 || !replacement[0]) return 0;
  const int m = static_cast<int>(std::strlen(replacement));
  LineScratch scratch;
  TextPos start = cursor_place();
  while (find_text(s, start.column, start.line, start.r)) {
    if (replace_along_line(s, n, replacement, m, found_place(), &scratch, count, &start)) {
      if (!start.r) return 0;
      continue;
    }
    TextPos after;
    if (replace_at(found_place(), n, replacement, &after) != 0) return 1;
    ++*count;
    start = after;
  }
  return 0;
}

namespace {

// Where the window stood when a search command began: it goes back there
// when nothing more is found.
struct WindowTop {
  LineNo line;
  LineRec* record;
};

WindowTop window_top() { return WindowTop{current_slot->top_line, current_slot->top_record}; }

// The next match of s from `start`, brought into view and shown; its
// length. 0 when there is none: the user is told, and the window is back
// at `top`.
int show_next_match(const char* s, TextPos start, const WindowTop& top) {
  const int n = search_from(s, start);
  if (!n) {
    tell_not_found();
    current_slot->top_line = top.line;
    current_slot->top_record = top.record;
    return 0;
  }
  bring_match_into_view();
  show_match(found_column, found_line, found_record, n);
  return n;
}

}  // namespace

void search_command() {
  char s[STRING_CAPACITY + 1];
  if (!ask_string(MSG_SEARCH_PROMPT, SEARCH_PROMPT_Y, SEARCH_FIELD_Y, s)) return;
  const WindowTop top = window_top();
  TextPos start = cursor_place();
  for (;;) {
    const int n = show_next_match(s, start, top);
    if (!n) return;
    if (ask_at_match(MSG_CONTINUE_QUESTION, 31, 18) != 1) {
      cursor_to_match();
      return;
    }
    draw_text_window(current_text);
    start = advance(found_place(), n);
  }
}

int replace_all_command() {
  char s[STRING_CAPACITY + 1];
  char r[STRING_CAPACITY + 1];
  if (!ask_string(MSG_SEARCH_PROMPT, SEARCH_PROMPT_Y, SEARCH_FIELD_Y, s)) return 0;
  if (!ask_string(MSG_REPLACE_PROMPT, REPLACE_PROMPT_Y, REPLACE_FIELD_Y, r)) return 0;
  if (open_window(34, 10, 12, 1)) {
    put_string(sjis_text(MSG_SEARCHING));
    popup_close_framed();
  }
  long count = 0;
  int result = replace_all(s, r, &count);
  tell_count(count);
  return result;
}

int replace_confirm_command() {
  char s[STRING_CAPACITY + 1];
  char r[STRING_CAPACITY + 1];
  if (!ask_string(MSG_SEARCH_PROMPT, SEARCH_PROMPT_Y, SEARCH_FIELD_Y, s)) return 0;
  if (!ask_string(MSG_REPLACE_PROMPT, REPLACE_PROMPT_Y, REPLACE_FIELD_Y, r)) return 0;
  const WindowTop top = window_top();
  TextPos start = cursor_place();
  for (;;) {
    const int n = show_next_match(s, start, top);
    if (!n) return 0;
    int answer = ask_at_match(MSG_REPLACE_QUESTION, 33, 14);
    if (answer == 1) {
      TextPos after;
      if (replace_at(found_place(), n, r, &after) != 0) {
        // The match stays as it was; the cursor waits on it.
        cursor_to_match();
        return 1;
      }
      // Each replacement made is a step of its own for undo.
      history_split();
      draw_text_window(current_text);
      start = after;
    } else if (answer == 0) {
      draw_text_window(current_text);
      start = advance(found_place(), n);
    } else {
      cursor_to_match();
      return 0;
    }
  }
}
