#include "files/loaded_text.h"

#include "text/history.h"

namespace {

constexpr unsigned char CR = 0x0D;

}  // namespace

void release_loaded_chain() {
  free_line_chain(loaded_first);
  loaded_first = loaded_last = nullptr;
  loaded_count = 0;
}

int end_loaded_chain() {
  LineRec* last = loaded_last;
  if (!last || last->length == 0 || last->text[last->length - 1] != CR) return 0;
  LineRec* empty = new_line_rec();
  if (!empty) {
    release_loaded_chain();
    error_code = ERR_MEMORY;
    return 1;
  }
  empty->prev = last;
  last->next = empty;
  loaded_last = empty;
  loaded_count++;
  return 0;
}

int append_loaded(TextSlot* s) {
  LineRec* end = s->last;
  // The line break goes where the loader would have put it: after the
  // last byte, or, after a full record, into a record of its own.
  if (end->length == ROW_WIDTH) {
    LineRec* cr = new_line_rec();
    if (!cr) {
      release_loaded_chain();
      error_code = ERR_MEMORY;
      return 1;
    }
    history_change(end);
    end->continued = 1;
    end->next = cr;
    cr->prev = end;
    s->line_count++;
    history_linked(cr, cr);
    end = cr;
  }
  history_change(end);
  end->text[end->length++] = CR;
  end->next = loaded_first;
  loaded_first->prev = end;
  history_linked(loaded_first, loaded_last);
  s->last = loaded_last;
  s->line_count += loaded_count;
  loaded_first = loaded_last = nullptr;
  loaded_count = 0;
  return 0;
}
