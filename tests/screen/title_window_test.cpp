/*
 * Opens the title window over a screen filled with one known cell and checks what is drawn, how a
 * key closes it and what happens without memory. The popup count stands at 1 before a window opens
 * and must return to that. After each test the fixture empties the key queue, so a leftover key
 * cannot reach the next test.
 */
#include "screen/title_window.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/popup.h"
#include "screen_util.h"
#include "system/far_heap.h"
#include "system/keys.h"

namespace {

class TitleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(screen_setup(), 0);
    fill_planes(0x002E, 0x0001);
  }
  void TearDown() override {
    sys_clear_key_queue();
    screen_restore();
  }
};

TEST_F(TitleWindowTest, ShowsItsLinesInsideAFrame) {
  ASSERT_EQ(title_window_open(), 0);
  EXPECT_EQ(popup_stack.count, 2);
  EXPECT_EQ(popup_stack.top->kind, POPUP_FRAMED);
  EXPECT_EQ(row_text(7, 14, 52), "\x98" + std::string(50, '\x95') + "\x99");
  EXPECT_EQ(row_text(8, 15, 50), std::string(50, ' '));
  // The literal is split after some \x83 because a following A, B, C or f would be read as part of
  // the hex escape.
  EXPECT_EQ(row_text(9, 15, 50),
            "    \x83" "f\x83\x85\x83" "A\x83\x8b\x83t\x83@\x83" "C\x83\x8b\x93\xfa\x96{\x8c\xea\x83X\x83N\x83\x8a\x81["
            "\x83\x93\x83G\x83" "f\x83" "B\x83^\x81[    ");
  EXPECT_EQ(row_text(10, 15, 50), std::string(19, ' ') + "\x81uSEKIRA\x81v" + std::string(21, ' '));
  EXPECT_NE(row_text(11, 15, 50).find("the SEKIRA authors"), std::string::npos);
  EXPECT_NE(row_text(12, 15, 50).find("MIT License"), std::string::npos);
  // The version line shows the build's one version, centred; at 2.31d it
  // is "Version 2.31d" from column 18.
  const std::string version = "Version " SEKIRA_VERSION;
  // Integer division leaves the odd blank on the right: 13 characters give 18 blanks before and 19
  // after.
  const int left = (50 - static_cast<int>(version.size())) / 2;
  EXPECT_EQ(row_text(13, 15, 50), std::string(left, ' ') + version + std::string(50 - left - version.size(), ' '));
  EXPECT_EQ(row_text(14, 14, 52), "\x9a" + std::string(50, '\x95') + "\x9b");
  EXPECT_EQ(attr_at(40, 10), 0xC1);
  EXPECT_EQ(attr_at(14, 7), 0xC1);
  title_window_close();
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(TitleWindowTest, OneKeyPressClosesItAndGivesTheScreenBack) {
  PlaneCopy before = copy_planes();
  // The first two bytes must be used up as one key press, leaving 'n' for the next reader.
  unsigned char keys[] = {0x1C, 0x21, 'n'};
  sys_queue_key_bytes(keys, 3, 0);
  show_title_window();
  EXPECT_EQ(popup_stack.count, 1);
  EXPECT_TRUE(copy_planes() == before);
  EXPECT_EQ(sys_read_key_byte(), 'n');
}

TEST_F(TitleWindowTest, NoWindowWhenItCannotBeOpened) {
  unsigned long long budget = far_heap_budget();
  // Lowers the budget to what is already in use: with 1000 in all and 300 free it becomes 700,
  // leaving nothing for the window.
  set_far_heap_budget(budget - far_heap_free());
  unsigned char key = 'k';
  sys_queue_key_bytes(&key, 1, 0);
  EXPECT_EQ(title_window_open(), -1);
  show_title_window();
  set_far_heap_budget(budget);
  EXPECT_EQ(popup_stack.count, 1);
  EXPECT_EQ(sys_read_key_byte(), 'k');
}

}  // namespace
