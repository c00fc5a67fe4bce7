/*
 * Checks the programming of the function keys against the system's key table: the editor's codes
 * replace whatever the user had, and the user's table comes back byte for byte. The table is state
 * shared by the tests, so each first installs one of its own.
 */
#include "keyboard/function_keys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Entry 30 starts at 320 + 10 * 6 = 380 and ends at 386, the size of the whole table.
int entry_offset(int n) { return n < 20 ? n * 16 : 320 + (n - 20) * 6; }
int entry_size(int n) { return n < 20 ? 16 : 6; }

TEST(FunctionKeys, EditorTableGivesEveryKeyItsCode) {
  FunctionKeyTable user;
  // A nonzero fill shows up any byte that programming fails to clear.
  std::memset(user.bytes, 0x55, sizeof user.bytes);
  set_function_keys(&user);
  program_function_keys();
  FunctionKeyTable t;
  get_function_keys(&t);
  for (int n = 0; n < 31; ++n) {
    const unsigned char* e = t.bytes + entry_offset(n);
    EXPECT_EQ(e[0], 0x1C) << n;
    EXPECT_EQ(e[1], 0x21 + n) << n;
    for (int k = 2; k < entry_size(n); ++k) EXPECT_EQ(e[k], 0) << n << " byte " << k;
  }
  EXPECT_EQ(entry_offset(30) + entry_size(30), FKEY_TABLE_SIZE);
  // What the keys send, as the key source sees them.
  const struct {
    int key;
    unsigned char code;
  } keys[] = {{HK_F1, '!'}, {HK_F1 + 9, '*'}, {HK_SHIFT_F1, '+'}, {HK_ROLL_UP, '5'},
              {HK_UP, '9'}, {HK_HOME, '='},   {HK_HELP, '>'},      {HK_SHIFT_HOME, '?'}};
  for (const auto& k : keys) {
    unsigned char out[16];
    ASSERT_EQ(sys_fkey_bytes(k.key, out), 2) << k.key;
    EXPECT_EQ(out[0], KEY_PREFIX);
    EXPECT_EQ(out[1], k.code) << k.key;
  }
}

TEST(FunctionKeys, UserTableSavedAndWrittenBack) {
  FunctionKeyTable user;
  std::memset(user.bytes, 0, sizeof user.bytes);
  std::memcpy(user.bytes, "dir\r", 4);
  set_function_keys(&user);
  // The copy has to be taken before program_function_keys overwrites the table.
  get_function_keys(&saved_function_keys);
  program_function_keys();
  set_function_keys(&saved_function_keys);
  FunctionKeyTable back;
  get_function_keys(&back);
  EXPECT_EQ(std::memcmp(back.bytes, user.bytes, FKEY_TABLE_SIZE), 0);
}

TEST(FunctionKeys, BreakCheck) {
  set_break_check(0);
  EXPECT_EQ(sys_break_check(), 0);
  set_break_check(1);
  EXPECT_EQ(sys_break_check(), 1);
}

}  // namespace
