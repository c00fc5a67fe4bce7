/*
 * Passes the host's key bytes and key states on to the editor.
 */
#include "keyboard/key_input.h"

#include "system/keys.h"

int read_key() {
  int b = sys_read_key_byte();
  // A negative result stays negative, so the end of input differs from byte 0xFF.
  return b < 0 ? b : (b & 0xFF);
}

void wait_key() {
  if (read_key() == KEY_PREFIX) read_key();
}

int ctrl_held() { return sys_ctrl_held() ? 0x10 : 0; }

bool key_pasted() { return sys_key_pasted(); }

bool paste_continues() { return sys_paste_continues(); }
