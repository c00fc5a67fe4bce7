#include "frame/errors.h"

#include "config/settings.h"
#include "files/loader.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "text/text_store.h"

namespace {

const char* const error_messages[] = {
    "    \x83\x81\x83\x82\x83\x8A\x82\xAA\x82\xA2\x82\xC1\x82\xCF\x82\xA2\x82\xC5\x82\xB7",  //     メモリがいっぱいです
    "\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // ファイルがオープンできません
    "   \x83t\x83@\x83\x43\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x83G\x83\x89\x81[",  //    ファイル読み込みエラー
    "   \x83t\x83@\x83\x43\x83\x8B\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x83G\x83\x89\x81[",  //    ファイル書き込みエラー
    "\x83t\x83@\x83\x43\x83\x8B\x82\xAA\x83N\x83\x8D\x81[\x83Y\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",  // ファイルがクローズできません
};

const char MSG_DRIVE[] = "\x83h\x83\x89\x83\x43\x83u ";  // ドライブ
const char MSG_WRITE_PROTECTED[] =
    " \x82\xCD\x8F\x91\x8D\x9E\x82\xDD\x8B\xD6\x8E~\x82\xCC\x83\x66\x83\x42\x83X\x83N\x82\xC5\x82\xB7\x81\x42";  // は書込み禁止のディスクです。
const char MSG_GET_READY[] =
    " \x82\xCC\x8F\x80\x94\xF5\x82\xF0\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42";  // の準備をしてください。
const char MSG_WHEN_READY[] = "\x8F\x80\x94\xF5\x82\xAA\x82\xC5\x82\xAB\x82\xBD\x82\xE7\x0A";  // 準備ができたら\n
const char MSG_PRESS_KEY[] =
    "\x89\xBD\x82\xA9\x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42\x0A";  // 何かキーを押してください。\n
const char MSG_UNUSABLE[] =
    " \x82\xCC\x83\x66\x83\x42\x83X\x83N\x82\xCD\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // のディスクは使えません。
const char MSG_NO_PRINTER[] = "PRINT.SYS \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";  // PRINT.SYS がありません。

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
  return Message{popup_open_framed(x, y, width, height, static_cast<uint16_t>(wincolor)) == 0};
}

void message_put(const char* s) {
  if (view_current()) put_string(s);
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
      message_put(MSG_PRESS_KEY);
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
  if (error_code >= 1 && error_code <= 5) message_put(error_messages[error_code - 1]);
  message_close(m);
}

int critical_error_handler(const CriticalError& error) {
  return error.char_device ? device_error(error) : disk_error(error);
}
