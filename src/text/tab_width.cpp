#include "text/tab_width.h"

#include <cstring>
#include <string>

#include "system/text_bytes.h"
#include "text/history.h"
#include "text/line_layout.h"
#include "text/text_store.h"

namespace {

// A place in a line held as characters: the index of a character in the
// line's bytes (as a file holds them: one TAB a tab), and how many columns
// beyond the end of its record the cursor stood.
struct Mark {
  const LineRec* record;
  bool found;
  size_t index;
  int beyond;
};

// The bytes of the line that begins at `r` as a file holds them, one TAB for
// each tab character of width `w`. The line ends with the first record that
// is not continued; `*next` is the record after it. The marks on the line's
// records get their indexes: top and start where their record begins, end
// at its last character, the cursor at its character.
void read_line(LineRec* r, int w, std::string& bytes, LineRec** next, Mark* top, Mark* start, Mark* end, Mark* cursor,
               int cursor_column) {
  bytes.clear();
  for (;; r = r->next) {
    const size_t begin = bytes.size();
    const int len = r->length;
    if (r == top->record) *top = {r, true, begin, 0};
    if (r == start->record) *start = {r, true, begin, 0};
    const bool on_cursor = r == cursor->record;
    const int p = cursor_column - 1;
    for (int i = 0; i < len;) {
      const size_t at = bytes.size();
      const int step = append_char(r, i, w, &bytes);
      if (on_cursor && p >= i && p < i + step) *cursor = {r, true, at, 0};
      i += step;
    }
    if (r == end->record) *end = {r, true, bytes.size() > begin ? bytes.size() - 1 : begin, 0};
    if (on_cursor && !cursor->found) {
      // Beyond the record's bytes: on the line's last record the cursor
      // keeps its distance from the end, elsewhere (a padded filler) it
      // goes to what follows.
      bool last_of_line = !r->continued || !r->next;
      *cursor = {r, true, bytes.size(), last_of_line ? cursor_column - len : 0};
    }
    if (!r->continued || !r->next) {
      *next = r->next;
      return;
    }
  }
}

// The next record for a row: the line's own, else a spare one, else a new
// one (which the history notes as come into the text).
LineRec* record_for_row(LineRec** own, LineRec* next, LineRec** spare, LineRec** pool) {
  LineRec* rec;
  if (*own != next) {
    rec = *own;
    *own = rec->next;
  } else if (*spare) {
    rec = *spare;
    *spare = rec->next;
  } else {
    rec = *pool;
    *pool = rec->next;
    history_taken(rec);
  }
  return rec;
}

// Where a mark's character went: the record holding it and its column.
struct Placed {
  LineRec* record = nullptr;
  LineNo line = 0;
  int column = 0;
  bool past_end = false;  // beyond the line's bytes, by `beyond` columns
  int beyond = 0;
};

// The writes of the conversion, each through the history only where it
// changes something, so that a text with few tabs costs it little.
void set_next(LineRec* r, LineRec* n) {
  if (r->next == n) return;
  history_rewrite(r);
  r->next = n;
}

void set_prev(LineRec* r, LineRec* p) {
  if (r->prev == p) return;
  history_rewrite(r);
  r->prev = p;
}

void put_row(LineRec* r, const Row& row) {
  if (row_is(r, row)) return;
  history_rewrite(r);
  store_row(r, row);
}

}  // namespace

int convert_tab_width(int width) {
  TextSlot* s = current_slot;
  const int old_w = current_tab_width();
  const int w = width < 1 ? 1 : width > ROW_WIDTH ? ROW_WIDTH : width;
  std::string bytes;

  // First the count: the pool of spare records must cover the most that
  // the lines converted up to any point have grown by, the records of the
  // lines that shrank being reused for those after them.
  LineNo growth = 0;
  LineNo most = 0;
  Mark none{nullptr, false, 0, 0};
  for (LineRec* r = s->first; r;) {
    Mark a = none, b = none, c = none, d = none;
    LineRec* next;
    LineNo old_rows = 0;
    for (LineRec* q = r;; q = q->next) {
      ++old_rows;
      if (!q->continued || !q->next) break;
    }
    read_line(r, old_w, bytes, &next, &a, &b, &c, &d, 1);
    growth += rows_needed(bytes, w, next == nullptr) - old_rows;
    if (growth > most) most = growth;
    r = next;
  }
  // New records (`pool`) and the text's own that lines no longer need
  // (`spare`, taken first): the history keeps the latter for an undo.
  LineRec* pool = nullptr;
  LineRec* spare = nullptr;
  for (LineNo k = 0; k < most; ++k) {
    LineRec* n = new_line_rec();
    if (!n) {
      free_line_chain(pool);
      error_code = ERR_MEMORY;
      return 1;
    }
    n->next = pool;
    pool = n;
  }
  // The bytes a save writes stay the same.
  history_same_file();

  // Then each line in its turn, in its own records first.
  Placed top_at, start_at, end_at, cursor_at;
  LineRec* prev = nullptr;
  LineNo line = 0;
  for (LineRec* r = s->first; r;) {
    Mark top{s->top_record, false, 0, 0};
    Mark start{s->region_start, false, 0, 0};
    Mark end{s->region_end, false, 0, 0};
    Mark cursor{s->current, false, 0, 0};
    LineRec* next;
    read_line(r, old_w, bytes, &next, &top, &start, &end, &cursor, s->cursor_column);
    // The line's own records, in order, then spare ones.
    LineRec* own = r;
    size_t pos = 0;
    bool more;
    Row row;
    do {
      const size_t row_begin = pos;
      more = lay_out_row(bytes, &pos, w, &row);
      LineRec* rec = record_for_row(&own, next, &spare, &pool);
      put_row(rec, row);
      set_prev(rec, prev);
      if (prev)
        set_next(prev, rec);
      else
        s->first = rec;
      prev = rec;
      ++line;
      // A mark belongs to the row that holds its character, or to the
      // line's last row when it lies past the line's bytes.
      for (auto [mark, placed] : {std::pair{&top, &top_at}, std::pair{&start, &start_at}, std::pair{&end, &end_at},
                                  std::pair{&cursor, &cursor_at}}) {
        if (!mark->found) continue;
        if ((mark->index >= row_begin && mark->index < pos) || !more) {
          int column = 1;
          if (mark->index >= pos) {
            column = row.length + mark->beyond;
          } else {
            // The column of the character: walk the row's characters.
            size_t k = row_begin;
            int j = 0;
            while (k < mark->index) {
              unsigned char b = static_cast<unsigned char>(bytes[k]);
              if (is_lead_byte(b) && k + 1 < bytes.size()) {
                j += 2;
                k += 2;
              } else if (b == TAB) {
                int t = w - j % w;
                j += j + t > ROW_WIDTH ? ROW_WIDTH - j : t;
                ++k;
              } else {
                ++j;
                ++k;
              }
            }
            column = j + 1;
          }
          *placed = {rec, line,
                     column < 1           ? 1
                     : column > ROW_WIDTH ? ROW_WIDTH
                                          : column,
                     mark->index >= pos, mark->beyond};
          mark->found = false;
        }
      }
    } while (more);
    if (!next && row.length == ROW_WIDTH) {
      // A full last record is followed by an empty one.
      LineRec* rec = record_for_row(&own, next, &spare, &pool);
      put_row(rec, empty_row());
      if (!prev->continued) {
        history_rewrite(prev);
        prev->continued = 1;
      }
      set_prev(rec, prev);
      set_next(prev, rec);
      prev = rec;
      ++line;
      // What lay beyond the line's end now lies on that record.
      for (Placed* placed : {&top_at, &start_at, &end_at, &cursor_at})
        if (placed->record == prev->prev && placed->past_end)
          *placed = {rec, line, placed->beyond > 1 ? placed->beyond : 1, true, placed->beyond};
    }
    // Records the line no longer needs are spare.
    while (own != next) {
      LineRec* n = own->next;
      set_next(own, spare);
      spare = own;
      own = n;
    }
    set_next(prev, next);
    if (next) set_prev(next, prev);
    r = next;
  }
  s->last = prev;
  s->line_count = line;
  free_line_chain(pool);
  while (spare) {
    LineRec* n = spare->next;
    history_given(spare);
    spare = n;
  }

  s->tab_width = static_cast<int16_t>(w);
  s->current = cursor_at.record;
  s->cursor_line = cursor_at.line;
  s->cursor_column = static_cast<int16_t>(cursor_at.column);
  s->top_record = top_at.record;
  s->top_line = top_at.line;
  if (s->region_start_line != 0) {
    s->region_start = start_at.record;
    s->region_start_line = start_at.line;
    s->region_end = end_at.record;
    s->region_end_line = end_at.line;
  }
  // A line that grew may have pushed the cursor below the window.
  while (s->cursor_line > s->top_line + window_height - 2) {
    s->top_line++;
    s->top_record = s->top_record->next;
  }
  return 0;
}
