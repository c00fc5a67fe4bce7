#include "frame/recovery.h"

#include <cstring>
#include <string>

#include "config/settings.h"
#include "dialogs/menus.h"
#include "files/loaded_text.h"
#include "files/paths.h"
#include "frame/file_commands.h"
#include "frame/frame_messages.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/dos_path.h"
#include "system/file_stamp.h"
#include "system/rescue_copies.h"
#include "system/sjis_text.h"
#include "system/text_stream.h"
#include "text/history.h"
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
  // A long name shows its end: the `.save` part tells it is a copy.
  int length = static_cast<int>(std::strlen(copy_name));
  if (length <= COPY_NAME_CELLS) put_field(copy_name, 0, length);
  else put_tail(copy_name, COPY_NAME_CELLS);
  put_string(sjis_text(MSG_RECOVERY_TAIL));
  int answer = ask_yes_no(30, 10, settings.wincolor);
  popup_close_framed();
  return answer == 1 ? 1 : 0;
}

// Whether the file begins with a UTF-8 byte-order mark.
bool begins_with_bom(const char* dos_path) {
  TextStream* in = stream_open_read(dos_path);
  if (!in) return false;
  stream_read_as(in, ENC_SHIFT_JIS);
  const bool bom = stream_getc(in) == 0xEF && stream_getc(in) == 0xBB && stream_getc(in) == 0xBF;
  stream_close(in);
  return bom;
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

  // Gone meanwhile: it cannot be read.
  if (!file_exists(dos_copy.c_str())) {
    error_code = ERR_OPEN;
    return 1;
  }
  const TextModes modes = {s.insert_mode, s.indent_mode, s.free_mode};
  // The copy was written in the text's form, or in Shift-JIS where that
  // could not hold the text; the text keeps its file's form either way.
  // Shift-JIS bytes can be UTF-8 by chance: a copy without the mark its
  // form begins with is the Shift-JIS one.
  const FileForm form = s.form;
  const int16_t setting = read_encoding;
  read_encoding = form.encoding;
  if (form.encoding == ENC_UTF8 && form.bom && !begins_with_bom(dos_copy.c_str())) read_encoding = ENC_SHIFT_JIS;
  // The text still belongs to its file as it was loaded, not to the copy.
  const FileStamp file = s.file;
  int rc = open_text_file(slot, dos_copy.c_str(), s.path, s.tab_width, modes, load_behind_notice);
  if (rc == 1 && error_code == ERR_FORM && form.encoding != ENC_SHIFT_JIS) {
    read_encoding = ENC_SHIFT_JIS;
    rc = open_text_file(slot, dos_copy.c_str(), s.path, s.tab_width, modes, load_behind_notice);
  }
  read_encoding = setting;
  if (rc != 0) return rc == 3 ? 1 : rc;
  s.form = form;
  s.file = file;
  mark_texts_modified(1 << slot);
  rescue_copy_adopt(slot, copy.c_str());
  return 0;
}
