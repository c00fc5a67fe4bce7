#include "search/replacing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/far_heap.h"
#include "system/sjis_text.h"
#include "system/text_bytes.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/line_layout.h"
#include "text/typing.h"

namespace {

constexpr unsigned char SPACE = 0x20;

// --- Rolling a replacement back -------------------------------------------

// The records a replacement can change, kept while it runs so that it can
// be undone when it runs out of memory half-way.
struct RangeCopy {
  std::vector<LineRec> records;  // from the match's record on; their contents
  LineNo line_count;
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
    c.records.push_back(*x);
    if (x == s->region_start) c.region_start_index = k;
    if (x == s->region_end) c.region_end_index = k;
    if (x == end) break;
  }
  c.line_count = s->line_count;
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
    splice_after(x, n);
    x = n;
  }
  x = first;
  for (long k = 1; k < want; ++k) x = x->next;
  // Records the replacement added go again.
  while (x->next != beyond) unsplice_after(x);
  LineRec* end = x;
  x = first;
  for (long k = 0; k < want; ++k, x = x->next) {
    put_record(x, &c.records[k]);
    if (k == c.region_start_index) s->region_start = x;
    if (k == c.region_end_index) s->region_end = x;
  }
  if (!beyond) make_last(end);
  s->line_count = c.line_count;
  s->region_start_line = c.region_start_line;
  s->region_end_line = c.region_end_line;
  if (c.region_start_index < 0) s->region_start = c.region_start;
  if (c.region_end_index < 0) s->region_end = c.region_end;
  return true;
}

// --- One replacement -----------------------------------------------------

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
      pad_record(x);
      x = x->next;
      line++;
      q = 1;
    }
    // Room for the whole character first, so that no push along the line
    // ever meets half of it.
    if (insert_byte(x, q, SPACE) != 0 || insert_byte(x, q, SPACE) != 0) return false;
    put_double(x, q, b[i], b[i + 1]);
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
    if (b == TAB) {
      // One tab character: up to the next stop; it must end on one.
      int j = i + 1;
      while (j < len && t[j] == TAB && j % w != 0) j++;
      if (j % w != 0) return false;
      do out[o++] = TAB;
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
  LineRec replaced = *r;
  std::memcpy(replaced.text + p - 1, out + p - 1, o - (p - 1));
  if (o < len) std::memset(replaced.text + o, SPACE, len - o);
  replaced.length = static_cast<int16_t>(o);
  put_record(r, &replaced);
  return true;
}

// --- Replacing along a long line ----------------------------------------

// Whether a string is made of whole characters none of which is a tab or
// a line end: such a string can be searched and put in a line held as a
// file holds it just as in its records.
bool plain_characters(const char* bytes, int n) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (int i = 0; i < n;) {
    if (b[i] == TAB || b[i] == '\r' || b[i] == '\n') return false;
    if (!is_lead_byte(b[i])) {
      ++i;
      continue;
    }
    if (i + 1 >= n || b[i + 1] == TAB || b[i + 1] == '\r' || b[i + 1] == '\n') return false;
    i += 2;
  }
  return true;
}

// What replacing along a line works in, kept from line to line of one
// replace-all.
struct LineScratch {
  std::string bytes, replaced, trial;
  std::vector<Row> rows, tail_rows;
  // For each replacement, the end of the match in `bytes` and of the
  // replacement in `replaced`; where each row of `replaced` begins.
  std::vector<std::size_t> match_ends, replacement_ends, row_starts;
};

// What replace_along_line did.
constexpr int ALONG_DECLINED = 0;  // nothing: the matches go one by one
constexpr int ALONG_DONE = 1;      // every match of the line replaced
constexpr int ALONG_SHORT = 2;     // the first ones, as far as the room went

// The records that can be had and still leave one to be had.
unsigned long long records_to_spare() {
  const unsigned long long free = far_heap_free();
  return free < LINE_REC_RESERVE ? 0 : (free - LINE_REC_RESERVE) / sizeof(LineRec);
}

// The line from the row of `replaced` in which the k-th replacement (k at
// least 1) ends, with only the first k replacements made, in
// scratch->trial; the row's number (from 0). The rows before it are those
// of `replaced`, which holds the same bytes up to there (row_starts must be
// those of `replaced`).
std::size_t rest_with_first(LineScratch* scratch, long k) {
  const std::vector<std::size_t>& starts = scratch->row_starts;
  const std::size_t end = scratch->replacement_ends[k - 1];
  const auto row =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), end - 1) - starts.begin()) - 1;
  std::string& trial = scratch->trial;
  trial.assign(scratch->replaced, starts[row], end - starts[row]);
  trial.append(scratch->bytes, scratch->match_ends[k - 1]);
  return row;
}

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
// and one more, as each replacement would have needed. ALONG_DECLINED,
// with nothing changed, otherwise.
//
// Without room for all of them, the most replacements whose line the room
// takes are made at once, the first of them in order (the next one would
// not fit) and ALONG_SHORT is given with error_code 1: one by one, each
// try would cost the rest of the line again. Else ALONG_DONE, with *resume
// the place after the line. *count grows by the replacements made.
int replace_along_line(const char* s, int n, const char* replacement, int m, TextPos match, LineScratch* scratch,
                       long* count, TextPos* resume) {
  TextSlot* t = current_slot;
  if (!match.r->continued || !room_for_a_record()) return ALONG_DECLINED;
  if (!plain_characters(s, n) || !plain_characters(replacement, m)) return ALONG_DECLINED;
  LineNo old_rows = 1;
  LineRec* last = match.r;
  while (last->continued && last->next) {
    last = last->next;
    ++old_rows;
  }
  if (old_rows < LONG_LINE_ROWS || (last->next && !ends_with_cr(last))) return ALONG_DECLINED;
  const LineNo last_line = match.line + old_rows - 1;
  if (t->region_start_line != 0 && t->region_end_line >= match.line && t->region_start_line <= last_line)
    return ALONG_DECLINED;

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
  if (at == std::string::npos || bytes.compare(at, n, s) != 0) return ALONG_DECLINED;
  const bool text_end = last->next == nullptr;
  lay_out_line(bytes, w, text_end, &rows);
  if (static_cast<LineNo>(rows.size()) != old_rows) return ALONG_DECLINED;
  {
    LineRec* x = match.r;
    for (const Row& row : rows) {
      if (!row_is(x, row)) return ALONG_DECLINED;
      x = x->next;
    }
  }

  // The replacements, each search going on after the one before, at the
  // characters' starts. A row holds at most ROW_WIDTH bytes of the line, so
  // a line longer than its rows and the records to spare can hold does not
  // fit; nor does any with more replacements (they only lengthen it), and
  // none of those is made.
  const unsigned long long spare = records_to_spare();
  const unsigned long long most_bytes = ROW_WIDTH * (static_cast<unsigned long long>(old_rows) + spare);
  std::string& out = scratch->replaced;
  out.assign(bytes, 0, at);
  scratch->match_ends.clear();
  scratch->replacement_ends.clear();
  long made = 0;
  bool too_long = false;
  const std::size_t size = bytes.size();
  for (std::size_t k = at; k < size;) {
    // The next place of s, and the characters up to it copied at once;
    // a place that is a second byte is passed over.
    const std::size_t place = bytes.find(s, k, n);
    std::size_t j = k;
    while (j < std::min(place, size)) j += is_lead_byte(static_cast<unsigned char>(bytes[j])) && j + 1 < size ? 2 : 1;
    out.append(bytes, k, j - k);
    k = j;
    if (place == std::string::npos || j != place) continue;
    if (out.size() + m + (size - k - n) > most_bytes) {
      too_long = true;
      break;
    }
    out.append(replacement, m);
    k += n;
    ++made;
    scratch->match_ends.push_back(k);
    scratch->replacement_ends.push_back(out.size());
  }
  const auto fit = [&](LineNo rows_then) { return rows_then - old_rows <= static_cast<long long>(spare); };
  std::vector<std::size_t>& starts = scratch->row_starts;
  lay_out_line(out, w, text_end, &rows, &starts);
  const bool all_fit = !too_long && fit(static_cast<LineNo>(rows.size()));
  if (!all_fit) {
    // Between a number of replacements that fits (none does) and one that
    // does not, by the rows gained beyond the spare records (`over`). They
    // grow about evenly with the replacements, so each try goes where they
    // would reach the spare ones if they did; a try that does not halve
    // the range is followed by one that does. Beyond `made` the line's
    // bytes alone tell that it is too long.
    long fits = 0;
    long too_many = made;
    const auto spare_rows = static_cast<long long>(spare);
    long long over_fits = -spare_rows;
    long long over_too_many = static_cast<long long>(rows.size()) - old_rows - spare_rows;
    if (too_long) {
      too_many = made + 1;
      over_too_many = std::max(1LL, static_cast<long long>(most_bytes / ROW_WIDTH) + 1 - old_rows - spare_rows);
    }
    bool halve = false;
    while (too_many - fits > 1) {
      const long range = too_many - fits;
      long k = fits + range / 2;
      if (!halve) {
        const double share = static_cast<double>(-over_fits) / static_cast<double>(over_too_many - over_fits);
        k = std::clamp(fits + static_cast<long>(share * static_cast<double>(range)), fits + 1, too_many - 1);
      }
      const std::size_t row = rest_with_first(scratch, k);
      const long long over =
          static_cast<long long>(row) + rows_needed(scratch->trial, w, text_end) - old_rows - spare_rows;
      if (over <= 0) {
        fits = k;
        over_fits = over;
      } else {
        too_many = k;
        over_too_many = over;
      }
      halve = !halve && 2 * (too_many - fits) > range;
    }
    if (fits == 0) {
      error_code = ERR_MEMORY;
      return ALONG_SHORT;
    }
    made = fits;
    const std::size_t row = rest_with_first(scratch, made);
    lay_out_line(scratch->trial, w, text_end, &scratch->tail_rows);
    rows.resize(row);
    rows.insert(rows.end(), scratch->tail_rows.begin(), scratch->tail_rows.end());
  }
  const auto new_rows = static_cast<LineNo>(rows.size());
  const LineNo gained = new_rows - old_rows;
  std::vector<LineRec*> fresh;
  for (LineNo k = 0; k < gained; ++k) {
    LineRec* r = new_line_rec();
    if (!r) {
      for (LineRec* f : fresh) free_line_rec(f);
      return ALONG_DECLINED;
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
      link_row_after_at(prev, x, row, line);
    } else {
      put_row(x, row);
    }
    prev = x;
    x = x->next;
  }
  for (LineNo k = new_rows; k < old_rows; ++k) unlink_after(prev, match.line + new_rows);
  t->modified = 1;
  *count += made;
  if (!all_fit) {
    error_code = ERR_MEMORY;
    return ALONG_SHORT;
  }
  *resume = TextPos{prev->next, 1, match.line + new_rows};
  return ALONG_DONE;
}

}  // namespace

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

int replace_all(const char* s, const char* replacement, long* count) {
  *count = 0;
  const int n = static_cast<int>(std::strlen(s));
  if (n == 0) return 0;
  const int m = static_cast<int>(std::strlen(replacement));
  LineScratch scratch;
  TextPos start = cursor_place();
  while (find_text(s, start.column, start.line, start.r)) {
    const int along = replace_along_line(s, n, replacement, m, found_place(), &scratch, count, &start);
    if (along == ALONG_SHORT) return 1;
    if (along == ALONG_DONE) {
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
