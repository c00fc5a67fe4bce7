#include "frame/recovery.h"

#include <cstring>
#include <string>

#include "config/settings.h"
#include "dialogs/menus.h"
#include "files/loaded_text.h"
#include "files/loader.h"
#include "frame/file_commands.h"
#include "files/paths.h"
#include "frame/frame_messages.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/dos_path.h"
#include "system/rescue_copies.h"
#include "system/sjis_text.h"
#include "text/text_store.h"

namespace {

// The room for the copy's name in the question.
constexpr int COPY_NAME_CELLS = 24;

// 1 yes, 0 no (also ESC and a window that cannot open: nothing is taken
// unasked).
int ask_take_copy(const TextSlot& s, const char* copy_name) {
  if (popup_open_framed(18, 5, 44, 2, settings.wincolor) != 0) return 0;
  put_string(sjis_text(MSG_RECOVERY_HEAD));
  put_field(s.base_name, 0, 12);
  put_string(sjis_text(MSG_RECOVERY_MIDDLE));
  int length = static_cast<int>(std::strlen(copy_name));
  put_field(copy_name, 0, length < COPY_NAME_CELLS ? length : COPY_NAME_CELLS);
  put_string(sjis_text(MSG_RECOVERY_TAIL));
  int answer = ask_yes_no(30, 10, settings.wincolor);
  popup_close_framed();
  return answer == 1 ? 1 : 0;
}

}  // namespace

int offer_recovery(int slot) {
  TextSlot& s = slots[slot];
  if (!s.first) return 0;
  DosResolved r;
  if (dos_resolve(s.path, r) != 0) return 0;
  std::string copy = rescue_copy_find(r.host);
  std::string dos_copy;
  if (copy.empty() || host_to_dos_path(copy.c_str(), dos_copy) != 0 || dos_copy.size() >= PATH_CAPACITY) return 0;
  if (!ask_take_copy(s, dos_copy.c_str() + file_name_offset(dos_copy.c_str()))) return 0;

  if (int rc = load_behind_notice(dos_copy.c_str(), s.tab_width)) return rc;
  if (end_loaded_chain() != 0) return 1;
  const int16_t insert = s.insert_mode, indent = s.indent_mode, free_move = s.free_mode, tab = s.tab_width;
  free_slot_lines(slot);
  start_text(&s, loaded_first, loaded_last, loaded_count, tab, insert, indent, free_move);
  loaded_first = loaded_last = nullptr;
  loaded_count = 0;
  s.modified = 1;
  rescue_copy_adopt(slot, copy.c_str());
  return 0;
}
