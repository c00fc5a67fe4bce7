// The key bytes the editor acts on, by name: the fixed control bytes, and
// the code bytes of the programmed keys, each of which arrives as
// KEY_PREFIX followed by its code (F1 0x21 up to SHIFT+HOME/CLR 0x3F, in
// the order of the function-key table).
#pragma once

constexpr int KEY_BS = 0x08;
constexpr int KEY_TAB = 0x09;
constexpr int KEY_CR = 0x0D;
constexpr int KEY_ESC = 0x1B;
constexpr int KEY_PREFIX = 0x1C;
// Read with CTRL held, the first key of a pair (CTRL-Q S and so on) unless
// a setting gives Q to a command.
constexpr int KEY_CTRL_Q = 0x11;

enum KeyCode {
  KEY_F1 = 0x21,
  KEY_F2,
  KEY_F3,
  KEY_F4,
  KEY_F5,
  KEY_F6,
  KEY_F7,
  KEY_F8,
  KEY_F9,
  KEY_F10,
  KEY_SHIFT_F1,  // 0x2B
  KEY_SHIFT_F2,
  KEY_SHIFT_F3,
  KEY_SHIFT_F4,
  KEY_SHIFT_F5,
  KEY_SHIFT_F6,
  KEY_SHIFT_F7,
  KEY_SHIFT_F8,
  KEY_SHIFT_F9,
  KEY_SHIFT_F10,
  KEY_ROLL_UP,     // 0x35
  KEY_ROLL_DOWN,
  KEY_INS,
  KEY_DEL,
  KEY_UP,          // 0x39
  KEY_LEFT,
  KEY_RIGHT,
  KEY_DOWN,
  KEY_HOME,        // 0x3D HOME/CLR
  KEY_HELP,
  KEY_SHIFT_HOME,  // 0x3F SHIFT+HOME/CLR
};
static_assert(KEY_SHIFT_HOME == 0x3F, "the code bytes follow the function-key table");
