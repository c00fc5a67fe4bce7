/*
 * Reads one digit in a popup and passes it to convert_tab_width, whose result is returned.
 */
#include "frame/tab_width_command.h"

#include "config/settings.h"
#include "dialogs/line_input.h"
#include "frame/frame_messages.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/sjis_text.h"
#include "text/tab_width.h"

int change_tab_width() {
  bool prompt = popup_open_framed(23, 8, 34, 1, settings.wincolor) == 0;
  if (prompt) put_string(sjis_text(MSG_NEW_TAB_WIDTH));
  char answer[2] = "";
  // Goes ahead even when the prompt window could not be opened; each popup is closed only if its
  // opening succeeded.
  int got = line_input(40, 11, answer, 1, 1, settings.wincolor);
  if (prompt) popup_close_framed();
  if (got != 0 || answer[0] == '\0') return 0;
  if (answer[0] < '1' || answer[0] > '9') {
    beep();
    return 0;
  }
  bool progress = popup_open_notice(37, 10, 6, MSG_CONVERTING, settings.wincolor);
  // The character becomes its value: '8' - '0' is 8.
  int result = convert_tab_width(answer[0] - '0');
  if (progress) popup_close_framed();
  return result;
}
