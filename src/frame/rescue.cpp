#include "frame/rescue.h"

#include "files/writer.h"
#include "screen/popup.h"
#include "system/critical.h"
#include "system/dos_files.h"
#include "system/hold_file.h"
#include "system/rescue_file.h"
#include "system/text_stream.h"
#include "text/text_store.h"

namespace {

// Writes the text of `s` to a new copy; true when it is complete on the
// disk, with the copy's host name in `name`. A copy that could not be
// written whole is removed and tried once more in the temporary directory
// (a full disk beside the file).
bool write_copy(const TextSlot& s, char* name) {
  const int places[] = {RESCUE_BESIDE_FILE, RESCUE_IN_TEMP_DIR};
  for (int place : places) {
    TextStream* out = rescue_file_create(s.path, place, name, RESCUE_NAME_CAPACITY);
    if (!out) continue;
    critical_error_flag = 0;
    int r = write_records(out, s.first, s.line_count, s.tab_width);
    if (r == 0 && stream_close(out) == 0) return true;
    rescue_file_remove(name);
  }
  critical_error_flag = 0;
  return false;
}

}  // namespace

void rescue_modified_texts() {
  // There may be no one at the terminal to answer a critical error.
  set_critical_handler(nullptr);
  static char names[SLOT_COUNT][RESCUE_NAME_CAPACITY];
  bool kept[SLOT_COUNT] = {};
  bool modified[SLOT_COUNT] = {};
  for (int i = 0; i < text_count && i < SLOT_COUNT; ++i) {
    const TextSlot& s = slots[i];
    if (!s.modified || !s.first) continue;
    modified[i] = true;
    kept[i] = write_copy(s, names[i]);
  }
  // The copies first: giving the terminal back may block on a terminal that
  // takes no output.
  if (popup_stack.base_view) screen_restore();
  for (int i = 0; i < SLOT_COUNT; ++i)
    if (modified[i]) rescue_file_report(slots[i].path, kept[i] ? names[i] : nullptr);
  if (hold_file[0]) hold_file_delete(hold_file);
}
