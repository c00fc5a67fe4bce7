// The CTRL-Q keys and the End key, through the command loop's dispatch, on
// texts built in memory.
#include "frame/prefix_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "frame/command_loop.h"
#include "keyboard/key_input.h"
#include "support/fresh_screen.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/console.h"
#include "system/keys.h"
#include "text/text_store.h"

namespace {

struct Press {
  std::string bytes;
  int ctrl = 0;
};

Press ctrl(char letter) { return {std::string(1, static_cast<char>(letter & 0x1F)), 1}; }
Press key(const std::string& bytes) { return {bytes, 0}; }

// Queues every press, then lets the loop's dispatch read one key and
// whatever that key reads itself; the queue must be used up exactly.
void dispatch(const std::vector<Press>& presses) {
  for (const Press& p : presses)
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(p.bytes.data()), static_cast<int>(p.bytes.size()),
                        p.ctrl);
  const unsigned char end = '~';
  sys_queue_key_bytes(&end, 1, 0);
  int b = read_key();
  dispatch_key(b, ctrl_held());
  EXPECT_EQ(read_key(), '~') << "keys left unread or read beyond";
  sys_clear_key_queue();
}

class PrefixKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    text_count = 1;
    console_take_bells();
  }
  void TearDown() override { reset_program_state(); }
};

// Records 4 to 6 are one line of three records.
const std::string three = rep(80, 'a') + "+|" + rep(80, 'b') + "+|ccc$|";
const std::string text = "abc$|  xyz$|$|" + three + "end";

struct Case {
  const char* what;
  LineNo line;
  int column;
  std::vector<Press> keys;
  LineNo want_line;
  int want_column;
  int bells;
  std::string after = text;
};

void run_cases(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    build_text(0, text);
    text_count = 1;
    place_cursor(c.line, c.column);
    console_take_bells();
    dispatch(c.keys);
    EXPECT_EQ(current_slot->cursor_line, c.want_line);
    EXPECT_EQ(current_slot->cursor_column, c.want_column);
    EXPECT_EQ(console_take_bells(), c.bells);
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

}  // namespace

TEST_F(PrefixKeysTest, EveryKeyAfterCtrlQ) {
  const std::string f1("\x1C\x21", 2);
  const Case cases[] = {
      {"S: start of the line, from its third record", 6, 3, {ctrl('Q'), ctrl('S')}, 4, 1, 0},
      {"s without CTRL", 2, 5, {ctrl('Q'), key("s")}, 2, 1, 0},
      {"D: end of the line, not of the record", 4, 7, {ctrl('Q'), ctrl('D')}, 6, 4, 0},
      {"D on the last line: behind its last byte", 7, 1, {ctrl('Q'), key("D")}, 7, 4, 0},
      {"D on an empty line", 3, 1, {ctrl('Q'), key("d")}, 3, 1, 0},
      {"R: top of the text", 6, 2, {ctrl('Q'), ctrl('R')}, 1, 1, 0},
      {"C: bottom of the text", 1, 2, {ctrl('Q'), ctrl('C')}, 7, 2, 0},
      // the search as F3 F: the string, then N at the question
      {"F: searches from the cursor", 1, 1, {ctrl('Q'), ctrl('F'), key("xyz\r"), key("N")}, 2, 3, 1},
      {"F: nothing found, the cursor stays", 2, 4, {ctrl('Q'), key("f"), key("abc\r"), key(" ")}, 2, 4, 1},
      {"F: ESC at the prompt", 2, 4, {ctrl('Q'), key("F"), key("\x1B")}, 2, 4, 0},
      // the replacement with a question at each match, as F3 S
      {"A: replaces where the user says yes",
       1,
       1,
       {ctrl('Q'), ctrl('A'), key("xyz\r"), key("Q\r"), key("Y"), key(" ")},
       1,
       1,
       2,
       "abc$|  Q$|$|" + three + "end"},
      {"A: ESC at the question leaves the cursor on the match",
       1,
       2,
       {ctrl('Q'), key("a"), key("end\r"), key("E\r"), key("\x1B")},
       7,
       1,
       1},
      {"an unknown letter beeps", 2, 3, {ctrl('Q'), key("z")}, 2, 3, 1},
      {"an unknown control key beeps", 2, 3, {ctrl('Q'), ctrl('E')}, 2, 3, 1},
      {"a digit beeps", 2, 3, {ctrl('Q'), key("1")}, 2, 3, 1},
      {"a programmed key beeps and is read whole", 2, 3, {ctrl('Q'), key(f1)}, 2, 3, 1},
      {"a double-byte character beeps and is read whole", 2, 3, {ctrl('Q'), key("\x82\xa0")}, 2, 3, 1},
      {"ESC beeps", 2, 3, {ctrl('Q'), key("\x1B")}, 2, 3, 1},
  };
  run_cases(cases, std::size(cases));
}

// CTRL-Q I asks for a line number: lines as the file counts them.
TEST_F(PrefixKeysTest, GotoLineCountsTheFilesLines) {
  const Case cases[] = {
      {"line 4 is record 4", 1, 2, {ctrl('Q'), ctrl('I'), key("4\r")}, 4, 1, 0},
      {"line 5 begins after the line of three records", 1, 2, {ctrl('Q'), key("i"), key("5\r")}, 7, 1, 0},
      {"beyond the end: the last line", 1, 2, {ctrl('Q'), key("I"), key("99\r")}, 7, 1, 0},
      {"a number of ten digits", 1, 2, {ctrl('Q'), key("I"), key("9999999999\r")}, 7, 1, 0},
      {"digits then other characters: the digits count", 1, 2, {ctrl('Q'), key("I"), key("2x\r")}, 2, 1, 0},
      {"ESC does nothing", 5, 2, {ctrl('Q'), key("I"), key("3\x1B")}, 5, 2, 0},
      {"an empty answer does nothing", 5, 2, {ctrl('Q'), key("I"), key("\r")}, 5, 2, 0},
      {"0 beeps", 5, 2, {ctrl('Q'), key("I"), key("0\r")}, 5, 2, 1},
      {"not a number beeps", 5, 2, {ctrl('Q'), key("I"), key("x\r")}, 5, 2, 1},
  };
  run_cases(cases, std::size(cases));
}

// A line far down in a text of long lines comes to the middle of the window.
TEST_F(PrefixKeysTest, GotoLineOnATextOfLongLines) {
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += rep(80, 'x') + "+|" + rep(80, 'y') + "+|line$|";
  build_text(0, long_text + "last");
  text_count = 1;
  dispatch({ctrl('Q'), ctrl('I'), key("30\r")});
  EXPECT_EQ(current_slot->cursor_line, 29 * 3 + 1);
  EXPECT_EQ(current_slot->cursor_column, 1);
  EXPECT_EQ(current_slot->top_line, 29 * 3 + 1 - 11);
  dispatch({ctrl('Q'), ctrl('I'), key("41\r")});
  EXPECT_EQ(current_slot->cursor_line, 121);
  dispatch({ctrl('Q'), ctrl('D')});
  EXPECT_EQ(current_slot->cursor_column, 5);
  dispatch({ctrl('Q'), ctrl('I'), key("1\r")});
  EXPECT_EQ(current_slot->cursor_line, 1);
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_SLOT_OK(*current_slot);
}

// A setting that gives Q to a command takes the prefix away: the command
// runs, and the next key is a key of its own.
TEST_F(PrefixKeysTest, ASettingOnQWins) {
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "x$|";
  const struct {
    const char* what;
    int16_t Settings::*setting;
    LineNo want_line, want_count;
  } cases[] = {
      {"pageup on Q", &Settings::pageup, 19, 61},
      {"linedown on Q", &Settings::linedown, 42, 61},
      {"delline on Q", &Settings::delline, 41, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, lines);
    text_count = 1;
    place_cursor(41, 1);
    settings.*c.setting = 0x11;
    dispatch({ctrl('Q')});
    EXPECT_EQ(current_slot->cursor_line, c.want_line);
    EXPECT_EQ(current_slot->line_count, c.want_count);
    std::string before = render_text(*current_slot);
    dispatch({key("s")});
    EXPECT_EQ(render_text(*current_slot).size(), before.size() + 1);  // typed, not a prefix key
    reset_settings();
  }
}

// The End key (HELP) goes to the end of the line.
TEST_F(PrefixKeysTest, EndKeyGoesToTheEndOfTheLine) {
  const std::string help("\x1C\x3E", 2);
  const Case cases[] = {
      {"from the first record of three", 4, 1, {key(help)}, 6, 4, 0},
      {"on a short line", 2, 1, {key(help)}, 2, 6, 0},
      {"on the last line", 7, 2, {key(help)}, 7, 4, 0},
  };
  run_cases(cases, std::size(cases));
}
