// The dialogs in a real terminal (tmux, UTF-8): what the keys of a terminal
// give in the line input, and the file list cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// The cells `from` to `to` - 1 of a row, against a text drawn there.
void expect_cells(const std::vector<std::string>& row, int from, const std::string& text) {
  std::vector<std::string> want = text_cells(text);
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_EQ(row.at(from + k), want[k]) << "column " << from + k << " of " << text;
}

// The listing: 名前入力 ドライブ変更 ..\ a.txt in the list's first row (screen
// row 13, from column 14, items 12 cells apart by a blank), the long name
// and yy.txt in the second. The long name keeps to its 12 cells with a mark,
// the blank after it stays, and highlighting it or moving on leaves no half
// character; while it is highlighted it stands whole in the path window
// (row 9, from column 32).
TEST_F(DialogsInTmux, TheFileListKeepsEachNameWithinItsCells) {
  const std::string long_name = "kkkkkkkkkkk漢字.txt";
  for (const std::string& name : {std::string("a.txt"), long_name, std::string("yy.txt")})
    std::ofstream(dir / name, std::ios::binary) << name << "\r\n";
  start_editor("-s");
  ASSERT_TRUE(wait_for("*.*")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for_all({"a.txt", "yy.txt", "ESC"})) << screen();
  const std::string first_row = "│名前入力     ドライブ変更 ..\\          a.txt       │";
  const std::string second_row = "│kkkkkkkkkkk→ yy.txt                                │";
  const std::string no_whole_name(40, ' ');
  expect_cells(screen_cells(13), 13, first_row);
  expect_cells(screen_cells(14), 13, second_row);
  expect_cells(screen_cells(9), 32, no_whole_name);

  keys("Right Right Right Right");
  ASSERT_TRUE(wait_for(long_name)) << screen();
  expect_cells(screen_cells(9), 32, long_name + std::string(40 - 19, ' '));
  expect_cells(screen_cells(13), 13, first_row);
  expect_cells(screen_cells(14), 13, second_row);
  expect_cells(screen_cells(10), 8, "ESC キーを押すと入力中止");

  keys("Right");
  for (int i = 0; i < 300 && screen().find("漢字") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  expect_cells(screen_cells(9), 32, no_whole_name);
  expect_cells(screen_cells(14), 13, second_row);
  EXPECT_EQ(screen().find('?'), std::string::npos) << screen();

  keys("Enter");
  ASSERT_TRUE(wait_for("yy.txt↓")) << screen();
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
}

}  // namespace
