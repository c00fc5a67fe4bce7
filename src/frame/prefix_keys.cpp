#include "frame/prefix_keys.h"

#include "config/settings.h"
#include "dialogs/line_input.h"
#include "frame/errors.h"
#include "frame/frame_messages.h"
#include "frame/search_commands.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/sjis_text.h"
#include "text/cursor.h"

namespace {

// Ten digits hold every record number.
constexpr int LINE_DIGITS = 10;

// The letter a second key stands for: CTRL-S and S and s alike; 0 for any
// key that is not a letter.
int letter_of(int byte) {
  if (byte >= 0x01 && byte <= 0x1A) return 'A' + byte - 1;
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 'A';
  if (byte >= 'A' && byte <= 'Z') return byte;
  return 0;
}

}  // namespace

void ctrl_q_command() {
  int byte = read_key();
  if (byte < 0) return;
  // A programmed key or a double-byte character is read whole, so that no
  // half of it is left to be typed.
  if (byte == KEY_PREFIX || is_lead_byte(static_cast<unsigned char>(byte))) {
    read_key();
    beep();
    return;
  }
  switch (letter_of(byte)) {
    case 'S': line_start(); break;
    case 'D': line_end(); break;
    case 'R': text_top(); break;
    case 'C': text_bottom(); break;
    case 'F': search_command(); break;
    case 'A':
      if (replace_confirm_command() == 1) report_error();
      break;
    case 'I': goto_line_command(); break;
    default: beep(); break;
  }
}

void goto_line_command() {
  bool prompt = popup_open_framed(24, 8, 32, 1, settings.wincolor) == 0;
  if (prompt) put_string(sjis_text(MSG_GOTO_LINE));
  char answer[LINE_DIGITS + 1] = "";
  int got = line_input(35, 11, answer, LINE_DIGITS, LINE_DIGITS, settings.wincolor);
  if (prompt) popup_close_framed();
  if (got != 0 || answer[0] == '\0') return;
  if (answer[0] < '0' || answer[0] > '9') {
    beep();
    return;
  }
  // A number beyond every line goes to the last one like any other.
  LineNo n = 0;
  for (const char* p = answer; *p >= '0' && *p <= '9'; ++p) n = n > 99999999 ? 999999999 : n * 10 + (*p - '0');
  if (n == 0) {
    beep();
    return;
  }
  goto_file_line(n);
}
