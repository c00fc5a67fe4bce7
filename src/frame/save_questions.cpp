#include "frame/save_questions.h"

#include "config/settings.h"
#include "dialogs/menus.h"
#include "files/writer.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/frontend.h"
#include "text/text_store.h"

namespace {

// "テキスト : "
const char* const question_head = "\x83" "e\x83L\x83X\x83g : ";
// " が修正されています。セーブしますか？"
const char* const question_tail =
    " \x82\xAA\x8F" "C\x90\xB3\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B\x83Z\x81[\x83u\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
// "書き込み中"
const char* const writing_notice = "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86";

}  // namespace

int ask_save_if_modified(int slot) {
  TextSlot* s = &slots[slot];
  if (!s->modified) return 0;
  // Without the question the text could be dropped unasked.
  if (popup_open_framed(18, 5, 44, 2, settings.wincolor) != 0) {
    error_code = ERR_MEMORY;
    return 1;
  }
  put_string(question_head);
  put_field(s->base_name, 0, 12);
  put_string(question_tail);
  int answer = ask_yes_no(30, 10, settings.wincolor);
  popup_close_framed();
  // ESC means "not now", never "throw the text away".
  if (answer < 0) return SAVE_QUESTION_CANCELLED;
  if (answer != 1) return 0;

  bool notice = popup_open_framed(35, 13, 10, 1, settings.wincolor) == 0;
  if (notice) {
    put_string(writing_notice);
    frontend_wait_point();  // seen during a long save, which reads no key
  }
  int result = save_text_file(s->first, s->line_count, s->path, s->tab_width);
  if (notice) popup_close_framed();
  if (result == 0) s->modified = 0;
  return result;
}
