// The menu engine over arrays and lists, and the yes/no prompt.
#include "dialogs/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "support/fresh_screen.h"
#include "support/key_feed.h"
#include "support/screen_snapshot.h"
#include "system/console.h"
#include "system/frontend.h"
#include "system/std_output.h"

namespace {

constexpr uint16_t ATTR = 0x41;
constexpr uint16_t HIGHLIGHT = ATTR + 4;

std::string down() { return fkey(0x3C); }
std::string up() { return fkey(0x39); }
std::string left() { return fkey(0x3A); }
std::string right() { return fkey(0x3B); }

// Geometry of the menu under test, as passed to menu_select.
struct Shape {
  int x, y, item_width, columns, visible_rows, rows;
};

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    for (int row = 0; row < 24; ++row) {
      view_locate(0, row);
      for (int c = 0; c < 80; ++c) put_char(static_cast<unsigned char>('a' + (row * 3 + c) % 26));
    }
    before = copy_planes();
    start_snapshots();
  }
  void TearDown() override {
    stop_snapshots();
    sys_clear_key_queue();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // Runs the menu over `items` with `keys` and a sentinel after them, which
  // must be left unread.
  int run(const std::vector<const char*>& items, const Shape& s, const std::string& keys, int letters = 1) {
    shape = s;
    feed_keys(keys + "\x7F");
    int result = menu_select(s.x, s.y, items.data(), s.item_width, s.columns, s.visible_rows, s.rows, ATTR, letters);
    EXPECT_EQ(read_key(), 0x7F) << "the menu read past its answer";
    EXPECT_EQ(copy_planes(), before) << "the menu left something on the screen";
    EXPECT_EQ(popup_stack.count, 1);
    return result;
  }

  // The highlighted item (visible row, column) as the reader of key n saw
  // it; {-1, -1} when none, {-2, -2} when more than one.
  std::pair<int, int> highlight_at(size_t n) const {
    const ScreenSnapshot& snap = snapshots().at(n);
    std::pair<int, int> found{-1, -1};
    for (int r = 0; r < shape.visible_rows; ++r)
      for (int c = 0; c < shape.columns; ++c)
        if (snap.attr(shape.x + c * (shape.item_width + 1), shape.y + r) == HIGHLIGHT)
          found = found.first == -1 ? std::make_pair(r, c) : std::make_pair(-2, -2);
    return found;
  }

  // The text of a visible row as the reader of key n saw it.
  std::string row_at(size_t n, int r) const {
    int width = shape.columns * (shape.item_width + 1) - 1;
    return snapshot_row(snapshots().at(n), shape.y + r, shape.x, width);
  }

  uint16_t cell_at_key(size_t n, int column, int row) const { return snapshots().at(n).cell(column, row); }

  PlaneCopy before;
  Shape shape{};
};

const std::vector<const char*> three = {"A/ one", "B/ two", "C/ three"};
const Shape one_column{30, 8, 10, 1, 3, 3};

TEST_F(MenusTest, DrawsTheItemsInAFramedWindowWithTheFirstHighlighted) {
  EXPECT_EQ(run(three, one_column, "\x1B"), 0);
  ASSERT_EQ(snapshots().size(), 2u);  // ESC and the sentinel
  EXPECT_EQ(row_at(0, 0), "A/ one    ");
  EXPECT_EQ(row_at(0, 1), "B/ two    ");
  EXPECT_EQ(row_at(0, 2), "C/ three  ");
  EXPECT_EQ(highlight_at(0), std::make_pair(0, 0));
  EXPECT_EQ(cell_at_key(0, 29, 7), GLYPH_TOP_LEFT);
  EXPECT_EQ(cell_at_key(0, 40, 11), GLYPH_BOTTOM_RIGHT);
  // Three rows, all shown: no scroll marks on the frame.
  EXPECT_EQ(cell_at_key(0, 40, 8), GLYPH_VLINE);
  EXPECT_EQ(cell_at_key(0, 40, 10), GLYPH_VLINE);
}

TEST_F(MenusTest, MovesStopAtTheEnds) {
  struct Case {
    const char* what;
    std::string keys;
    int result;
  } cases[] = {
      {"CR on the first", "\r", 1},
      {"down twice", down() + down() + "\r", 3},
      {"down past the last is refused", down() + down() + down() + "\r", 3},
      {"up from the first is refused", up() + "\r", 1},
      {"up after down", down() + down() + up() + "\r", 2},
      {"CTRL-J and CTRL-K", "\x0A\x0A\x0B\r", 2},
      {"CTRL-L and CTRL-H move by item", "\x0C\x0C\x08\r", 2},
      {"right and left move by item", right() + right() + left() + "\r", 2},
      {"other programmed keys do nothing", fkey(0x21) + fkey(0x35) + down() + "\r", 2},
      {"ESC", down() + "\x1B", 0},
  };
  for (const Case& k : cases) EXPECT_EQ(run(three, one_column, k.keys), k.result) << k.what;
}

TEST_F(MenusTest, RefusedMoveDrawsNothing) {
  EXPECT_EQ(run(three, one_column, down() + down() + down() + "\x1B"), 0);
  // Snapshots at: 1st down, 2nd down, 3rd down (both bytes each), ESC.
  ASSERT_EQ(snapshots().size(), 7u + 1);
  EXPECT_EQ(highlight_at(4), std::make_pair(2, 0));
  EXPECT_EQ(snapshots()[4].planes, snapshots()[6].planes);
}

// 10 items in 4 columns: the third row holds items 8 and 9 and two empty
// places.
const std::vector<const char*> ten = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "", ""};
const Shape four_columns{10, 5, 6, 4, 3, 3};

TEST_F(MenusTest, EmptyPlacesCanBeVisitedButNotChosen) {
  std::string to_item_9 = down() + down() + right();
  EXPECT_EQ(run(ten, four_columns, to_item_9 + "\r"), 10);
  snapshots().clear();
  EXPECT_EQ(run(ten, four_columns, to_item_9 + right() + "\r" + right() + "\r" + right() + "\r" + "\x1B"), 0);
  // Keys read: 3 moves, then right, CR, right, CR, right, CR, ESC.
  auto& s = snapshots();
  ASSERT_EQ(s.size(), 6u + 2 + 1 + 2 + 1 + 2 + 1 + 1 + 1);
  EXPECT_EQ(highlight_at(8), std::make_pair(2, 2));   // item 10, shown as blanks
  EXPECT_EQ(highlight_at(11), std::make_pair(2, 3));  // item 11
  EXPECT_EQ(highlight_at(15), std::make_pair(2, 3));  // the last move was refused
  EXPECT_EQ(row_at(8, 2), "a8     a9                  ");
}

TEST_F(MenusTest, ItemMovesWrapToTheNeighbouringRow) {
  struct Case {
    const char* what;
    std::string keys;
    int result;
  } cases[] = {
      {"next at the end of a row", right() + right() + right() + right() + "\r", 5},
      {"previous at the start of a row", down() + left() + "\r", 4},
      {"previous on the first item is refused", left() + "\r", 1},
      {"down keeps the column", right() + down() + down() + "\r", 10},
      {"down onto an empty place", right() + right() + down() + down() + "\r" + "\x1B", 0},
  };
  for (const Case& k : cases) EXPECT_EQ(run(ten, four_columns, k.keys), k.result) << k.what;
}

TEST_F(MenusTest, TallMenuScrollsByOneRowAndShowsItsMarks) {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string(1, c) + "/ row");
  std::vector<const char*> items;
  for (const std::string& n : names) items.push_back(n.c_str());
  const Shape tall{20, 3, 8, 1, 8, 26};
  const int mark_column = 20 + 8;
  std::string keys;
  for (int i = 0; i < 25; ++i) keys += down();
  EXPECT_EQ(run(items, tall, keys + down() + "\r"), 26);
  auto& s = snapshots();
  // At the first key: top 0, down mark only.
  EXPECT_EQ(cell_at_key(0, mark_column, 3), GLYPH_VLINE);
  EXPECT_EQ(cell_at_key(0, mark_column, 10), 0x1F);
  // Seven downs reach row 7 without scrolling.
  EXPECT_EQ(highlight_at(14), std::make_pair(7, 0));
  EXPECT_EQ(row_at(14, 0), "A/ row  ");
  // The eighth scrolls: top 1, all rows redrawn, both marks.
  EXPECT_EQ(highlight_at(16), std::make_pair(7, 0));
  EXPECT_EQ(row_at(16, 0), "B/ row  ");
  EXPECT_EQ(row_at(16, 7), "I/ row  ");
  EXPECT_EQ(cell_at_key(16, mark_column, 3), 0x1E);
  EXPECT_EQ(cell_at_key(16, mark_column, 10), 0x1F);
  // On row 25 (top 18) the down mark is gone.
  EXPECT_EQ(highlight_at(50), std::make_pair(7, 0));
  EXPECT_EQ(row_at(50, 7), "Z/ row  ");
  EXPECT_EQ(cell_at_key(50, mark_column, 3), 0x1E);
  EXPECT_EQ(cell_at_key(50, mark_column, 10), GLYPH_VLINE);
  ASSERT_EQ(s.size(), 54u);
  // Back up to row 17: still top 18 until row 17 is passed.
  std::string back;
  for (int i = 0; i < 8; ++i) back += up();
  snapshots().clear();
  EXPECT_EQ(run(items, tall, keys + back + "\r"), 18);
  EXPECT_EQ(row_at(64, 0), "S/ row  ");  // after 7 ups: row 18, still top 18
  EXPECT_EQ(highlight_at(64), std::make_pair(0, 0));
  EXPECT_EQ(row_at(66, 0), "R/ row  ");  // the 8th scrolls back: top 17
  EXPECT_EQ(highlight_at(66), std::make_pair(0, 0));
  EXPECT_EQ(cell_at_key(66, mark_column, 10), 0x1F);
}

TEST_F(MenusTest, LettersChooseTheFirstItemBeginningWithThem) {
  const std::vector<const char*> items = {"S/ save", "L/ load", "S/ second", "", "1/ one"};
  const Shape s{10, 5, 9, 1, 5, 5};
  struct Case {
    const char* what;
    std::string keys;
    int letters;
    int result;
  } cases[] = {
      {"upper case", "L", 1, 2},
      {"lower case", "l", 1, 2},
      {"first in number order", "s", 1, 1},
      {"a digit", "1", 1, 5},
      {"no item begins with it", "Xq\x1B", 1, 0},
      {"letters off", "L" + down() + "\r", 0, 2},
      {"a NUL is no letter of an empty item", std::string("\0\x1B", 2), 1, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(run(items, s, k.keys, k.letters), k.result) << k.what;
}

// The second byte of a double-byte character typed into a menu must not be
// read as a key of its own (0x41 is 'A', 0x4E is 'N').
TEST_F(MenusTest, DoubleByteCharacterIsSwallowedWhole) {
  const std::vector<const char*> items = {"B/ bee", "A/ ay"};
  const Shape s{10, 5, 6, 1, 2, 2};
  EXPECT_EQ(run(items, s, "\x82\x41\xE0\x41\x1B"), 0);
  EXPECT_EQ(run(items, s, "\x82\x41" "a"), 2);
}

TEST_F(MenusTest, ListMenuTakesItemsFromTheListAndBlanksPastItsEnd) {
  char t0[] = "X/ first", t1[] = "Y/ second", t2[] = "Z/ third";
  ListItem n2{t2, nullptr}, n1{t1, &n2}, n0{t0, &n1};
  shape = Shape{12, 4, 9, 2, 2, 2};
  struct Case {
    const char* what;
    std::string keys;
    int result;
  } cases[] = {
      {"CR on the first", "\r", 1},
      {"letter", "z", 3},
      {"item 3 of the list", down() + "\r", 3},
      {"past the end is empty", down() + right() + "\r\x1B", 0},
  };
  for (const Case& k : cases) {
    snapshots().clear();
    feed_keys(k.keys + "\x7F");
    EXPECT_EQ(list_select(12, 4, &n0, 9, 2, 2, 2, ATTR, 1), k.result) << k.what;
    EXPECT_EQ(read_key(), 0x7F);
    EXPECT_EQ(copy_planes(), before);
  }
  snapshots().clear();
  feed_keys("\x1B");
  list_select(12, 4, &n0, 9, 2, 2, 2, ATTR, 1);
  EXPECT_EQ(row_at(0, 0), "X/ first  Y/ second");
  EXPECT_EQ(row_at(0, 1), "Z/ third           ");
  EXPECT_STREQ(n0.text, "X/ first");  // the list is only read
  EXPECT_EQ(n2.next, nullptr);
}

TEST_F(MenusTest, WindowThatCannotOpenGivesMinusOneAndReadsNothing) {
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(1, 1, 2, 1, ATTR), 0);
  PlaneCopy full = copy_planes();
  feed_keys("\r");
  EXPECT_EQ(menu_select(30, 8, three.data(), 10, 1, 3, 3, ATTR, 1), -1);
  EXPECT_EQ(ask_yes_no(30, 8, ATTR), -1);
  EXPECT_EQ(copy_planes(), full);
  EXPECT_EQ(read_key(), '\r');
  while (popup_stack.count > 1) popup_close_framed();
}

// When the input has ended nobody can answer: the menu leaves as with ESC,
// also in the middle of a double-byte character or a programmed key.
TEST_F(MenusTest, EndOfInputLeavesAsWithEsc) {
  if (frontend_headless()) GTEST_SKIP() << "keys come from a headless run of another test";
  for (const std::string& keys : {std::string(), down(), std::string("\x82"), std::string("\x1C")}) {
    feed_keys(keys);
    EXPECT_EQ(menu_select(30, 8, three.data(), 10, 1, 3, 3, ATTR, 1), 0);
    EXPECT_EQ(copy_planes(), before);
    EXPECT_EQ(popup_stack.count, 1);
  }
  EXPECT_EQ(ask_yes_no(35, 12, ATTR), -1);
  EXPECT_EQ(copy_planes(), before);
}

TEST_F(MenusTest, YesNoAnswers) {
  struct Case {
    std::string keys;
    int answer;
  } cases[] = {
      {"Y", 1}, {"y", 1}, {"\r", 1}, {"N", 0}, {"n", 0}, {down() + "\r", 0}, {"\x0A\r", 0}, {"\x1B", -1},
      {"q\x1B", -1},
  };
  for (const Case& k : cases) {
    feed_keys(k.keys + "\x7F");
    EXPECT_EQ(ask_yes_no(35, 12, ATTR), k.answer);
    EXPECT_EQ(read_key(), 0x7F);
    EXPECT_EQ(copy_planes(), before);
  }
}

TEST_F(MenusTest, YesNoWindowIsNineByTwo) {
  shape = Shape{35, 12, 9, 1, 2, 2};
  feed_keys("\x1B");
  EXPECT_EQ(ask_yes_no(35, 12, ATTR), -1);
  EXPECT_EQ(row_at(0, 0), sj("Y/ は  い"));
  EXPECT_EQ(row_at(0, 1), sj("N/ いいえ"));
  EXPECT_EQ(highlight_at(0), std::make_pair(0, 0));
  EXPECT_EQ(cell_at_key(0, 34, 11), GLYPH_TOP_LEFT);
  EXPECT_EQ(cell_at_key(0, 44, 14), GLYPH_BOTTOM_RIGHT);
}

// What the command menu's commands saw when they ran.
struct CommandRun {
  int item;
  int windows_open;  // popup_stack.count at the time
};

std::vector<CommandRun>& command_runs() {
  static std::vector<CommandRun> runs;
  return runs;
}

template <int ITEM>
void record_command() {
  command_runs().push_back(CommandRun{ITEM, popup_stack.count});
}

// Items in UTF-8 as the message tables hold them.
constexpr MenuCommand COMMANDS[] = {
    {"A/ 追加", record_command<0>},
    {"B/ 分割表示", record_command<1>},
    {"C/ 確認置換", record_command<2>},
};

TEST_F(MenusTest, CommandMenuShowsItsTextsInShiftJis) {
  shape = Shape{20, 15, 11, 1, 3, 3};
  feed_keys("\x1B");
  run_command_menu(20, 15, 11, COMMANDS, ATTR);
  EXPECT_EQ(row_at(0, 0), sj("A/ 追加") + std::string(4, ' '));
  EXPECT_EQ(row_at(0, 1), sj("B/ 分割表示"));
  EXPECT_EQ(row_at(0, 2), sj("C/ 確認置換"));
  EXPECT_EQ(highlight_at(0), std::make_pair(0, 0));
  EXPECT_EQ(cell_at_key(0, 19, 14), GLYPH_TOP_LEFT);
  EXPECT_EQ(cell_at_key(0, 31, 18), GLYPH_BOTTOM_RIGHT);
}

// The chosen item's own command runs, once, after the menu has closed.
TEST_F(MenusTest, CommandMenuRunsTheChosenItemsCommandAfterClosing) {
  struct Case {
    std::string keys;
    std::vector<int> ran;  // items
  } cases[] = {
      {"\r", {0}},       {"b", {1}},          {"C", {2}},          {down() + "\r", {1}},
      {"\x0A\x0A\r", {2}}, {"\x1B", {}},         {"x\x1B", {}},       {up() + up() + "\r", {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    command_runs().clear();
    feed_keys(k.keys + "\x7F");
    run_command_menu(20, 15, 11, COMMANDS, ATTR);
    EXPECT_EQ(read_key(), 0x7F) << "the menu read past its answer";
    EXPECT_EQ(copy_planes(), before);
    ASSERT_EQ(command_runs().size(), k.ran.size());
    for (size_t i = 0; i < k.ran.size(); ++i) {
      EXPECT_EQ(command_runs()[i].item, k.ran[i]);
      EXPECT_EQ(command_runs()[i].windows_open, 1) << "a command ran under the menu's window";
    }
  }
}

TEST_F(MenusTest, CommandMenuWithoutAWindowRunsNothing) {
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(1, 1, 2, 1, ATTR), 0);
  command_runs().clear();
  feed_keys("\r");
  run_command_menu(20, 15, 11, COMMANDS, ATTR);
  EXPECT_TRUE(command_runs().empty());
  EXPECT_EQ(read_key(), '\r');
  while (popup_stack.count > 1) popup_close_framed();
}

}  // namespace
