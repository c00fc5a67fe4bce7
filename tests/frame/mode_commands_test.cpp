// The mode switches of the current text.
#include "frame/mode_commands.h"

#include <gtest/gtest.h>

#include "frame/command_fixture.h"

namespace {

// Calls the mode commands directly and checks the current text's flags and cursor. Each call flips
// one flag; turning free mode off must also bring a cursor standing beyond the text back to a
// column the line has.
class ModeCommands : public CommandFixture {};

TEST_F(ModeCommands, ModeSwitchesToggleAndRedrawTheirField) {
  open_one({"abc"});
  insert_mode_command();
  EXPECT_EQ(slots[0].insert_mode, 0);
  insert_mode_command();
  EXPECT_EQ(slots[0].insert_mode, 1);
  indent_mode_command();
  EXPECT_EQ(slots[0].indent_mode, 0);
  indent_mode_command();
  EXPECT_EQ(slots[0].indent_mode, 1);
  free_mode_command();
  EXPECT_EQ(slots[0].free_mode, 1);
  EXPECT_EQ(slots[0].cursor_column, 1);
}

struct FreeOffCase {
  const char* name;
  std::vector<std::string> lines;
  LineNo line;
  int column;
  // A line with a break allows its CR, so "abc" gives 4; the last line has none and gives 3. Six
  // tab bytes after "ab" fill columns 3 to 8, hence 9.
  int expected;
};

TEST_F(ModeCommands, FreeModeOffPullsTheCursorBackOntoTheLine) {
  const FreeOffCase cases[] = {
      {"beyond a line break: onto the CR", {"abc", "x"}, 1, 40, 4},
      {"beyond the last line: onto its last character", {"x", "abc"}, 2, 40, 3},
      {"beyond an empty last line: column 1", {"x", ""}, 2, 10, 1},
      {"a double-byte character at the end: onto its first half", {"x", "ab\x82\xA0"}, 2, 30, 3},
      {"a tab at the end of the last line: just after it", {"x", "ab\t\t\t\t\t\t"}, 2, 20, 9},
      {"within the line: unchanged", {"abcdef", "x"}, 1, 3, 3},
      {"on the CR itself: unchanged", {"abc", "x"}, 1, 4, 4},
  };
  for (const FreeOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    open_one(c.lines);
    // Free mode is set before the cursor is placed, as columns such as 40 lie beyond the line.
    slots[0].free_mode = 1;
    put_cursor(slots[0], c.line, c.column);
    free_mode_command();
    EXPECT_EQ(slots[0].free_mode, 0);
    EXPECT_EQ(slots[0].cursor_column, c.expected);
    EXPECT_EQ(slots[0].cursor_line, c.line);
    EXPECT_EQ(cursor_problem(slots[0]), "");
    // Every pass builds its text anew in slot 0, so the old lines are released first.
    free_slot_lines(0);
  }
}

}  // namespace
