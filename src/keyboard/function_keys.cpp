/*
 * Reads, writes and fills the function-key table, so that each of its 31 entries sends KEY_PREFIX
 * and a code byte of its own.
 */
#include "keyboard/function_keys.h"

#include <cstring>

FunctionKeyTable saved_function_keys;

namespace {
constexpr int FKEY_ENTRIES = 31;
constexpr int LONG_ENTRIES = 20;  // F1-F10 and SHIFT+F1-F10, 16 bytes each
constexpr int LONG_ENTRY = 16;
constexpr int SHORT_ENTRY = 6;
}  // namespace

void get_function_keys(FunctionKeyTable* table) { sys_get_fkey_table(table->bytes); }

void set_function_keys(const FunctionKeyTable* table) { sys_set_fkey_table(table->bytes); }

void program_function_keys() {
  FunctionKeyTable table;
  // The zeros end each key's string, as only an entry's first two bytes are written below.
  std::memset(table.bytes, 0, sizeof table.bytes);
  unsigned char* entry = table.bytes;
  for (int n = 0; n < FKEY_ENTRIES; ++n) {
    entry[0] = KEY_PREFIX;
    entry[1] = static_cast<unsigned char>(KEY_F1 + n);
    // Entry 20 starts at byte 320; entry 30, sending 0x3F, at 380.
    entry += n < LONG_ENTRIES ? LONG_ENTRY : SHORT_ENTRY;
  }
  set_function_keys(&table);
}

void set_break_check(int16_t on) { sys_set_break_check(on ? 1 : 0); }
