// The editor in tmux panes taller than 25 rows: the text windows take the
// height, the dialogs stay above the key labels, and a resize is followed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.h"

namespace {

const std::string LAST_LABEL = "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82";  // 領域終
const std::string COLUMN_MARK = "\xe6\xa1\x81 ";                        // 桁, a status row's start
const std::string LINE_END = "\xe2\x86\x93";                           // ↓

void write_lines(const std::filesystem::path& file, const std::string& stem, int count) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 1; i <= count; ++i) out << stem << i << "\r\n";
}

class TallTerminalTest : public TmuxTest {
 protected:
  void start_sized(const std::string& args, int rows) {
    std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) +
                         " SEKIRA=" + shell_quoted(dir.string()) + " " + shell_quoted(binary) + " " + args +
                         "; echo END-RC=$?; sleep 60";
    run(tmux + "new-session -d -s " + target + " -x 80 -y " + std::to_string(rows) + " " +
        shell_quoted("sh -c " + shell_quoted(script)));
  }
  void resize(int rows) { run(tmux + "resize-window -t " + target + " -x 80 -y " + std::to_string(rows)); }

  // Waits until row `row` holds `text` (a frame may be read half drawn).
  bool wait_for_row(int row, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      std::vector<std::string> rows = screen_rows();
      if (row < static_cast<int>(rows.size()) && rows[row].find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The rows whose text begins with `prefix`.
  std::vector<int> rows_starting(const std::string& prefix) {
    std::vector<int> found;
    std::vector<std::string> rows = screen_rows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (rows[r].rfind(prefix, 0) == 0) found.push_back(r);
    return found;
  }
  void leave() {
    keys("F5");
    ASSERT_TRUE(wait_for("E/")) << screen();
    keys("e");
    ASSERT_TRUE(wait_for("END-RC=0")) << screen();
  }
};

TEST_F(TallTerminalTest, SixtyRowsShowFiftyEightLinesPageByTheWindowAndOpenTheMenuAboveItsLabel) {
  write_lines(dir / "a.txt", "line ", 100);
  start_sized("-s a.txt", 60);
  ASSERT_TRUE(wait_for_row(59, LAST_LABEL)) << screen();
  ASSERT_TRUE(wait_for_row(58, "line 58" + LINE_END)) << screen();
  EXPECT_EQ(rows_starting(COLUMN_MARK), std::vector<int>{0}) << screen();
  EXPECT_EQ(screen().find("line 59"), std::string::npos) << screen();

  // A page is the window's text rows less one: 57 lines here, 22 on 25
  // rows; near the end the last record stands on the bottom text row.
  keys("PageDown");
  ASSERT_TRUE(wait_for_row(1, "line 44" + LINE_END)) << screen();
  EXPECT_NE(screen_rows()[57].find("line 100"), std::string::npos) << screen();
  keys("PageUp");
  ASSERT_TRUE(wait_for_row(1, "line 1" + LINE_END)) << screen();

  // F2's menu: its frame ends on the row above the labels' row, as on 25.
  keys("F2");
  ASSERT_TRUE(wait_for("P/")) << screen();
  std::vector<std::string> rows = screen_rows();
  EXPECT_NE(rows[56].find("P/"), std::string::npos) << screen();
  EXPECT_NE(rows[57].find("\xe2\x94\x94"), std::string::npos) << screen();  // └
  EXPECT_NE(rows[59].find(LAST_LABEL), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for_row(57, "line 57" + LINE_END)) << "the menu's cells given back:\n" << screen();
  leave();
}

TEST_F(TallTerminalTest, SplitDisplayHalvesTheRowsWithTheUpperWindowTheSmaller) {
  write_lines(dir / "a.txt", "a ", 60);
  write_lines(dir / "b.txt", "b ", 60);
  struct Case {
    int rows;
    int lower_status;  // the lower window's status row
  };
  for (Case c : {Case{40, 19}, Case{60, 29}}) {
    SCOPED_TRACE(c.rows);
    target = "t" + std::to_string(c.rows);
    start_sized("-s a.txt b.txt", c.rows);
    ASSERT_TRUE(wait_for_row(c.rows - 1, LAST_LABEL)) << screen();
    ASSERT_TRUE(wait_for_row(c.lower_status + 1, "b 1" + LINE_END)) << screen();
    EXPECT_EQ(rows_starting(COLUMN_MARK), (std::vector<int>{0, c.lower_status})) << screen();
    EXPECT_NE(screen_rows()[c.lower_status - 1].find("a " + std::to_string(c.lower_status - 1)), std::string::npos)
        << screen();
    EXPECT_NE(screen_rows()[c.rows - 2].find("b " + std::to_string(c.rows - 2 - c.lower_status)), std::string::npos)
        << screen();
    leave();
  }
}

TEST_F(TallTerminalTest, TheFileSelectorKeepsItsPlaceAboveTheLabels) {
  std::ofstream(dir / "notes.txt", std::ios::binary) << "first line\r\n";
  start_sized("", 40);
  ASSERT_TRUE(wait_for("\xe3\x80\x8cSEKIRA\xe3\x80\x8d")) << screen();  // the title window
  // The title window's name row: row 10 on 25 rows, 15 rows lower here.
  EXPECT_NE(screen_rows()[25].find("\xe3\x80\x8cSEKIRA\xe3\x80\x8d"), std::string::npos) << screen();
  keys("Space");
  const std::string pattern_ask = "\xe6\xa4\x9c\xe7\xb4\xa2\xe5\xaf\xbe\xe8\xb1\xa1";  // 検索対象
  ASSERT_TRUE(wait_for_row(22, pattern_ask)) << screen();
  ASSERT_TRUE(wait_for_row(27, "*.*")) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_for("notes.txt")) << screen();
  for (const char* k : {"Right", "Right", "Right", "Enter"}) keys(k);
  ASSERT_TRUE(wait_for_row(1, "first line")) << screen();
  ASSERT_TRUE(wait_for_row(39, LAST_LABEL)) << screen();
  leave();
}

TEST_F(TallTerminalTest, AResizeFromFortyToThirtyAndBackKeepsTheCursorInViewAndTheTextWhole) {
  write_lines(dir / "a.txt", "line ", 100);
  start_sized("-s a.txt", 40);
  ASSERT_TRUE(wait_for_row(39, LAST_LABEL)) << screen();
  for (int i = 0; i < 34; ++i) keys("Down");
  const std::string line = "\xe8\xa1\x8c";  // 行
  ASSERT_TRUE(wait_for(line + " 00035 ")) << screen();

  // 28 text rows: the cursor's line 35 comes to the bottom text row.
  resize(30);
  ASSERT_TRUE(wait_for_row(29, LAST_LABEL)) << screen();
  ASSERT_TRUE(wait_for_row(28, "line 35" + LINE_END)) << screen();
  EXPECT_NE(screen_rows()[1].find("line 8" + LINE_END), std::string::npos) << screen();
  EXPECT_EQ(rows_starting(COLUMN_MARK), std::vector<int>{0}) << screen();

  resize(40);
  ASSERT_TRUE(wait_for_row(39, LAST_LABEL)) << screen();
  ASSERT_TRUE(wait_for_row(38, "line 45" + LINE_END)) << screen();
  EXPECT_NE(screen_rows()[28].find("line 35" + LINE_END), std::string::npos) << screen();

  keys("New-");
  ASSERT_TRUE(wait_for_row(28, "New-line 35")) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for("S/")) << screen();
  keys("s");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("y");
  std::string expected;
  for (int i = 1; i <= 100; ++i) expected += (i == 35 ? "New-line " : "line ") + std::to_string(i) + "\r\n";
  EXPECT_EQ(wait_for_file(dir / "a.txt", expected), expected);
  leave();
}

TEST_F(TallTerminalTest, AResizeDuringAMenuShowsTheMenuAndIsTakenWhenItCloses) {
  write_lines(dir / "a.txt", "line ", 100);
  start_sized("-s a.txt", 40);
  ASSERT_TRUE(wait_for_row(39, LAST_LABEL)) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for_row(36, "P/")) << screen();
  // Lower than the screen: its bottom rows, the menu above its label.
  resize(30);
  ASSERT_TRUE(wait_for_row(29, LAST_LABEL)) << screen();
  ASSERT_TRUE(wait_for_row(26, "P/")) << screen();
  EXPECT_EQ(screen().find("SEKIRA needs"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for_row(0, COLUMN_MARK)) << screen();
  ASSERT_TRUE(wait_for_row(28, "line 28" + LINE_END)) << screen();
  EXPECT_NE(screen_rows()[29].find(LAST_LABEL), std::string::npos) << screen();
  leave();
}

}  // namespace
