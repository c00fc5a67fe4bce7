#include "files/loaded_text.h"

#include "text/editing.h"
#include "text/regions.h"

namespace {

constexpr unsigned char CR = 0x0D;

// The chain is the text's now, or freed.
void forget_loaded_chain() {
  loaded_first = loaded_last = nullptr;
  loaded_count = 0;
}

}  // namespace

void release_loaded_chain() {
  free_line_chain(loaded_first);
  forget_loaded_chain();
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

int append_loaded() {
  // The line break goes where the loader would have put it.
  if (end_last_line() != 0) {
    release_loaded_chain();
    return 1;
  }
  link_chain_after(current_slot->last, loaded_first, loaded_last, loaded_count);
  forget_loaded_chain();
  return 0;
}

int insert_loaded() {
  const int rc = insert_before_cursor(loaded_first, loaded_last, loaded_count);
  forget_loaded_chain();
  return rc;
}
