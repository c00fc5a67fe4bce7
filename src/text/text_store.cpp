/*
 * Holds the two text slots, divides the screen's rows between them and maintains their chains of
 * line records. The records of both slots come from one shared pool, and a slot reaches its chain
 * through first. Freeing or moving one slot's text takes its undo history and kept copy along. The
 * region calls only adjust line numbers and end records; relinking the chain is left to the
 * caller.
 */
#include "text/text_store.h"

#include <algorithm>
#include <cstring>

#include "system/far_heap.h"
#include "system/rescue_copies.h"
#include "system/video.h"
#include "text/history.h"

TextSlot slots[SLOT_COUNT];
int16_t text_count = 0;
int16_t current_text = 0;
TextSlot* current_slot = &slots[0];
int16_t split_display = 0;
int16_t window_height = SCREEN_ROWS - 1;

namespace {

bool both_shown() { return split_display && text_count == 2; }

}  // namespace

// With 26 screen rows, 25 are shared: take_window_height gives text 0 as the current one 12, and
// the other gets 26 - 1 - 12 = 13. With text 1 current the split is the same.
int window_rows(int i) {
  if (!both_shown() || i == current_text) return window_height;
  return std::max(0, screen_rows() - 1 - window_height);
}

int window_first_row(int i) { return split_display && i == 1 ? window_rows(0) : 0; }

void take_window_height() {
  const int rows = screen_rows() - 1;
  int height = rows;
  if (both_shown()) height = current_text == 0 ? rows / 2 : rows - rows / 2;
  window_height = static_cast<int16_t>(height);
}
int16_t error_code = 0;
char hold_file[PATH_CAPACITY];

namespace {

// The line records of both texts: one host allocation per many records.
FarPool line_pool = far_pool(sizeof(LineRec));

}  // namespace

LineRec* new_line_rec() {
  if (far_heap_free() < LINE_REC_RESERVE) return nullptr;
  auto* rec = static_cast<LineRec*>(far_pool_alloc(&line_pool));
  if (!rec) return nullptr;
  std::memset(rec->text, ' ', ROW_WIDTH);
  rec->length = 0;
  rec->continued = 0;
  rec->padded = 0;
  rec->prev = nullptr;
  rec->next = nullptr;
  return rec;
}

void free_line_rec(LineRec* rec) { far_pool_free(&line_pool, rec); }

void uncount_line_rec() { far_pool_uncount(&line_pool); }
bool recount_line_rec() { return far_pool_recount(&line_pool); }
void free_uncounted_line_rec(LineRec* rec) { far_pool_free_uncounted(&line_pool, rec); }

void expect_line_recs(std::size_t count) { far_pool_expect(&line_pool, count); }

// Forgets the chain without freeing a record: after move_slot the records belong to the other
// slot.
void clear_slot(int slot) {
  history_clear(slot);
  slots[slot].first = nullptr;
}

void free_slot_lines(int slot) {
  history_clear(slot);
  // The text goes: the copy kept of it is not needed any more.
  rescue_copy_discard(slot);
  LineRec* rec = slots[slot].first;
  slots[slot].first = nullptr;
  free_line_chain(rec);
}

void free_all_line_records() {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    // The histories go while the pool still stands, since they may keep records taken from it.
    history_clear(slot);
    slots[slot].first = nullptr;
  }
  far_pool_release(&line_pool);
}

void free_line_chain(LineRec* rec) {
  while (rec) {
    LineRec* next = rec->next;
    free_line_rec(rec);
    rec = next;
  }
}

void move_slot(int from, int to) {
  TextSlot& src = slots[from];
  TextSlot& dst = slots[to];
  // The copied base_name would still point into the source's path, so its offset is carried over:
  // 8 for A:\WORK\A.TXT.
  long offset = src.base_name ? src.base_name - src.path : 0;
  std::memcpy(&dst, &src, sizeof(TextSlot));
  dst.base_name = dst.path + offset;
  history_move(from, to);
  rescue_copy_move(from, to);
  clear_slot(from);
}

void clear_region(TextSlot* s) {
  s->region_start_line = 0;
  s->region_end_line = 0;
  s->region_start = nullptr;
  s->region_end = nullptr;
}

// For a region 5 to 8, an insertion at 5 gives 6 to 9, one at 8 gives 5 to 9, and one at 9 changes
// nothing.
void region_after_insert(TextSlot* s, LineNo p) {
  if (s->region_start_line == 0) return;
  if (p <= s->region_start_line) {
    s->region_start_line++;
    s->region_end_line++;
  } else if (p <= s->region_end_line) {
    s->region_end_line++;
  }
}

// For a region 5 to 8, removing 3 gives 4 to 7. Removing 5 or 8 gives 5 to 7, with the removed
// record's neighbour inside the region as the new end record.
void region_after_remove(TextSlot* s, LineNo p, LineRec* removed) {
  if (s->region_start_line == 0) return;
  if (p < s->region_start_line) {
    s->region_start_line--;
    s->region_end_line--;
  } else if (p == s->region_start_line && p < s->region_end_line) {
    s->region_end_line--;
    s->region_start = removed->next;
  } else if (p > s->region_start_line && p < s->region_end_line) {
    s->region_end_line--;
  } else if (p == s->region_end_line) {
    if (s->line_count == 1 || s->region_start_line == s->region_end_line) {
      clear_region(s);
    } else {
      s->region_end_line--;
      s->region_end = removed->prev;
    }
  }
}

void start_text(TextSlot* s, LineRec* first, LineRec* last, LineNo count, int16_t tab_width, int16_t insert_mode,
                int16_t indent_mode, int16_t free_mode) {
  s->first = first;
  s->last = last;
  s->line_count = count;
  s->cursor_column = 1;
  s->cursor_line = 1;
  s->left_column = 1;
  s->top_line = 1;
  s->top_record = first;
  s->current = first;
  clear_region(s);
  s->insert_mode = insert_mode;
  s->indent_mode = indent_mode;
  s->free_mode = free_mode;
  s->tab_width = tab_width;
  // No file is tied to the text yet; a loader has to set the stamp after this call.
  file_stamp_none(&s->file);
  s->modified = 0;
}
