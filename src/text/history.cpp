#include "text/history.h"

#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>


bool history_enabled = true;

namespace {

// What the slot holds apart from its records; put back whole by an undo.
struct SlotState {
  int16_t cursor_column;
  LineNo cursor_line;
  LineNo top_line;
  LineRec* top_record;
  LineRec* current;
  LineRec* first;
  LineRec* last;
  LineNo line_count;
  LineNo region_start_line;
  LineNo region_end_line;
  LineRec* region_start;
  LineRec* region_end;
  int16_t tab_width;
};

struct Contents {
  unsigned char text[ROW_WIDTH];
  int16_t length, continued, padded;
};

enum EntryKind : unsigned char { CHANGED, LINKED, UNLINKED, REWRITTEN, TAKEN, GIVEN };

// CHANGED: a's contents were `contents` (after an undo: the ones to redo).
// LINKED / UNLINKED: the chain a..b went in / out between prev and next.
// REWRITTEN: a's contents and links were `contents`, prev and next.
// TAKEN / GIVEN: a came into / left the text, its neighbours' links
// rewritten on their own.
struct Entry {
  EntryKind kind;
  LineRec* a;
  LineRec* b;
  LineRec* prev;
  LineRec* next;
  Contents contents;
};

struct Step {
  int kind = STEP_COMMAND;
  uint64_t id = 0;
  SlotState before{};
  SlotState after{};
  std::vector<Entry> entries;
  std::size_t bytes = 0;
  bool same_file = false;  // changes nothing a save would write
};

struct History {
  std::deque<Step> done;
  std::vector<Step> undone;  // the next redo at the back
  uint64_t base_state = 0;   // the state with every step in `done` undone
  uint64_t saved_state = 0;  // the state the file holds
  bool merge = false;        // the last done step is typing that may go on
  std::unordered_set<const LineRec*> touched;  // changed in the open (or mergeable) step
  std::unordered_set<const LineRec*> rewritten;  // rewritten in the open step
  bool nonempty() const { return !done.empty() || !undone.empty(); }
  uint64_t state() const { return done.empty() ? base_state : done.back().id; }
};

History histories[SLOT_COUNT];
std::size_t limit = DEFAULT_HISTORY_LIMIT;
std::size_t total_bytes = 0;
uint64_t next_id = 1;

int depth = 0;
int open_slot = -1;  // the slot whose step is open, or -1
Step open_step;
bool replaying = false;

constexpr std::size_t ENTRY_COST = sizeof(Entry);
constexpr std::size_t STEP_COST = sizeof(Step);
constexpr std::size_t RECORD_COST = sizeof(LineRec);

int current_index() { return static_cast<int>(current_slot - slots); }

SlotState slot_state(const TextSlot& s) {
  return SlotState{s.cursor_column, s.cursor_line, s.top_line, s.top_record, s.current, s.first, s.last, s.line_count,
                   s.region_start_line, s.region_end_line, s.region_start, s.region_end, s.tab_width};
}

bool same_cursor(const SlotState& a, const SlotState& b) {
  return a.cursor_column == b.cursor_column && a.cursor_line == b.cursor_line && a.current == b.current;
}

void put_slot_state(TextSlot& s, const SlotState& v) {
  s.cursor_column = v.cursor_column;
  s.cursor_line = v.cursor_line;
  s.top_line = v.top_line;
  s.top_record = v.top_record;
  s.current = v.current;
  s.first = v.first;
  s.last = v.last;
  s.line_count = v.line_count;
  s.region_start_line = v.region_start_line;
  s.region_end_line = v.region_end_line;
  s.region_start = v.region_start;
  s.region_end = v.region_end;
  s.tab_width = v.tab_width;
  // The window may have become smaller since: the cursor stays on it.
  if (s.cursor_line < s.top_line || s.cursor_line > s.top_line + window_height - 2) {
    s.top_line = s.cursor_line;
    s.top_record = s.current;
  }
}

void save_contents(Contents& c, const LineRec* r) {
  std::memcpy(c.text, r->text, ROW_WIDTH);
  c.length = r->length;
  c.continued = r->continued;
  c.padded = r->padded;
}

void swap_links(Entry& e) {
  std::swap(e.a->prev, e.prev);
  std::swap(e.a->next, e.next);
}

void swap_contents(Contents& c, LineRec* r) {
  Contents now;
  save_contents(now, r);
  std::memcpy(r->text, c.text, ROW_WIDTH);
  r->length = c.length;
  r->continued = c.continued;
  r->padded = c.padded;
  c = now;
}

// The chains a step keeps out of the text: in a done step those it
// unlinked, in an undone step those it linked. Each record once.
template <typename F>
void for_each_kept(const Step& st, bool is_done, F f) {
  std::unordered_set<LineRec*> seen;
  for (const Entry& e : st.entries) {
    if (e.kind == (is_done ? GIVEN : TAKEN)) {
      if (seen.insert(e.a).second) f(e.a);
      continue;
    }
    if (e.kind != (is_done ? UNLINKED : LINKED)) continue;
    for (LineRec* r = e.a;; r = r->next) {
      if (seen.insert(r).second) f(r);
      if (r == e.b) break;
    }
  }
}

void drop_step(Step& st, bool is_done) {
  // A chain's links are read before any of its records goes.
  std::vector<LineRec*> kept;
  for_each_kept(st, is_done, [&](LineRec* r) { kept.push_back(r); });
  for (LineRec* r : kept) free_uncounted_line_rec(r);
  total_bytes -= st.bytes;
  st.entries.clear();
  st.entries.shrink_to_fit();
}

void drop_redo(History& h) {
  while (!h.undone.empty()) {
    drop_step(h.undone.back(), false);
    h.undone.pop_back();
  }
}

void drop_oldest(History& h) {
  h.base_state = h.done.front().id;
  drop_step(h.done.front(), true);
  h.done.pop_front();
  if (h.done.empty()) {
    h.merge = false;
    h.touched.clear();
    h.rewritten.clear();
  }
}

void clear_history(int slot) {
  History& h = histories[slot];
  drop_redo(h);
  while (!h.done.empty()) drop_oldest(h);
  h.touched.clear();
  h.rewritten.clear();
  h.merge = false;
  // Whether the text is as saved is no longer known here: from now on the
  // modified flag alone tells.
  h.base_state = next_id++;
  h.saved_state = slots[slot].modified ? next_id++ : h.base_state;
}

// Keeps within the limit, the oldest steps of the other text going first.
void keep_limit(int slot) {
  for (int k = 1; k <= SLOT_COUNT && total_bytes > limit; ++k) {
    History& h = histories[(slot + k) % SLOT_COUNT];
    drop_redo(h);
    while (total_bytes > limit && !h.done.empty()) drop_oldest(h);
  }
}

// The hooks record only into the open step of the current text.
bool recording() {
  if (replaying) return false;
  int slot = current_index();
  if (open_slot == slot) return true;
  if (histories[slot].nonempty()) clear_history(slot);
  return false;
}

void add_entry(const Entry& e) {
  open_step.entries.push_back(e);
  open_step.bytes += ENTRY_COST;
  total_bytes += ENTRY_COST;
  if (total_bytes > limit) {
    keep_limit(open_slot);
    if (total_bytes > limit) {
      // The step alone is larger than the limit: it cannot be undone, and
      // neither can anything before it.
      int slot = open_slot;
      drop_step(open_step, true);
      open_step = Step{};
      open_slot = -1;
      clear_history(slot);
    }
  }
}

void close_step() {
  int slot = open_slot;
  open_slot = -1;
  History& h = histories[slot];
  TextSlot& s = slots[slot];
  open_step.after = slot_state(s);
  if (open_step.entries.empty() && open_step.before.tab_width == open_step.after.tab_width) {
    h.touched.clear();
    h.rewritten.clear();
    h.merge = false;
    open_step = Step{};
    return;
  }
  drop_redo(h);
  // A step that leaves the saved bytes alone (a new tab width) keeps the
  // state it started from, so that the modified flag stays as it was.
  open_step.id = open_step.same_file ? h.state() : next_id++;
  open_step.bytes += STEP_COST;
  total_bytes += STEP_COST;
  if (!open_step.same_file) s.modified = 1;
  h.merge = open_step.kind == STEP_TYPING;
  if (!h.merge) h.touched.clear();
  h.rewritten.clear();
  h.done.push_back(std::move(open_step));
  open_step = Step{};
  keep_limit(slot);
}

void open(int slot, int kind) {
  History& h = histories[slot];
  TextSlot& s = slots[slot];
  // An unmodified text is as its file: this is the state to come back to,
  // and typing on must not merge into the step that led to it.
  if (!s.modified) {
    h.saved_state = h.state();
    h.merge = false;
  }
  SlotState now = slot_state(s);
  if (kind == STEP_TYPING && h.merge && !h.done.empty() && h.undone.empty() && same_cursor(h.done.back().after, now)) {
    open_step = std::move(h.done.back());
    h.done.pop_back();
    total_bytes -= STEP_COST;
    open_step.bytes -= STEP_COST;
  } else {
    h.touched.clear();
    h.rewritten.clear();
    open_step = Step{};
    open_step.kind = kind;
    open_step.before = now;
  }
  h.merge = false;
  open_slot = slot;
}

// Counts back into the far heap the records an undo or redo puts back, all
// or none.
bool recount_all(const std::vector<LineRec*>& back) {
  for (std::size_t i = 0; i < back.size(); ++i) {
    if (!recount_line_rec()) {
      for (std::size_t k = 0; k < i; ++k) uncount_line_rec();
      return false;
    }
  }
  return true;
}

void unlink_chain(const Entry& e) {
  if (e.prev) e.prev->next = e.next;
  if (e.next) e.next->prev = e.prev;
}

void link_chain(const Entry& e) {
  e.a->prev = e.prev;
  e.b->next = e.next;
  if (e.prev) e.prev->next = e.a;
  if (e.next) e.next->prev = e.b;
}

void uncount_chain(const Entry& e) {
  for (LineRec* r = e.a;; r = r->next) {
    uncount_line_rec();
    if (r == e.b) break;
  }
}

// Before a key of its own (F7, SHIFT+F7) works on the history, the empty
// step opened for that key goes.
void end_open_step(int slot) {
  if (open_slot == slot) close_step();
}

// Moves the cost of the records a replay took out of or put back into the
// text to or from the step that keeps them.
void recost(Step& st, std::size_t put_back, std::size_t taken_out) {
  total_bytes -= st.bytes;
  st.bytes = st.bytes - put_back * RECORD_COST + taken_out * RECORD_COST;
  total_bytes += st.bytes;
}

std::size_t kept_count(const Step& st, bool is_done) {
  std::size_t n = 0;
  for_each_kept(st, is_done, [&](LineRec*) { ++n; });
  return n;
}

void after_replay(int slot) {
  History& h = histories[slot];
  h.merge = false;
  h.touched.clear();
  h.rewritten.clear();
  slots[slot].modified = h.state() != h.saved_state;
}

}  // namespace

void set_history_limit(std::size_t bytes) {
  limit = bytes;
  for (int i = 0; i < SLOT_COUNT; ++i) keep_limit(i);
}

void history_begin(int slot, int kind) {
  if (depth++ > 0) return;
  if (!history_enabled || slot < 0 || slot >= SLOT_COUNT || !slots[slot].first) return;
  open(slot, kind);
}

void history_end() {
  if (depth == 0 || --depth > 0) return;
  if (open_slot >= 0) close_step();
}

void history_split() {
  if (open_slot < 0) return;
  int slot = open_slot;
  int kind = open_step.kind;
  close_step();
  open(slot, kind);
}

namespace {

// Plays the newest step of those done backwards (undo) or of those undone
// forwards (redo), and moves it to the other side. Each entry is undone by
// its mirror: a record the step took is given back on undo and taken again
// on redo, a chain it linked is unlinked on undo and linked again on redo.
int replay(int slot, bool undo) {
  end_open_step(slot);
  History& h = histories[slot];
  if (undo ? h.done.empty() : h.undone.empty()) return 1;
  Step& st = undo ? h.done.back() : h.undone.back();
  std::vector<LineRec*> back;
  for_each_kept(st, undo, [&](LineRec* r) { back.push_back(r); });
  if (!recount_all(back)) {
    error_code = ERR_MEMORY;
    return 2;
  }
  const EntryKind given_back = undo ? TAKEN : GIVEN;  // leaves the text again
  const EntryKind taken_again = undo ? GIVEN : TAKEN;  // counted again above
  replaying = true;
  const std::size_t count = st.entries.size();
  for (std::size_t k = 0; k < count; ++k) {
    Entry& e = st.entries[undo ? count - 1 - k : k];
    if (e.kind == CHANGED) swap_contents(e.contents, e.a);
    else if (e.kind == REWRITTEN) {
      swap_contents(e.contents, e.a);
      swap_links(e);
    } else if (e.kind == given_back) uncount_line_rec();
    else if (e.kind == taken_again) continue;
    else if ((e.kind == LINKED) == undo) {
      unlink_chain(e);
      uncount_chain(e);
    } else link_chain(e);
  }
  replaying = false;
  recost(st, back.size(), kept_count(st, !undo));
  put_slot_state(slots[slot], undo ? st.before : st.after);
  if (undo) {
    h.undone.push_back(std::move(st));
    h.done.pop_back();
  } else {
    h.done.push_back(std::move(st));
    h.undone.pop_back();
  }
  after_replay(slot);
  return 0;
}

}  // namespace

int history_undo(int slot) { return replay(slot, true); }

int history_redo(int slot) { return replay(slot, false); }

void history_clear(int slot) {
  if (open_slot == slot) {
    drop_step(open_step, true);
    open_step = Step{};
    open_slot = -1;
  }
  clear_history(slot);
}

void history_move(int from, int to) {
  if (from == to) return;
  history_clear(to);
  std::swap(histories[from], histories[to]);
  if (open_slot == from) open_slot = to;
}

long history_undo_steps(int slot) { return static_cast<long>(histories[slot].done.size()); }
long history_redo_steps(int slot) { return static_cast<long>(histories[slot].undone.size()); }
std::size_t history_bytes() { return total_bytes; }

namespace {

// At the program's end the kept records go back to the host.
struct HistoryRelease {
  ~HistoryRelease() {
    for (int i = 0; i < SLOT_COUNT; ++i) history_clear(i);
  }
} history_release;

}  // namespace

void history_change(LineRec* r) {
  if (!recording()) return;
  if (!histories[open_slot].touched.insert(r).second) return;
  Entry e{CHANGED, r, r, nullptr, nullptr, {}};
  save_contents(e.contents, r);
  add_entry(e);
}

void history_linked(LineRec* a, LineRec* b) {
  if (!recording()) return;
  add_entry(Entry{LINKED, a, b, a->prev, b->next, {}});
}

void retire_line_rec(LineRec* r, LineRec* prev, LineRec* next) { retire_chain(r, r, prev, next); }

void retire_chain(LineRec* a, LineRec* b, LineRec* prev, LineRec* next) {
  if (!recording()) {
    for (LineRec* r = a;;) {
      LineRec* after = r->next;
      bool last = r == b;
      free_line_rec(r);
      if (last) break;
      r = after;
    }
    return;
  }
  // The chain keeps its own links while it is out of the text.
  a->prev = prev;
  b->next = next;
  std::size_t n = 0;
  for (LineRec* r = a;; r = r->next) {
    uncount_line_rec();
    ++n;
    if (r == b) break;
  }
  open_step.bytes += n * RECORD_COST;
  total_bytes += n * RECORD_COST;
  // Over the limit, the entry and the chain with it may go at once.
  add_entry(Entry{UNLINKED, a, b, prev, next, {}});
}

void history_rewrite(LineRec* r) {
  if (!recording()) return;
  if (!histories[open_slot].rewritten.insert(r).second) return;
  Entry e{REWRITTEN, r, r, r->prev, r->next, {}};
  save_contents(e.contents, r);
  add_entry(e);
}

void history_taken(LineRec* r) {
  if (!recording()) return;
  add_entry(Entry{TAKEN, r, r, nullptr, nullptr, {}});
}

void history_given(LineRec* r) {
  if (!recording()) {
    free_line_rec(r);
    return;
  }
  uncount_line_rec();
  open_step.bytes += RECORD_COST;
  total_bytes += RECORD_COST;
  add_entry(Entry{GIVEN, r, r, nullptr, nullptr, {}});
}

void history_same_file() {
  if (open_slot == current_index()) open_step.same_file = true;
}

void mark_texts_modified(int on_file) {
  for (int i = 0; i < SLOT_COUNT; ++i) {
    if (!(on_file & (1 << i))) continue;
    slots[i].modified = 1;
    // Its file holds none of the states the history knows any more, so no
    // undo or redo may take the mark away.
    histories[i].saved_state = next_id++;
  }
}
