// The PC-98 console that standard output reaches while the editor owns the
// screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/console.h"
#include "system/video.h"

namespace {

void write(const std::string& s) { console_write(s.data(), s.size()); }

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    console_reset();
    for (int i = 0; i < SCREEN_CELLS; ++i) {
      vram_set_char(i * 2, 0x20);
      vram_set_attr(i * 2, 0x81);
    }
  }
};

TEST_F(Console, StartsAsDosLeavesIt) {
  const ConsoleState& s = console_state();
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_TRUE(s.fkey_line_shown);
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(s.column, 0);
}

TEST_F(Console, CursorAndFunctionKeyLineSequences) {
  write("\x1b[>5h");
  EXPECT_FALSE(console_state().cursor_visible);
  write("\x1b[>5l");
  EXPECT_TRUE(console_state().cursor_visible);
  write("\x1b[>1h");
  EXPECT_FALSE(console_state().fkey_line_shown);
  write("\x1b[>1l");
  EXPECT_TRUE(console_state().fkey_line_shown);
}

TEST_F(Console, CursorPlacementSaveAndRestore) {
  write("\x1b[12;34H");
  EXPECT_EQ(console_state().row, 11);
  EXPECT_EQ(console_state().column, 33);
  write("\x1b[s\x1b[01;01H");
  EXPECT_EQ(console_state().row, 0);
  EXPECT_EQ(console_state().column, 0);
  write("\x1b[u");
  EXPECT_EQ(console_state().row, 11);
  EXPECT_EQ(console_state().column, 33);
  write("\x1b[99;99H");  // kept on the screen
  EXPECT_EQ(console_state().row, 24);
  EXPECT_EQ(console_state().column, 79);
}

TEST_F(Console, SequenceSplitOverWrites) {
  write("\x1b");
  write("[0");
  write("5;1");
  write("0H");
  EXPECT_EQ(console_state().row, 4);
  EXPECT_EQ(console_state().column, 9);
  EXPECT_EQ(vram_char(0), 0x20) << "nothing of the sequence is drawn";
}

TEST_F(Console, BellsAreCounted) {
  write("\a\a");
  EXPECT_EQ(console_take_bells(), 2);
  EXPECT_EQ(console_take_bells(), 0);
  EXPECT_EQ(vram_char(0), 0x20);
}

TEST_F(Console, TextIsWrittenAtTheCursor) {
  write("\x1b[03;05Hab\r\n\x93\xfa");
  EXPECT_EQ(vram_char(2 * ROW_BYTES + 4 * 2), 'a');
  EXPECT_EQ(vram_char(2 * ROW_BYTES + 5 * 2), 'b');
  EXPECT_EQ(vram_char(3 * ROW_BYTES), 0x7C26);  // 日
  EXPECT_EQ(vram_char(3 * ROW_BYTES + 2), 0x7CA6);
  EXPECT_EQ(console_state().row, 3);
  EXPECT_EQ(console_state().column, 2);
}

}  // namespace
