// The PC-9801 function-key table: the editor's own programming of the
// function and editing keys, the saved user table, and the break switch.
#pragma once
#include <cstdint>

#include "keyboard/key_codes.h"
#include "system/keys.h"

// 10 entries of 16 bytes (F1-F10), 10 of 16 (SHIFT+F1-F10), 11 of 6
// (ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, HOME/CLR, HELP,
// SHIFT+HOME/CLR); each the bytes the key sends, ended by 0.
struct FunctionKeyTable {
  unsigned char bytes[FKEY_TABLE_SIZE];
};

// Each key is programmed to send KEY_PREFIX and its code byte, KEY_F1 and
// the others in table order (keyboard/key_codes.h).

// The user's table, saved at screen set-up and written back at restore.
extern FunctionKeyTable saved_function_keys;

void get_function_keys(FunctionKeyTable* table);
void set_function_keys(const FunctionKeyTable* table);
// Makes every key send 0x1C and its own code byte.
void program_function_keys();
// 0 switches the DOS break check off, 1 on.
void set_break_check(int16_t on);
