#include "system/keys.h"

#include <cstring>

namespace {

unsigned char fkey_table[FKEY_TABLE_SIZE];
int break_check = 1;

int entry_offset(int key) { return key < 20 ? key * 16 : 320 + (key - 20) * 6; }
int entry_size(int key) { return key < 20 ? 16 : 6; }

}  // namespace

// Placeholder until the front ends deliver keys: no input at all.
int sys_read_key_byte() { return -1; }
int sys_ctrl_held() { return 0; }

void sys_get_fkey_table(unsigned char* table) { std::memcpy(table, fkey_table, FKEY_TABLE_SIZE); }
void sys_set_fkey_table(const unsigned char* table) { std::memcpy(fkey_table, table, FKEY_TABLE_SIZE); }

int sys_fkey_bytes(int host_key, unsigned char* out) {
  if (host_key < 0 || host_key >= HOST_KEY_COUNT) return 0;
  const unsigned char* entry = fkey_table + entry_offset(host_key);
  int n = 0;
  while (n < entry_size(host_key) - 1 && entry[n]) {
    out[n] = entry[n];
    ++n;
  }
  return n;
}

void sys_set_break_check(int on) { break_check = on; }
int sys_break_check() { return break_check; }
