// Keys read through the headless front end: the bytes, the CTRL state and
// the function-key table in force. Each test runs in a process of its own
// under CTest; the front end is started once per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "system/frontend.h"
#include "system/host_fixture.h"
#include "system/host_options.h"
#include "system/keys.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, so the whole file is on disk before
// frontend_start reads it, and binary mode keeps the bytes as given. The option fields must be
// filled in before the start. A failed ASSERT here only leaves this helper; the caller's test goes
// on.
void start_with_keys(const std::string& keys, const fs::path& dir) {
  std::ofstream(dir / "keys", std::ios::binary) << keys;
  host_options.keys_file = (dir / "keys").string();
  host_options.screen_file = (dir / "screen").string();
  host_options.vram_file = (dir / "vram").string();
  ASSERT_EQ(frontend_start(), 0);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each host key its own two-byte string, 0x1C and then 0x21 plus the key's number. The first
// 20 entries are 16 bytes wide and the rest 6 bytes, from offset 320 on: key 30 sits at 320 + 10 *
// 6 = 380 and sends 0x1C 0x3F, which is what the test below expects of <S-HOME>.
void program_editor_table() {
  unsigned char table[FKEY_TABLE_SIZE] = {};
  for (int n = 0; n < HOST_KEY_COUNT; ++n) {
    int at = n < 20 ? n * 16 : 320 + (n - 20) * 6;
    table[at] = 0x1C;
    table[at + 1] = static_cast<unsigned char>(0x21 + n);
  }
  sys_set_fkey_table(table);
}

TEST(HeadlessKeys, BytesCtrlStateAndTheTableInForce) {
  unsigned char user[FKEY_TABLE_SIZE];
  // The table in force at the start is kept so that the same <F1> can be read again under it
  // later.
  sys_get_fkey_table(user);
  WorkingTempDir dir;
  start_with_keys("a<C-s>b<F1><S-HOME><F1>\xe6\x97\xa5<0x1c><C-0x41>z", dir.path);
  EXPECT_EQ(sys_read_key_byte(), 'a');
  EXPECT_FALSE(sys_ctrl_held());
  EXPECT_EQ(sys_read_key_byte(), 0x13);
  EXPECT_TRUE(sys_ctrl_held()) << "CTRL is held while the <C-s> byte is read";
  EXPECT_EQ(sys_ctrl_held(), sys_ctrl_held());
  EXPECT_EQ(sys_read_key_byte(), 'b');
  EXPECT_FALSE(sys_ctrl_held()) << "and let go with the next byte";

  // The table changes after the keys file is loaded and still takes effect, so a function key is
  // looked up when it is read and not when the file is parsed.
  program_editor_table();
  EXPECT_EQ(sys_read_key_byte(), 0x1C);
  EXPECT_EQ(sys_read_key_byte(), 0x21);
  EXPECT_EQ(sys_read_key_byte(), 0x1C);
  EXPECT_EQ(sys_read_key_byte(), 0x3F);

  // The user's table again: F1 sends what a terminal sends for it.
  sys_set_fkey_table(user);
  EXPECT_EQ(sys_read_key_byte(), 0x1B);
  EXPECT_EQ(sys_read_key_byte(), 'O');
  EXPECT_EQ(sys_read_key_byte(), 'P');

  EXPECT_EQ(sys_read_key_byte(), 0x93);  // 日
  EXPECT_EQ(sys_read_key_byte(), 0xFA);
  EXPECT_EQ(sys_read_key_byte(), 0x1C);
  EXPECT_FALSE(sys_ctrl_held());
  // CTRL with a number in hex leaves the value as it is: 0x41 arrives as 0x41, not folded to 0x01,
  // and only the CTRL state tells it from a plain 'A'.
  EXPECT_EQ(sys_read_key_byte(), 0x41);
  EXPECT_TRUE(sys_ctrl_held());
  EXPECT_EQ(sys_read_key_byte(), 'z');
}

// An all-zero table gives <F3> and <UP> no bytes, so the first read must pass over both and return
// the 'x' behind them.
TEST(HeadlessKeys, AnEmptyTableEntrySendsNothing) {
  unsigned char table[FKEY_TABLE_SIZE] = {};
  sys_set_fkey_table(table);
  WorkingTempDir dir;
  start_with_keys("<F3><UP>x", dir.path);
  EXPECT_EQ(sys_read_key_byte(), 'x');
}

TEST(HeadlessKeysDeathTest, RunningOutDumpsAndExitsWithCode3) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
  WorkingTempDir temp;
  const fs::path dir = temp.path;
  // The statement runs in a forked child, so its changes to host_options never reach this process.
  // The first read takes 'a'; the second finds only <DUMP> and then the end of the keys, and must
  // exit instead of returning.
  EXPECT_EXIT(
      {
        start_with_keys("a<DUMP>", dir);
        sys_read_key_byte();
        sys_read_key_byte();
      },
      ::testing::ExitedWithCode(3), "");
  std::string screen = read_file(dir / "screen");
  EXPECT_EQ(screen.size(), 2u * 25u * 81u) << "one frame at <DUMP>, one at the end";
  // A frame of 80 * 25 = 2000 cells takes 4000 bytes of characters and 2000 of attributes.
  EXPECT_EQ(read_file(dir / "vram").size(), 2u * 6000u);
}

TEST(HeadlessKeysDeathTest, ABadKeysFileIsRefused) {
  WorkingTempDir temp;
  const fs::path dir = temp.path;
  std::ofstream(dir / "keys") << "ab\n<F99>";
  host_options.keys_file = (dir / "keys").string();
  testing::internal::CaptureStderr();
  EXPECT_NE(frontend_start(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  host_options.keys_file = (dir / "missing").string();
  testing::internal::CaptureStderr();
  EXPECT_NE(frontend_start(), 0);
  testing::internal::GetCapturedStderr();
  // host_options is global, so the name of a file that never existed is not left in it.
  host_options.keys_file.clear();
}

}  // namespace
