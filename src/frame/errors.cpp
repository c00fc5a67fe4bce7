#include "frame/errors.h"

#include "config/settings.h"
#include "dialogs/dialog_messages.h"
#include "files/loader.h"
#include "frame/frame_messages.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/sjis_text.h"
#include "text/text_store.h"

namespace {

// Like wait_key, but tells whether a key came at all.
bool key_pressed() {
  int k = read_key();
  if (k == KEY_PREFIX) read_key();
  return k >= 0;
}

// With a full pop-up stack the texts go to the view in use, and the key is
// still awaited; only a window that was opened is closed.
struct Message {
  bool opened;
};

Message message_open(int x, int y, int width, int height) {
  beep();
  return Message{popup_open_framed(x, y, width, height, static_cast<uint16_t>(settings.wincolor)) == 0};
}

// A text of the message table.
void message_put(const char* utf8) {
  if (view_current()) put_string(sjis_text(utf8));
}

void message_put_char(unsigned char c) {
  if (view_current()) put_char(c);
}

bool message_close(const Message& m) {
  bool key = key_pressed();
  if (m.opened) popup_close_framed();
  return key;
}

void drive_message(int x, int y, int width, int height, unsigned char letter, const char* rest) {
  Message m = message_open(x, y, width, height);
  message_put(MSG_DRIVE);
  message_put_char(letter);
  message_put(rest);
  message_close(m);
}

int fail_known() {
  critical_error_flag = 1;
  return CRITICAL_FAIL;
}

int disk_error(const CriticalError& e) {
  const unsigned char letter = static_cast<unsigned char>('A' + e.drive);
  switch (e.code) {
    case 0:
      drive_message(20, 8, 40, 1, letter, MSG_WRITE_PROTECTED);
      return fail_known();
    case 2: {
      Message m = message_open(23, 10, 34, 3);
      message_put(MSG_DRIVE);
      message_put_char(letter);
      message_put(MSG_GET_READY);
      message_put(MSG_WHEN_READY);
      message_put(MSG_PRESS_A_KEY);
      message_put("\n");
      // Without any more input nobody can ready the drive: retrying would
      // never end.
      if (!message_close(m)) return fail_known();
      return CRITICAL_RETRY;
    }
    case 4:
    case 6:
    case 10:
    case 11:
    case 12:
      return fail_known();
    case 8:
      drive_message(22, 10, 36, 1, letter, MSG_UNUSABLE);
      return fail_known();
    default:
      return CRITICAL_FAIL;
  }
}

int device_error(const CriticalError& e) {
  switch (e.code) {
    case 1:
    case 2: {
      Message m = message_open(28, 13, 24, 1);
      message_put(MSG_NO_PRINTER);
      message_close(m);
      return fail_known();
    }
    case 4:
    case 9:
    case 10:
      return fail_known();
    default:
      return CRITICAL_FAIL;
  }
}

}  // namespace

void report_error() {
  Message m = message_open(26, 13, 28, 1);
  if (error_code >= 1 && error_code <= 5) message_put(MSG_ERRORS[error_code - 1]);
  message_close(m);
}

int critical_error_handler(const CriticalError& error) {
  return error.char_device ? device_error(error) : disk_error(error);
}
