#include "frame/save_questions.h"

#include "config/settings.h"
#include "dialogs/menus.h"
#include "files/writer.h"
#include "frame/file_commands.h"
#include "frame/frame_messages.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/file_stamp.h"
#include "system/sjis_text.h"
#include "text/history.h"
#include "text/text_store.h"

namespace {

// The question window of the save questions: "テキスト : " and the name
// in a field of 12 cells, then `tail`. 1 yes, 0 no, -1 ESC, -2 when the
// window cannot be opened.
int ask_about_text(const char* base_name, const char* tail) {
  if (popup_open_framed(18, 5, 44, 2, settings.wincolor) != 0) return -2;
  put_string(sjis_text(MSG_SAVE_QUESTION_HEAD));
  put_field(base_name, 0, 12);
  put_string(sjis_text(tail));
  int answer = ask_yes_no(30, 10, settings.wincolor);
  popup_close_framed();
  return answer;
}

// The open texts, other than `except`, whose file is the host file `name`
// names now, as a mask of 1 << slot.
int texts_on_file(const char* name, int except) {
  uint64_t device, inode;
  if (!file_identity(name, &device, &inode)) return 0;
  int mask = 0;
  for (int i = 0; i < text_count; ++i) {
    uint64_t d, n;
    if (i != except && slots[i].first && file_identity(slots[i].path, &d, &n) && d == device && n == inode)
      mask |= 1 << i;
  }
  return mask;
}

}  // namespace

int ask_save_if_modified(int slot) {
  TextSlot* s = &slots[slot];
  if (!s->modified) return 0;
  int answer = ask_about_text(s->base_name, MSG_SAVE_QUESTION_TAIL);
  // Without the question the text could be dropped unasked.
  if (answer == -2) {
    error_code = ERR_MEMORY;
    return 1;
  }
  // ESC means "not now", never "throw the text away".
  if (answer < 0) return SAVE_QUESTION_CANCELLED;
  if (answer != 1) return 0;
  return save_own_file(slot, false);
}

int save_own_file(int slot, bool report) {
  TextSlot* s = &slots[slot];
  if (file_changed_since(s->path, &s->file) != 0) {
    int answer = ask_about_text(s->base_name, MSG_FILE_CHANGED_TAIL);
    if (answer == -2) {
      error_code = ERR_MEMORY;
      return 1;
    }
    if (answer != 1) return SAVE_QUESTION_CANCELLED;
  }
  const int others = texts_on_file(s->path, slot);
  int result = save_under_notice(s->first, s->line_count, s->path, s->tab_width, s->form, report);
  if (result != 0) return result;
  s->modified = 0;
  s->file = saved_stamp;
  mark_texts_modified(others);
  return 0;
}

int ask_before_writing_open_file(const char* name, int* on_file) {
  *on_file = texts_on_file(name, -1);
  if (!*on_file) return 0;
  const int named = (*on_file & (1 << current_text)) ? current_text : 1 - current_text;
  int answer = ask_about_text(slots[named].base_name, MSG_FILE_OPEN_TAIL);
  if (answer == -2) {
    error_code = ERR_MEMORY;
    return 1;
  }
  return answer == 1 ? 0 : SAVE_QUESTION_CANCELLED;
}

