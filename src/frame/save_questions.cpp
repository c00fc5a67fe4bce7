#include "frame/save_questions.h"

#include "config/settings.h"
#include "dialogs/menus.h"
#include "frame/file_commands.h"
#include "frame/frame_messages.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/sjis_text.h"
#include "text/text_store.h"

int ask_save_if_modified(int slot) {
  TextSlot* s = &slots[slot];
  if (!s->modified) return 0;
  // Without the question the text could be dropped unasked.
  if (popup_open_framed(18, 5, 44, 2, settings.wincolor) != 0) {
    error_code = ERR_MEMORY;
    return 1;
  }
  put_string(sjis_text(MSG_SAVE_QUESTION_HEAD));
  put_field(s->base_name, 0, 12);
  put_string(sjis_text(MSG_SAVE_QUESTION_TAIL));
  int answer = ask_yes_no(30, 10, settings.wincolor);
  popup_close_framed();
  // ESC means "not now", never "throw the text away".
  if (answer < 0) return SAVE_QUESTION_CANCELLED;
  if (answer != 1) return 0;

  int result = save_under_notice(s->first, s->line_count, s->path, s->tab_width, s->form);
  if (result == 0) s->modified = 0;
  return result;
}
