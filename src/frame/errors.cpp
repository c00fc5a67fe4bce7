#include "frame/errors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/notice.h"
#include "files/loader.h"
#include "files/paths.h"
#include "frame/frame_messages.h"
#include "system/frontend.h"
#include "system/sjis_text.h"
#include "system/std_output.h"
#include "text/text_store.h"

namespace {

constexpr NoticePlace ERROR_REPORT_PLACE = {26, 13, 28, 1};
constexpr NoticePlace WRITE_PROTECTED_PLACE = {20, 8, 40, 1};
constexpr NoticePlace NOT_READY_PLACE = {23, 10, 34, 3};
constexpr NoticePlace UNUSABLE_PLACE = {22, 10, 36, 1};
constexpr NoticePlace NO_PRINTER_PLACE = {28, 13, 24, 1};

bool error_reported = false;

// A script running the editor headless reads no window: the texts (Shift-
// JIS) go to standard error as one line, their line breaks as blanks and
// leading blanks dropped.
void tell_script(const char* const* texts, int count) {
  if (!frontend_headless()) return;
  error_reported = true;
  std::string line = "sekira: ";
  for (int i = 0; i < count; ++i) line += texts[i];
  for (char& c : line)
    if (c == '\n') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::size_t start = 8;
  while (start < line.size() && line[start] == ' ') ++start;
  line.erase(8, start - 8);
  line += '\n';
  dos_write_stderr(line.data(), line.size());
}

// The error windows' texts reach the user even without their window: the
// drive that is not ready waits for the user to act on them.
bool message(const NoticePlace& place, const char* const* texts, int count) {
  tell_script(texts, count);
  return notice(place, texts, count, static_cast<uint16_t>(settings.wincolor), NOTICE_TEXTS_TO_VIEW_IN_USE);
}

// "ドライブ " and the drive's letter, then `rest` (UTF-8).
void drive_message(const NoticePlace& place, const char* letter, const char* rest) {
  const char* texts[] = {sjis_text(MSG_DRIVE), letter, sjis_text(rest)};
  message(place, texts, 3);
}

int fail_known() {
  critical_error_flag = 1;
  return CRITICAL_FAIL;
}

// A disk error without a window of its own fails the command silently; a
// script is still told.
int fail_unshown(const CriticalError& e) {
  const char letter[] = {static_cast<char>('A' + e.drive), '\0'};
  const char* texts[] = {sjis_text(MSG_DRIVE), letter, sjis_text(MSG_DISK_FAULT)};
  tell_script(texts, 3);
  return fail_known();
}

int disk_error(const CriticalError& e) {
  const char letter[] = {static_cast<char>('A' + e.drive), '\0'};
  switch (e.code) {
    case 0:
      drive_message(WRITE_PROTECTED_PLACE, letter, MSG_WRITE_PROTECTED);
      return fail_known();
    case 2: {
      const char* texts[] = {sjis_text(MSG_DRIVE),      letter, sjis_text(MSG_GET_READY), sjis_text(MSG_WHEN_READY),
                             sjis_text(MSG_PRESS_A_KEY), "\n"};
      // Without any more input nobody can ready the drive: retrying would
      // never end.
      if (!message(NOT_READY_PLACE, texts, 6)) return fail_known();
      return CRITICAL_RETRY;
    }
    case 4:
    case 6:
    case 10:
    case 11:
    case 12:
      return fail_unshown(e);
    case 8:
      drive_message(UNUSABLE_PLACE, letter, MSG_UNUSABLE);
      return fail_known();
    default:
      return CRITICAL_FAIL;
  }
}

int device_error(const CriticalError& e) {
  switch (e.code) {
    case 1:
    case 2: {
      const char* texts[] = {sjis_text(MSG_NO_PRINTER)};
      message(NO_PRINTER_PLACE, texts, 1);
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
  if (error_code == ERR_FORM) {
    // The name as far as the window can show it: its last part.
    const char* name = form_fault_name;
    const std::size_t fixed = std::strlen(sjis_text(MSG_FORM_FAULT)) + 8;
    if (std::strlen(name) + fixed > 76) name += file_name_offset(name);
    char text[160];
    std::snprintf(text, sizeof text, sjis_text(MSG_FORM_FAULT), name, form_fault_line);
    const int width = static_cast<int>(std::strlen(text)) < 76 ? static_cast<int>(std::strlen(text)) : 76;
    const char* texts[] = {text};
    message(NoticePlace{(80 - width) / 2, 13, width, 1}, texts, 1);
    return;
  }
  const bool known = error_code >= 1 && error_code <= 5;
  const char* texts[] = {known ? sjis_text(MSG_ERRORS[error_code - 1]) : ""};
  message(ERROR_REPORT_PLACE, texts, known ? 1 : 0);
}

void report_failure(int result) {
  if (result == 1) report_error();
}

int critical_error_handler(const CriticalError& error) {
  return error.char_device ? device_error(error) : disk_error(error);
}

bool headless_error_reported() { return error_reported; }

void forget_reported_errors() { error_reported = false; }
