#include "frame/rescue.h"

#include <string>

#include "files/writer.h"
#include "frame/kept_copies.h"
#include "screen/popup.h"
#include "system/critical.h"
#include "system/hold_file.h"
#include "system/rescue_copies.h"
#include "system/rescue_file.h"
#include "text/text_store.h"

namespace {

// Writes the text of slot `slot` to its copy (the one kept while editing,
// or a new one); true when it is complete on the disk, with the copy's
// host name in `name`. Where the text's own directory takes no copy, or
// not the whole of it (a full disk), the copy goes to the temporary
// directory.
bool write_copy(int slot, char* name) {
  const TextSlot& s = slots[slot];
  std::string bytes;
  records_bytes(s.first, s.line_count, s.tab_width, s.form, bytes);
  return rescue_copy_write_now(slot, s.path, std::move(bytes), name, RESCUE_NAME_CAPACITY) == 0;
}

}  // namespace

void rescue_modified_texts() {
  // There may be no one at the terminal to answer a critical error.
  set_critical_handler(nullptr);
  finish_copies();
  static char names[SLOT_COUNT][RESCUE_NAME_CAPACITY];
  bool kept[SLOT_COUNT] = {};
  bool modified[SLOT_COUNT] = {};
  for (int i = 0; i < text_count && i < SLOT_COUNT; ++i) {
    const TextSlot& s = slots[i];
    if (!s.modified || !s.first) continue;
    modified[i] = true;
    kept[i] = write_copy(i, names[i]);
  }
  // The copies first: giving the terminal back may block on a terminal that
  // takes no output.
  if (popup_stack.base_view) screen_restore();
  for (int i = 0; i < SLOT_COUNT; ++i)
    if (modified[i]) rescue_file_report(slots[i].path, kept[i] ? names[i] : nullptr);
  if (hold_file[0]) hold_file_delete(hold_file);
}
