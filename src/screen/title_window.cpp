#include "screen/title_window.h"

#include <cstring>

#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/screen_messages.h"
#include "screen/text_output.h"
#include "system/sjis_text.h"

namespace {

constexpr int TITLE_X = 15;
constexpr int TITLE_Y = 8;
constexpr int TITLE_WIDTH = 50;
constexpr int TITLE_HEIGHT = 6;
constexpr uint16_t TITLE_ATTR = 0xC1;

// All of these are single-byte text or double-byte characters of two cells,
// so a line's byte count is its width on the screen.
void centred(int row, const char* text) {
  view_locate((TITLE_WIDTH - static_cast<int>(std::strlen(text))) / 2, row);
  put_string(text);
}

}  // namespace

int title_window_open() {
  if (popup_open_framed(TITLE_X, TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT, TITLE_ATTR) != 0) return -1;
  centred(1, sjis_text(MSG_TITLE));
  // 「SEKIRA」 stands at its fixed column, one left of the exact centre.
  view_locate(19, 2);
  put_string(sjis_text(MSG_TITLE_NAME));
  centred(3, "Copyright (c) 2026 the SEKIRA authors");
  centred(4, "Released under the MIT License");
  centred(5, "Version " SEKIRA_VERSION);  // the version set in the build
  return 0;
}

void title_window_close() { popup_close_framed(); }

void show_title_window() {
  if (title_window_open() != 0) return;
  wait_key();
  title_window_close();
}
