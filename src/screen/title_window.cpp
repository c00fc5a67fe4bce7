#include "screen/title_window.h"

#include <cstring>

#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"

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
  // デュアルファイル日本語スクリーンエディター
  centred(1, "\x83" "f\x83\x85\x83" "A\x83\x8b\x83t\x83@\x83" "C\x83\x8b\x93\xfa\x96{\x8c\xea\x83X\x83N\x83\x8a\x81["
             "\x83\x93\x83G\x83" "f\x83" "B\x83^\x81[");
  // 「SEKIRA」 stands at its fixed column, one left of the exact centre.
  view_locate(19, 2);
  put_string("\x81uSEKIRA\x81v");
  centred(3, "Copyright (c) 2026 the SEKIRA authors");
  centred(4, "Released under the MIT License");
  centred(5, "Version 2.31d");
  return 0;
}

void title_window_close() { popup_close_framed(); }

void show_title_window() {
  if (title_window_open() != 0) return;
  wait_key();
  title_window_close();
}
