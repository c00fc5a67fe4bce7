#include "text/regions.h"

#include <cstring>

#include "text/cursor.h"
#include "text/editing.h"
#include "text/history.h"
#include "text/typing.h"

bool text_is_blank(const TextSlot* s) { return s->line_count == 1 && s->current->length == 0; }

void mark_region_start() {
  TextSlot* s = current_slot;
  if (s->region_start_line == 0) {
    s->region_start_line = s->region_end_line = s->cursor_line;
    s->region_start = s->region_end = s->current;
  } else if (s->cursor_line > s->region_end_line) {
    clear_region(s);
  } else {
    s->region_start_line = s->cursor_line;
    s->region_start = s->current;
  }
}

void mark_region_end() {
  TextSlot* s = current_slot;
  if (s->region_start_line == 0) {
    s->region_start_line = s->region_end_line = s->cursor_line;
    s->region_start = s->region_end = s->current;
  } else if (s->cursor_line < s->region_start_line) {
    clear_region(s);
  } else {
    s->region_end_line = s->cursor_line;
    s->region_end = s->current;
  }
}

LineNo region_size() {
  const TextSlot* s = current_slot;
  return s->region_start_line == 0 ? 0 : s->region_end_line - s->region_start_line + 1;
}

void copy_line_rec(const LineRec* from, LineRec* to) {
  std::memcpy(to->text, from->text, ROW_WIDTH);
  to->length = from->length;
  to->continued = from->continued;
  to->padded = from->padded;
}

int copy_region() {
  TextSlot* s = current_slot;
  LineNo n = region_size();
  if (n == 0) return 0;
  LineRec* first = nullptr;
  LineRec* last = nullptr;
  const LineRec* from = s->region_start;
  for (LineNo k = 0; k < n; ++k, from = from->next) {
    LineRec* r = new_line_rec();
    if (!r) {
      free_line_chain(first);
      error_code = ERR_MEMORY;
      return 1;
    }
    copy_line_rec(from, r);
    r->prev = last;
    if (last) last->next = r;
    else first = r;
    last = r;
  }
  return insert_before_cursor(first, last, n);
}

int insert_before_cursor(LineRec* first, LineRec* last, LineNo count) {
  // The block's last line ends with a line break, so that it never runs on
  // into the line it goes in front of.
  if (end_chain_line(&last, &count) != 0) {
    free_line_chain(first);
    return 1;
  }
  if (count == 0) return 0;
  TextSlot* s = current_slot;
  // In front of the first row of the cursor's line, never between two rows
  // of one line.
  LineRec* at = s->current;
  LineNo line = s->cursor_line;
  while (at->prev && at->prev->continued) {
    at = at->prev;
    --line;
  }
  first->prev = at->prev;
  if (at->prev) at->prev->next = first;
  else s->first = first;
  last->next = at;
  at->prev = last;
  history_linked(first, last);
  s->current = first;
  s->cursor_line = line;
  if (s->top_line >= line) {
    s->top_line = line;
    s->top_record = first;
  }
  s->line_count += count;
  if (s->region_start_line != 0) {
    if (line <= s->region_start_line) {
      s->region_start_line += count;
      s->region_end_line += count;
    } else if (line <= s->region_end_line) {
      s->region_end_line += count;
    }
  }
  fit_column();
  s->modified = 1;
  return 0;
}

void delete_region() {
  TextSlot* s = current_slot;
  if (s->region_start_line == 0) return;
  const LineNo start = s->region_start_line;
  const LineNo end = s->region_end_line;
  const LineNo n = end - start + 1;
  const LineNo line = s->cursor_line;
  LineRec* before = s->region_start->prev;
  LineRec* after = s->region_end->next;
  s->modified = 1;
  // One of the region's records stays, emptied, in the cases that need an
  // empty record, so that a delete never fails for want of memory: a text
  // left empty, or one that keeps an empty last record (after a final line
  // break, or a full row), as CTRL-Y leaves it. Else the whole region
  // leaves the text at once.
  LineRec* spare = s->region_start;
  const bool keep_spare = n == s->line_count || (start != 1 && end == s->line_count && keeps_end_record(before));
  if (keep_spare) {
    // The region ends the text: the spare becomes its last record.
    if (n > 1) {
      LineRec* gone = spare->next;
      spare->next = nullptr;
      retire_chain(gone, s->region_end, spare, nullptr);
    }
    blank_record(spare);
  } else {
    if (before) before->next = after;
    if (after) after->prev = before;
    retire_chain(spare, s->region_end, before, after);
  }

  if (n == s->line_count) {
    s->first = s->last = s->top_record = s->current = spare;
    s->line_count = 1;
    s->cursor_line = 1;
    s->top_line = 1;
  } else if (start == 1) {
    s->first = after;
    s->line_count -= n;
    if (line > end) {
      s->cursor_line -= n;
    } else {
      s->cursor_line = 1;
      s->current = after;
    }
    if (s->top_line > end) {
      s->top_line -= n;
    } else {
      s->top_line = 1;
      s->top_record = after;
    }
  } else if (end == s->line_count) {
    s->line_count -= n;
    if (keep_spare) {
      s->last = spare;
      s->line_count++;
    } else {
      make_last(before);
    }
    if (line >= start) {
      s->cursor_line = s->line_count;
      s->current = s->last;
    }
    if (s->top_line >= start) {
      // The last record on the window's bottom row.
      s->top_line = s->line_count;
      s->top_record = s->last;
      for (int k = 0; k < window_height - 2 && s->top_line > 1; ++k) {
        s->top_line--;
        s->top_record = s->top_record->prev;
      }
    }
  } else {
    s->line_count -= n;
    if (line > end) {
      s->cursor_line -= n;
    } else if (line >= start) {
      s->cursor_line = start;
      s->current = after;
    }
    if (s->top_line > end) {
      s->top_line -= n;
    } else if (s->top_line >= start) {
      s->top_line = start;
      s->top_record = after;
    }
  }
  clear_region(s);
  s->cursor_column = 1;
}
