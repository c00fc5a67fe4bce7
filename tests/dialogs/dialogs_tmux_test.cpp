// The dialogs in a real terminal (tmux, UTF-8): what the keys of a terminal
// give in the line input, and the file list cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

using DialogsInTmux = TmuxTest;

const std::string LAST_LABEL = "領域終";  // the key labels are drawn last

// Raw bytes sent after a replacement: a lead byte and a line feed. The
// terminal beeps for the lead byte, which is no UTF-8, and the line feed is
// CTRL-J, nothing in the field; headless, the field drops the lead byte
// itself. Either way the replacement is what the field showed.
TEST_F(DialogsInTmux, ALeadByteBeforeALineFeedPutsNoLineBreakIntoAReplacement) {
  std::ofstream(dir / "a.txt", std::ios::binary) << "one X two\r\nX\r\n";
  start_editor("-s a.txt");
  ASSERT_TRUE(wait_for_all({"one X two", LAST_LABEL})) << screen();
  run(tmux + "pipe-pane -t t " + shell_quoted("cat >> " + shell_quoted((dir / "sent").string())));
  keys("F3");
  ASSERT_TRUE(wait_for("R/")) << screen();
  keys("r");
  ASSERT_TRUE(wait_for("検索する文字列を入力してください")) << screen();
  keys("X Enter");
  ASSERT_TRUE(wait_for("置換する文字列を入力してください")) << screen();
  keys("ab");
  raw_bytes("81 0a");
  keys("c");
  ASSERT_TRUE(wait_for("abc")) << screen();
  std::string sent = slurp(dir / "sent");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1) << "one beep, for the lead byte";
  keys("Enter");
  ASSERT_TRUE(wait_for("個の文字列を置換しました")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("one abc two")) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for("S/")) << screen();
  keys("s");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("y");
  EXPECT_EQ(wait_for_file(dir / "a.txt", "one abc two\r\nabc\r\n"), "one abc two\r\nabc\r\n");
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
}

}  // namespace
