// The PC-9801 function-key table: the editor's own programming of the
// function and editing keys, the saved user table, and the break switch.
#pragma once
#include <cstdint>

#include "system/keys.h"

// 10 entries of 16 bytes (F1-F10), 10 of 16 (SHIFT+F1-F10), 11 of 6
// (ROLL UP, ROLL DOWN, INS, DEL, up, left, right, down, HOME/CLR, HELP,
// SHIFT+HOME/CLR); each the bytes the key sends, ended by 0.
struct FunctionKeyTable {
  unsigned char bytes[FKEY_TABLE_SIZE];
};

// A programmed key sends this byte and then its code byte.
constexpr unsigned char FKEY_PREFIX = 0x1C;
// Code byte of F1; the others follow in table order up to 0x3F.
constexpr unsigned char FKEY_CODE_F1 = 0x21;

// The user's table, saved at screen set-up and written back at restore.
extern FunctionKeyTable saved_function_keys;

void get_function_keys(FunctionKeyTable* table);
void set_function_keys(const FunctionKeyTable* table);
// Makes every key send 0x1C and its own code byte.
void program_function_keys();
// 0 switches the DOS break check off, 1 on.
void set_break_check(int16_t on);
