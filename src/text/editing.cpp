#include "text/editing.h"

#include <cstring>
#include <deque>
#include <vector>

#include "system/text_bytes.h"
#include "text/cursor.h"
#include "text/history.h"
#include "text/typing.h"

namespace {

constexpr unsigned char SPACE = 0x20;

// Enough for every operation of one keystroke: a split of the cursor's
// record and the overflow of the line's last record.
constexpr int RESERVE_COUNT = 4;

LineRec* reserved[RESERVE_COUNT];
int reserved_count = 0;
int reserve_depth = 0;

bool lead_at(const LineRec* r, int p) { return p < r->length && sjis_lead_at(r->text, p - 1); }

// Unlinks and frees f, which follows r and has just been emptied.
void remove_after(LineRec* r, LineRec* f) {
  TextSlot* s = current_slot;
  LineNo pos = record_position(f);
  region_after_remove(s, pos, f);
  bool cursor_on_f = s->current == f;
  bool top_on_f = s->top_record == f;
  history_change(r);
  r->next = f->next;
  if (f->next) f->next->prev = r;
  else s->last = r;
  r->continued = 0;
  r->padded = 0;
  s->line_count--;
  if (cursor_on_f) {
    // Its bytes went to the end of r; the cursor follows them there.
    s->current = r;
    s->cursor_line--;
    if (top_on_f) {
      s->top_record = r;
      s->top_line--;
    }
    fit_column();
  } else {
    if (s->cursor_line > pos) s->cursor_line--;
    if (top_on_f) s->top_record = r->next;  // the window keeps its first row number
    else if (s->top_line > pos) s->top_line--;
  }
  retire_line_rec(f, r, r->next);
}

}  // namespace

int find_tab(const LineRec* r, int p) {
  int from = p > 1 ? p - 1 : 0;
  while (from < r->length) {
    const void* hit = std::memchr(r->text + from, TAB, r->length - from);
    if (!hit) return 0;
    int k = static_cast<int>(static_cast<const unsigned char*>(hit) - r->text);
    // A second half with the value of a TAB is part of its character.
    if (!sjis_second_at(r->text, k)) return k + 1;
    from = k + 1;
  }
  return 0;
}

LineNo record_position(const LineRec* r) {
  const TextSlot* s = current_slot;
  const LineRec* ahead = r;
  const LineRec* back = r;
  for (LineNo steps = 0;; ++steps) {
    if (ahead) {
      if (ahead == s->current) return s->cursor_line - steps;
      if (ahead == s->top_record) return s->top_line - steps;
      if (!ahead->next) return s->line_count - steps;
      ahead = ahead->next;
    }
    if (back) {
      if (back == s->current) return s->cursor_line + steps;
      if (back == s->top_record) return s->top_line + steps;
      if (!back->prev) return steps + 1;
      back = back->prev;
    }
  }
}

LineRec* take_record() {
  if (reserved_count > 0) return reserved[--reserved_count];
  return new_line_rec();
}

namespace {

// Takes `count` records when the line from r cannot grow by `growth` bytes
// within its last record.
int reserve_for_growth(const LineRec* r, int growth, int count) {
  if (reserve_depth++ > 0) return 0;
  const LineRec* end = r;
  while (end->continued && end->next) end = end->next;
  if (end->length + growth <= ROW_WIDTH) return 0;
  while (reserved_count < count) {
    LineRec* n = new_line_rec();
    if (!n) break;
    reserved[reserved_count++] = n;
  }
  if (reserved_count < count) {
    release_records();
    error_code = ERR_MEMORY;
    return 1;
  }
  return 0;
}

}  // namespace

// Room for the growth and a split of the line's last record.
int reserve_records(LineRec* r, int growth) { return reserve_for_growth(r, growth + 2, RESERVE_COUNT); }

void release_records() {
  if (reserve_depth > 0 && --reserve_depth > 0) return;
  while (reserved_count > 0) free_line_rec(reserved[--reserved_count]);
}

bool add_record_after(LineRec* r) {
  LineRec* n = take_record();
  if (!n) {
    error_code = ERR_MEMORY;
    return false;
  }
  link_after(r, n);
  return true;
}

void link_after(LineRec* r, LineRec* n) {
  link_after_at(r, n, r->next ? record_position(r) + 1 : current_slot->line_count + 1);
}

void link_after_at(LineRec* r, LineRec* n, LineNo pos) {
  TextSlot* s = current_slot;
  region_after_insert(s, pos);
  n->prev = r;
  n->next = r->next;
  if (r->next) r->next->prev = n;
  else s->last = n;
  r->next = n;
  s->line_count++;
  if (s->cursor_line >= pos) s->cursor_line++;
  if (s->top_line >= pos) s->top_line++;
  history_linked(n, n);
}

namespace {

// insert_byte works along a line as delete_char does: a byte pushed out of
// a full record is an insertion at the front of the next, a tab that must
// reappear is a run of insertions, a double-byte character that moves on
// needs room made for it first. A line can run over many thousands of
// records, so these nested insertions are kept on a work list of their own
// instead of the call stack. A deque, because a frame's room flag is
// written through a pointer while frames come and go above it.
enum InsertFrameKind { INSERT_STEP, TAB_REFILL, MOVE_CHAR };

struct InsertFrame {
  InsertFrameKind kind;
  LineRec* r;      // INSERT_STEP, MOVE_CHAR: the record; TAB_REFILL: where the tab reappears
  int p;           // the column
  unsigned char b; // INSERT_STEP, MOVE_CHAR: the byte that goes in at p
  bool* placed;    // told whether b went in; may be null
  int count;       // TAB_REFILL: TAB bytes of the tab; MOVE_CHAR: stage
  int done;        // TAB_REFILL: inserted so far
  bool room;       // MOVE_CHAR: the last blank made room in the next record
};

std::deque<InsertFrame> insert_work;

enum StepOutcome { STEP_DONE, STEP_AGAIN };

// One turn of an insertion at f.r, f.p: either it ends (*result set), or f
// now stands for what is left to do (STEP_AGAIN).
StepOutcome insert_step(InsertFrame& f, int* result) {
  const int w = current_tab_width();
  LineRec* r = f.r;
  int p = f.p;
  unsigned char b = f.b;
  // The plain push of one byte into the next record, by far the most
  // common turn, goes on here without a new frame.
  for (;; r = r->next, p = 1, f.placed = nullptr) {
    history_change(r);
    if (r->length == 0) {
      r->text[0] = b;
      r->length = 1;
      if (f.placed) *f.placed = true;
      *result = 0;
      return STEP_DONE;
    }
    if (p > ROW_WIDTH) p = ROW_WIDTH;
    int t = find_tab(r, p);
    if (t) {
      // The tab in front of which the byte goes gives up one column.
      std::memmove(r->text + p, r->text + p - 1, t - p);
      r->text[p - 1] = b;
      if (f.placed) *f.placed = true;
      if (t == ROW_WIDTH) {
        if (!r->next && !add_record_after(r)) {
          *result = 1;
          return STEP_DONE;
        }
        // The record is full and its tab now goes on in the next record:
        // a full last record, left so by a pull, must not end its line here.
        r->continued = 1;
        f = {TAB_REFILL, r->next, 1, TAB, nullptr, w, 0, false};
        return STEP_AGAIN;
      }
      if (t % w == 0) {
        // The tab was a single byte before a stop and has vanished: it
        // reappears as a whole tab up to the following stop (or the end).
        int count = w < ROW_WIDTH - t ? w : ROW_WIDTH - t;
        f = {TAB_REFILL, r, t + 1, TAB, nullptr, count, 0, false};
        return STEP_AGAIN;
      }
      *result = 0;
      return STEP_DONE;
    }
    if (!r->continued) {
      if (r->length == ROW_WIDTH) {
        if (!add_record_after(r)) {
          *result = 1;
          return STEP_DONE;
        }
        r->continued = 1;
        f.r = r;
        f.p = p;
        f.b = b;
        return STEP_AGAIN;
      }
      std::memmove(r->text + p, r->text + p - 1, r->length - (p - 1));
      r->text[p - 1] = b;
      r->length++;
      if (f.placed) *f.placed = true;
      *result = 0;
      if (!r->next && r->length == ROW_WIDTH) {
        if (!add_record_after(r)) {
          *result = 1;
          return STEP_DONE;
        }
        r->continued = 1;
      }
      return STEP_DONE;
    }
    if (r->padded) {
      std::memmove(r->text + p, r->text + p - 1, ROW_WIDTH - 1 - (p - 1));
      r->text[p - 1] = b;
      r->padded = 0;
      r->length = ROW_WIDTH;
      if (f.placed) *f.placed = true;
      *result = 0;
      return STEP_DONE;
    }
    if (p < ROW_WIDTH && sjis_second_at(r->text, ROW_WIDTH - 1)) {
      // The character moves on whole: two blanks make its room first, so
      // that the pushes in between never see half a character, and so that
      // when no record can be had for them this record stays as it was.
      f = {MOVE_CHAR, r, p, b, f.placed, 0, 0, false};
      return STEP_AGAIN;
    }
    unsigned char last = r->text[ROW_WIDTH - 1];
    std::memmove(r->text + p, r->text + p - 1, ROW_WIDTH - 1 - (p - 1));
    r->text[p - 1] = b;
    if (f.placed) *f.placed = true;
    b = last;
  }
}

// Goes on with the frame on top of the work list, whose nested insertion
// (if any) has just ended with *result. True when the frame has ended.
bool insert_resume(int* result) {
  InsertFrame& f = insert_work.back();
  switch (f.kind) {
    case INSERT_STEP:
      return insert_step(f, result) == STEP_DONE;
    case TAB_REFILL:
      if (f.done < f.count - 1) {
        int column = f.p + f.done++;
        insert_work.push_back({INSERT_STEP, f.r, column, TAB, nullptr, 0, 0, false});
        return false;
      }
      // The tab's last byte: its result is the insertion's.
      f = {INSERT_STEP, f.r, f.p + f.count - 1, TAB, nullptr, 0, 0, false};
      return false;
    case MOVE_CHAR: {
      LineRec* n = f.r->next;
      if (f.count == 0) {
        f.count = 1;
        f.room = false;
        insert_work.push_back({INSERT_STEP, n, 1, SPACE, &f.room, 0, 0, false});
        return false;
      }
      if (f.count == 1 && f.room) {
        f.count = 2;
        f.room = false;
        insert_work.push_back({INSERT_STEP, n, 2, SPACE, &f.room, 0, 0, false});
        return false;
      }
      if (!f.room) {
        if (f.count == 2) delete_char(n, 1);
        error_code = ERR_MEMORY;
        *result = 1;
        return true;
      }
      LineRec* r = f.r;
      history_change(r);
      history_change(n);
      unsigned char first = r->text[ROW_WIDTH - 2];
      unsigned char second = r->text[ROW_WIDTH - 1];
      std::memmove(r->text + f.p, r->text + f.p - 1, ROW_WIDTH - 2 - (f.p - 1));
      r->text[f.p - 1] = f.b;
      r->text[ROW_WIDTH - 1] = SPACE;
      r->padded = 1;
      r->length = ROW_WIDTH - 1;
      if (f.placed) *f.placed = true;
      n->text[0] = first;
      n->text[1] = second;
      return true;  // the result is that of the second blank's insertion
    }
  }
  return true;
}

}  // namespace

int insert_byte(LineRec* r, int p, unsigned char b) { return insert_byte_at(r, p, b, nullptr); }

int insert_byte_at(LineRec* r, int p, unsigned char b, bool* placed) {
  if (placed) *placed = false;
  // Whole or not at all: the end of the line moves on by at most a tab
  // and a filler, so with two records in hand when that could split the
  // line's last record, no push stops half-way and drops the byte it
  // carries. Under a caller's own reservation (a keystroke) this costs
  // nothing.
  if (reserve_for_growth(r, current_tab_width() + 1, 2)) return 1;
  const size_t base = insert_work.size();
  insert_work.push_back({INSERT_STEP, r, p, b, placed, 0, 0, false});
  int result = 0;
  while (insert_work.size() > base)
    if (insert_resume(&result)) insert_work.pop_back();
  release_records();
  return result;
}

namespace {

// delete_char works through a line record by record: taking a character out
// of a continued record pulls bytes from the front of the next, which is a
// deletion there, and so on to the line's end. A line can run over many
// thousands of records, so the nested deletions are kept on a work stack of
// their own instead of the call stack.
struct DeleteCall {
  LineRec* r;
  int p;
};

enum DeleteFrameKind { REPEAT_DELETE, PULL_BYTES };

struct DeleteFrame {
  DeleteFrameKind kind;
  LineRec* r;
  int p;           // REPEAT_DELETE: the column deleted again
  int left;        // REPEAT_DELETE: deletions still to come
  LineRec* next;   // PULL_BYTES: the record the bytes come from
  int f;           // PULL_BYTES: r's fill so far
  bool stop;       // PULL_BYTES: the pulled CR ended the line's refill
};

// Refills fr.r from the front of fr.next. Gives true with *call set when a
// deletion at the front of fr.next must run before it goes on.
bool pull_bytes(DeleteFrame& fr, DeleteCall* call) {
  const int w = current_tab_width();
  LineRec* r = fr.r;
  LineRec* next = fr.next;
  history_change(r);
  history_change(next);
  while (!fr.stop && fr.f < ROW_WIDTH) {
    if (next->length == 0) break;
    unsigned char b = next->text[0];
    if (b == CR) {
      r->text[fr.f++] = CR;
      next->text[0] = SPACE;
      fr.stop = true;
    } else if (b == TAB) {
      do r->text[fr.f++] = TAB;
      while (fr.f % w != 0 && fr.f < ROW_WIDTH);
    } else if (is_lead_byte(b) && next->length >= 2) {
      if (fr.f == ROW_WIDTH - 1) {
        r->padded = 1;
        break;
      }
      r->text[fr.f++] = b;
      r->text[fr.f++] = next->text[1];
    } else {
      r->text[fr.f++] = b;
    }
    *call = {next, 1};
    return true;
  }
  r->length = static_cast<int16_t>(fr.f);
  std::memset(r->text + fr.f, SPACE, ROW_WIDTH - fr.f);
  // An emptied last record behind a full one stays, as typing leaves it:
  // it is where the text's end can be reached, and typed at.
  if (next->length == 0 && !(fr.f == ROW_WIDTH && !next->next)) remove_after(r, next);
  return false;
}

// Starts deleting the character at column p of r. Gives true with *call set
// when a nested deletion must run next (pushing a frame that goes on after
// it when there is more to do).
bool begin_delete(LineRec* r, int p, std::vector<DeleteFrame>& stack, DeleteCall* call) {
  if (r->length == 0 || p < 1 || p > ROW_WIDTH) return false;
  history_change(r);
  const int w = current_tab_width();
  if (r->text[p - 1] == TAB) {
    int e = p;
    while (e < ROW_WIDTH && r->text[e] == TAB && e % w != 0) e++;
    std::memset(r->text + p - 1, SPACE, e - p + 1);
    if (e > p) stack.push_back({REPEAT_DELETE, r, p, e - p, nullptr, 0, false});
    *call = {r, p};
    return true;
  }
  bool lead = lead_at(r, p);
  int t = find_tab(r, lead ? p + 2 : p);
  if (t) {
    if (lead) {
      std::memmove(r->text + p - 1, r->text + p + 1, t - 1 - (p + 1));
      r->text[t - 3] = TAB;
      r->text[t - 2] = TAB;
    } else {
      std::memmove(r->text + p - 1, r->text + p, t - p);
    }
    // The grown run must stay one tab. Where it now passes a stop (the tab
    // began on one, or a double-byte character's second column was one),
    // the part from that stop on is a tab of its own and goes, so that the
    // text behind moves back by a whole tab. The later stop goes first.
    const int grown = lead ? 2 : 1;
    int stops[2];
    int count = 0;
    for (int q = t - 1; q >= t - grown; --q)
      if (q > 0 && q % w == 0) stops[count++] = q + 1;
    if (count == 0) return false;
    if (count == 2) stack.push_back({REPEAT_DELETE, r, stops[1], 1, nullptr, 0, false});
    *call = {r, stops[0]};
    return true;
  }
  if (!r->continued) {
    if (p > r->length) return false;
    if (r->text[p - 1] == CR && p == r->length && r->next) {
      int old = r->length;
      r->text[p - 1] = SPACE;
      r->length = ROW_WIDTH;
      r->continued = 1;
      r->padded = 0;
      int count = ROW_WIDTH + 1 - old;
      if (count > 1) stack.push_back({REPEAT_DELETE, r, p, count - 1, nullptr, 0, false});
      *call = {r, p};
      return true;
    }
    int n = lead ? 2 : 1;
    std::memmove(r->text + p - 1, r->text + p - 1 + n, r->length - (p - 1 + n));
    r->length = static_cast<int16_t>(r->length - n);
    std::memset(r->text + r->length, SPACE, n);
    return false;
  }
  if (p > r->length) return false;  // the filler of a padded record
  int n = lead ? 2 : 1;
  int kept = r->length;
  std::memmove(r->text + p - 1, r->text + p - 1 + n, kept - (p - 1 + n));
  r->padded = 0;
  stack.push_back({PULL_BYTES, r, 0, 0, r->next, kept - n, false});
  if (pull_bytes(stack.back(), call)) return true;
  stack.pop_back();
  return false;
}

// Goes on with a frame after its nested deletion has finished.
bool resume_delete(DeleteFrame& fr, DeleteCall* call) {
  if (fr.kind == PULL_BYTES) return pull_bytes(fr, call);
  if (fr.left == 0) return false;
  fr.left--;
  *call = {fr.r, fr.p};
  return true;
}

}  // namespace

void delete_char(LineRec* r, int p) {
  std::vector<DeleteFrame> stack;
  DeleteCall call{r, p};
  bool pending = true;
  for (;;) {
    if (pending) {
      pending = begin_delete(call.r, call.p, stack, &call);
      if (pending) continue;
    }
    if (stack.empty()) return;
    pending = resume_delete(stack.back(), &call);
    if (!pending) stack.pop_back();
  }
}

void unlink_after(LineRec* r, LineNo pos) {
  TextSlot* s = current_slot;
  LineRec* f = r->next;
  region_after_remove(s, pos, f);
  r->next = f->next;
  if (f->next) f->next->prev = r;
  else s->last = r;
  s->line_count--;
  if (s->cursor_line > pos) s->cursor_line--;
  if (s->top_line > pos) s->top_line--;
  retire_line_rec(f, r, r->next);
}

void unlink_chain_after(LineRec* r, LineNo pos, LineRec* last) {
  for (;;) {
    const bool at_last = r->next == last;
    unlink_after(r, pos);
    if (at_last) return;
  }
}

void link_chain_after(LineRec* r, LineRec* first, LineRec* last, LineNo count) {
  TextSlot* s = current_slot;
  const LineNo pos = r->next ? record_position(r) + 1 : s->line_count + 1;
  for (LineNo k = 0; k < count; ++k) region_after_insert(s, pos + k);
  first->prev = r;
  last->next = r->next;
  if (r->next) r->next->prev = last;
  else s->last = last;
  r->next = first;
  s->line_count += count;
  if (s->cursor_line >= pos) s->cursor_line += count;
  if (s->top_line >= pos) s->top_line += count;
  history_linked(first, last);
}

void splice_after(LineRec* r, LineRec* n) {
  n->prev = r;
  n->next = r->next;
  if (r->next) r->next->prev = n;
  else current_slot->last = n;
  r->next = n;
  history_linked(n, n);
}

void unsplice_after(LineRec* r) {
  LineRec* f = r->next;
  r->next = f->next;
  if (f->next) f->next->prev = r;
  else current_slot->last = r;
  retire_line_rec(f, r, r->next);
}

void make_last(LineRec* r) {
  history_change(r);
  r->next = nullptr;
  r->continued = 0;
  r->padded = 0;
  current_slot->last = r;
}

void put_row(LineRec* r, const Row& row) {
  if (row_is(r, row)) return;
  history_change(r);
  store_row(r, row);
}

void link_row_after_at(LineRec* r, LineRec* n, const Row& row, LineNo pos) {
  store_row(n, row);
  link_after_at(r, n, pos);
}

void put_record(LineRec* r, const LineRec* from) {
  history_change(r);
  std::memcpy(r->text, from->text, ROW_WIDTH);
  r->length = from->length;
  r->continued = from->continued;
  r->padded = from->padded;
}

void put_double(LineRec* r, int c, unsigned char lead, unsigned char second) {
  history_change(r);
  r->text[c - 1] = lead;
  r->text[c] = second;
  if (r->length < c + 1) r->length = static_cast<int16_t>(c + 1);
}

void pad_record(LineRec* r) {
  history_change(r);
  r->text[ROW_WIDTH - 1] = SPACE;
  r->length = ROW_WIDTH - 1;
  r->continued = 1;
  r->padded = 1;
}

namespace {

// How the line whose last record is r gets its line break: a CR, after a
// blank when the line ends in a lone lead byte; a record of its own takes
// what r has no room for. False when it has one.
struct LineEnding {
  int length;  // r's bytes, a padded record's filler not counted
  bool lone;
  bool own_record;
};

bool plan_line_end(const LineRec* r, LineEnding* e) {
  if (ends_with_cr(r)) return false;
  e->length = r->padded ? ROW_WIDTH - 1 : r->length;
  e->lone = e->length > 0 && sjis_lead_at(r->text, e->length - 1);
  e->own_record = e->length + (e->lone ? 2 : 1) > ROW_WIDTH;
  return true;
}

// Writes the ending into r and, when it needs one, the empty record n.
void write_line_end(LineRec* r, LineRec* n, const LineEnding& e) {
  unsigned char bytes[3];
  int count = 0;
  int j = e.length;
  r->padded = 0;
  if (e.lone && j == ROW_WIDTH) {
    // No character begins in column 80: the lead byte goes on to n.
    bytes[count++] = r->text[--j];
    r->text[j] = SPACE;
    r->padded = 1;
  }
  if (e.lone) bytes[count++] = SPACE;
  bytes[count++] = CR;
  int k = 0;
  if (!r->padded)
    while (k < count && j < ROW_WIDTH) r->text[j++] = bytes[k++];
  r->length = static_cast<int16_t>(j);
  r->continued = n ? 1 : 0;
  if (!n) return;
  int i = 0;
  while (k < count) n->text[i++] = bytes[k++];
  n->length = static_cast<int16_t>(i);
}

}  // namespace

int end_last_line() {
  TextSlot* s = current_slot;
  LineRec* r = s->last;
  LineEnding e;
  if (!plan_line_end(r, &e)) return 0;
  LineRec* n = nullptr;
  if (e.own_record) {
    n = take_record();
    if (!n) {
      error_code = ERR_MEMORY;
      return 1;
    }
  }
  history_change(r);
  write_line_end(r, n, e);
  if (n) link_after_at(r, n, s->line_count + 1);
  return 0;
}

int end_chain_line(LineRec** last, LineNo* count) {
  LineRec* r = *last;
  if (r->length == 0 && !(r->prev && r->prev->continued)) {
    // An empty record after a line break, or alone, holds nothing.
    *last = r->prev;
    if (r->prev) r->prev->next = nullptr;
    free_line_rec(r);
    --*count;
    return *count > 0 ? end_chain_line(last, count) : 0;
  }
  LineEnding e;
  if (!plan_line_end(r, &e)) return 0;
  LineRec* n = nullptr;
  if (e.own_record) {
    n = new_line_rec();
    if (!n) {
      error_code = ERR_MEMORY;
      return 1;
    }
  }
  write_line_end(r, n, e);
  if (!n) return 0;
  r->next = n;
  n->prev = r;
  n->next = nullptr;
  *last = n;
  ++*count;
  return 0;
}
