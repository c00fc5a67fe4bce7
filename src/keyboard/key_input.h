// Keys as the editor reads them: one byte at a time, a programmed key as
// 0x1C followed by its code byte.
#pragma once
#include <cstdint>

#include "keyboard/key_codes.h"

// One byte 0 to 255, waiting until there is one; negative only when the
// host has no more input.
int read_key();
// One key press, discarded; a programmed key's code byte goes with it.
void wait_key();
// Non-zero (0x10) while CTRL is held at the moment of the call.
int ctrl_held();
// The byte read last came from text pasted into the terminal; the next
// byte belongs to the same paste.
bool key_pasted();
bool paste_continues();
