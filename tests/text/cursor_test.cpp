/*
 * Runs the cursor commands on small texts built from a compact notation and compares the slot's
 * cursor, window and record pointers with hand-worked or modelled results. The commands take their
 * input from global state, so a case sets window_height if it needs another height, builds the
 * text, sets the mode, places the cursor and only then calls the command. Table rows rebuild their
 * text, so one failing row does not disturb the next. Paging, jumps to the text's ends and jumps
 * by file line also check which record the window starts at. The last test needs no slot: it
 * checks how bytes are classified as halves of double-byte characters.
 */
#include "text/cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"

namespace {

// One row of a move table: the text, the start, the command and the place it must end at. Lines
// and columns count from 1, and a line here is a record of at most 80 bytes, not a line of the
// file.
struct Move {
  const char* what;
  // In the notation $ is a CR, | ends a record, + before it marks a full record whose line goes
  // on, = marks one padded because a double-byte character did not fit into column 80, and ~ is
  // one column of a tab.
  std::string text;
  // With 0 the cursor is bound to the text; with 1 it may stand beyond the end of a line, up to
  // column 80.
  int free_mode;
  LineNo line;
  int column;
  void (*op)();
  LineNo want_line;
  int want_column;
};

const std::string kDb = "<82A0>";  // a double-byte character

// The reset before a test gives it known globals; the one after it keeps a changed window_height
// or a leftover text from reaching tests of other suites in the same program.
class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

void run_moves(const Move* moves, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Move& m = moves[i];
    SCOPED_TRACE(m.what);
    build_text(0, m.text);
    current_slot->free_mode = static_cast<int16_t>(m.free_mode);
    place_cursor(m.line, m.column);
    m.op();
    EXPECT_EQ(current_slot->cursor_line, m.want_line);
    EXPECT_EQ(current_slot->cursor_column, m.want_column);
    EXPECT_SLOT_OK(*current_slot);
    // An empty string means there is no complaint about the cursor; comparing with it, rather than
    // testing a flag, prints the complaint when the check fails.
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

}  // namespace

TEST_F(CursorTest, VerticalMoves) {
  const std::string db5 = "abcd" + kDb + "ef$|";
  // Four records: 79 bytes and padding, the moved character with "x" and its CR, a full record of
  // 80, and "c". Column 80 is thus a real position in record 3 but not in record 1.
  const std::string padded = rep(79, 'a') + "=|" + kDb + "x$|" + rep(80, 'b') + "+|c";
  // After the column is bounded it is still fitted to the characters of the new record. In
  // "ab~~~~~~x~~~~~~~y" the second tab fills columns 10 to 16, so column 13 goes back to the stop
  // at 9. Where that stop is the second half of a character in columns 8 and 9, the cursor goes
  // back once more, to 8.
  const Move moves[] = {
      {"up on record 1 keeps even the column", "abc$|def", 0, 1, 3, line_up, 1, 3},
      {"down on the last record keeps the column", "abc$|def", 1, 2, 40, line_down, 2, 40},
      {"bound: down onto a short line lands on its CR", (rep(60, 'x') + "$|abc$|"), 0, 1, 40, line_down, 2, 4},
      {"bound: down onto the empty last record", (rep(60, 'x') + "$|"), 0, 1, 40, line_down, 2, 1},
      {"free: down onto a short line keeps the column", (rep(60, 'x') + "$|abc$|"), 1, 1, 40, line_down, 2, 40},
      {"down into a tab goes to the stop before it", "abcdefgh$|ab~~~~~~x$|", 0, 1, 6, line_down, 2, 1},
      {"up into the middle of a tab", "ab~~~~~~x~~~~~~~y$|abcdefghijklmnopqrs", 0, 2, 13, line_up, 1, 9},
      // the stop before the cursor is the second half of a character before the tab
      {"down into a tab whose stop halves a character", ("abcdefghijklmnopqrs$|abcdefg" + kDb + "~~~~~~~x"), 0, 1,
       12, line_down, 2, 8},
      {"down onto a second half steps back", ("abcdefgh$|" + db5), 0, 1, 6, line_down, 2, 5},
      {"down from column 80 onto a padded record", (rep(80, 'z') + "+|" + padded), 1, 1, 80, line_down, 2, 79},
      {"free: up from column 80 onto a padded record", padded, 1, 2, 80, line_up, 1, 79},
      {"up scrolls the window", "a$|b$|c$|d", 0, 3, 1, line_up, 2, 1},
  };
  run_moves(moves, std::size(moves));
}

TEST_F(CursorTest, UpFromFirstWindowRowScrolls) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line$|";
  build_text(0, text);
  place_cursor(30, 1);  // the window starts at record 30
  line_up();
  EXPECT_EQ(current_slot->top_line, 29);
  EXPECT_SLOT_OK(*current_slot);
  place_cursor(29, 1);
  // Moves the window by hand to get the cursor onto its bottom row: from 7, the 23 rows end at
  // record 29. top_line and top_record name the same record, so both have to be set.
  current_slot->top_line = 7;
  current_slot->top_record = record_at(*current_slot, 7);
  line_down();
  EXPECT_EQ(current_slot->top_line, 8);  // record 30 is below the 23 rows from 7
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(CursorTest, HorizontalMoves) {
  const std::string tabbed = "ab~~~~~~x$|";
  const std::string db = "a" + kDb + "b$|";
  const std::string padded = rep(79, 'a') + "=|" + kDb + "x$|";
  // A tab or a double-byte character is one step, whichever of its columns the cursor starts from:
  // with a tab in columns 3 to 8, going right from 3 or from 5 leads to 9. At the edge of a record
  // the step goes on in the neighbour, and where there is none the cursor stays on the character's
  // first byte.
  const Move moves[] = {
      {"left from behind a tab to its first byte", tabbed, 0, 1, 9, char_left, 1, 3},
      {"right from a tab's first byte over it", tabbed, 0, 1, 3, char_right, 1, 9},
      {"right from the middle of a tab to the next stop", tabbed, 0, 1, 5, char_right, 1, 9},
      {"left from a tab stop on the record's second tab", "~~~~~~~~~~~~~~~~x", 0, 1, 9, char_left, 1, 1},
      {"left onto a double-byte character", db, 0, 1, 4, char_left, 1, 2},
      {"right over a double-byte character", db, 0, 1, 2, char_right, 1, 4},
      {"left at column 1 goes to the previous CR", "abc$|def", 0, 2, 1, char_left, 1, 4},
      {"left at column 1 onto an empty middle record", "$|<20>|def", 0, 3, 1, char_left, 2, 1},
      {"left at the very beginning does nothing", "abc$|def", 0, 1, 1, char_left, 1, 1},
      {"bound: right on a CR goes to the next record", "abc$|def", 0, 1, 4, char_right, 2, 1},
      {"bound: right to the append position of the last record", "abc$|def", 0, 2, 3, char_right, 2, 4},
      {"bound: right stops at the append position", "abc$|def", 0, 2, 4, char_right, 2, 4},
      {"bound: a last double-byte character leads to the append position", ("x$|a" + kDb), 0, 2, 2, char_right,
       2, 4},
      {"free: right goes on beyond the end", "abc$|def", 1, 2, 4, char_right, 2, 5},
      {"free: right stops at column 80 of the last record", "abc$|def", 1, 2, 80, char_right, 2, 80},
      {"free: right at column 80 goes to the next record", "abc$|def", 1, 1, 80, char_right, 2, 1},
      {"right never stops on a padded column 80", padded, 0, 1, 79, char_right, 2, 1},
      {"free: right over the character at 79 of a padded record", (rep(77, 'a') + kDb + "=|b"), 1, 1, 78,
       char_right, 2, 1},
      {"left from column 1 onto a padded record", padded, 0, 2, 1, char_left, 1, 79},
      {"left from column 1 onto a full record ending in a double-byte character", (rep(78, 'a') + kDb + "+|b"), 0,
       2, 1, char_left, 1, 79},
      {"left from column 1 onto a full record ending in a tab", (rep(72, 'a') + "~~~~~~~~+|b"), 0, 2, 1, char_left,
       1, 73},
      {"right over the last tab of a full record", (rep(72, 'a') + "~~~~~~~~+|b"), 0, 1, 73, char_right, 2, 1},
      {"right over the last tab of the text stays", (rep(72, 'a') + "~~~~~~~~"), 0, 1, 73, char_right, 1, 73},
      // A full last record (left by a failed allocation) has no column 81.
      {"bound: right at the end of a full last record", rep(80, 'a'), 0, 1, 80, char_right, 1, 80},
      {"bound: double-byte character ending a full last record", (rep(78, 'a') + kDb), 0, 1, 79, char_right, 1,
       79},
  };
  run_moves(moves, std::size(moves));
}

TEST_F(CursorTest, TabWidthsDecideTheStops) {
  for (int w = 1; w <= 9; ++w) {
    SCOPED_TRACE(w);
    // "a", a tab from column 2 up to the next stop, "b" just behind it
    int stop = w == 1 ? 2 : w + 1;
    // For w = 8 the stop is 9, so seven tab bytes fill columns 2 to 8 and "b" stands in 9. For w =
    // 1 column 2 is a stop itself and the count would be 0; the extra one gives a tab one column
    // wide, with "b" in 3.
    build_text(0, "a" + rep(stop - 2 + (w == 1 ? 1 : 0), '~') + "b$", w);
    place_cursor(1, 2);
    char_right();
    EXPECT_EQ(current_slot->cursor_column, w == 1 ? 3 : stop);
    // The way back ends on the tab's first byte in column 2, not on the tab stop in column 1,
    // because the tab begins behind the "a".
    char_left();
    EXPECT_EQ(current_slot->cursor_column, 2);
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

TEST_F(CursorTest, PagesOverlapByOneRow) {
  std::string text;
  for (int i = 0; i < 99; ++i) text += "x$|";
  build_text(0, text + "end");
  ASSERT_EQ(current_slot->line_count, 100);
  place_cursor(1, 2);
  page_down();
  // A page is 22 records, one less than the 23 text rows, so record 23 goes from the bottom row to
  // the top one. The cursor goes with it, to column 1.
  EXPECT_EQ(current_slot->top_line, 23);
  EXPECT_EQ(current_slot->cursor_line, 23);
  EXPECT_EQ(current_slot->cursor_column, 1);
  EXPECT_SLOT_OK(*current_slot);
  // The tops are 45, 67 and then 78: a whole page would give 89, but the window stops where the
  // last record is on its bottom row, 100 - 23 + 1 = 78.
  for (int i = 0; i < 3; ++i) page_down();
  EXPECT_EQ(current_slot->top_line, 78);  // record 100 on the bottom row
  page_down();
  EXPECT_EQ(current_slot->top_line, 78);
  EXPECT_SLOT_OK(*current_slot);

  place_cursor(12, 1);
  // Less than a page from the start: 10 - 22 is below 1, so the window stops at record 1.
  current_slot->top_line = 10;
  current_slot->top_record = record_at(*current_slot, 10);
  page_up();
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_EQ(current_slot->cursor_line, 1);
  EXPECT_SLOT_OK(*current_slot);
  // Record 50 is outside the window, so placing the cursor there makes it the top row, and a page
  // up gives 50 - 22 = 28.
  place_cursor(50, 1);
  page_up();
  EXPECT_EQ(current_slot->top_line, 28);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(CursorTest, PagesInSplitWindow) {
  // A height of 12 leaves 11 text rows and a page of 10. With 12 records the top can be 2 at most
  // (12 - 11 + 1), so the page down from the start moves by a single record.
  window_height = 12;
  std::string text;
  for (int i = 0; i < 11; ++i) text += "x$|";
  build_text(0, text);  // 12 records: just as many as N
  place_cursor(3, 2);
  page_down();
  EXPECT_EQ(current_slot->top_line, 2);  // 10 rows on, the last record on row 11
  EXPECT_EQ(current_slot->cursor_line, 2);
  EXPECT_SLOT_OK(*current_slot);
  page_up();
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_SLOT_OK(*current_slot);
}

// When all records fit into the window even the cursor stays, though a page that scrolls would put
// it into column 1.
TEST_F(CursorTest, PagesInShortTextDoNothing) {
  build_text(0, "abc$|def$|ghi");
  for (void (*op)() : {page_down, page_up}) {
    // Placed anew for both commands, so that the second does not depend on what the first left
    // behind.
    place_cursor(2, 3);
    op();
    EXPECT_EQ(current_slot->cursor_line, 2);
    EXPECT_EQ(current_slot->cursor_column, 3);
  }
}

TEST_F(CursorTest, TextTop) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "x$|";
  build_text(0, text);
  place_cursor(50, 2);
  text_top();
  EXPECT_EQ(current_slot->cursor_line, 1);
  EXPECT_EQ(current_slot->cursor_column, 1);
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_SLOT_OK(*current_slot);
}

// The bottom of the text: the last record, the column fitted as after a
// vertical move, the last record on the window's bottom row (row N - 1).
TEST_F(CursorTest, TextBottom) {
  std::string lines;
  for (int i = 0; i < 59; ++i) lines += "x$|";
  struct Case {
    const char* what;
    std::string text;
    LineNo window;  // window_height
    int free_mode;
    LineNo line;
    int column;
    LineNo want_line;
    int want_column;
    // The last record minus the text rows plus one, but not below 1: 60 - 23 + 1 = 38 in the full
    // window, 60 - 11 + 1 = 50 in the split one. With 24 records the top is 2, with 23 it is still
    // 1.
    LineNo want_top;
  } cases[] = {
      {"bound: onto the empty last record", lines + "", 24, 0, 1, 5, 60, 1, 38},
      {"bound: onto a short last record lands on its last byte", lines + "abc", 24, 0, 3, 40, 60, 3, 38},
      {"free: the column stays", lines + "abc", 24, 1, 3, 40, 60, 40, 38},
      {"split window: eleven text rows", lines + "abc", 12, 0, 1, 2, 60, 2, 50},
      {"onto the second half of a double-byte character", lines + "abcd" + kDb + "e", 24, 0, 1, 6, 60, 5, 38},
      {"into a tab", lines + "ab~~~~~~x", 24, 0, 1, 6, 60, 1, 38},
      {"free: column 80 behind a full continued record", lines + rep(80, 'z') + "+|q", 24, 1, 1, 80,
       61, 80, 39},
      {"a text that fits keeps record 1 at the top", "abc$|def$|gh", 24, 0, 1, 3, 3, 2, 1},
      {"one record more than the rows", lines.substr(0, 3 * 23) + "z", 24, 0, 1, 1, 24, 1, 2},
      {"as many records as the rows", lines.substr(0, 3 * 22) + "z", 24, 0, 5, 1, 23, 1, 1},
      {"on the last record already", "abc$|def", 24, 0, 2, 2, 2, 2, 1},
      {"a text of one empty record", "", 24, 0, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every row, since the value 12 of the split case would otherwise stay for the rows
    // after it.
    window_height = c.window;
    build_text(0, c.text);
    current_slot->free_mode = static_cast<int16_t>(c.free_mode);
    place_cursor(c.line, c.column);
    text_bottom();
    EXPECT_EQ(current_slot->cursor_line, c.want_line);
    EXPECT_EQ(current_slot->cursor_column, c.want_column);
    EXPECT_EQ(current_slot->top_line, c.want_top);
    // The slot keeps line numbers and record pointers side by side. A command that moved only the
    // number would pass the checks above and fail here.
    EXPECT_EQ(current_slot->current, current_slot->last);
    EXPECT_EQ(current_slot->top_record, record_at(*current_slot, c.want_top));
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

// From the bottom the way back is the one the top offers: HOME again gives
// the text as it was loaded.
TEST_F(CursorTest, TextBottomThenTop) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line$|";
  build_text(0, text);
  place_cursor(40, 3);
  // The hundred CRs make 101 records, the last one empty, so the top becomes 101 - 23 + 1 = 79.
  text_bottom();
  EXPECT_EQ(current_slot->cursor_line, 101);
  EXPECT_EQ(current_slot->top_line, 79);
  text_top();
  EXPECT_EQ(current_slot->cursor_line, 1);
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_EQ(current_slot->top_record, current_slot->first);
  EXPECT_SLOT_OK(*current_slot);
}

// The start and end of the cursor's line: the line as the file has it, over
// every record it runs through.
TEST_F(CursorTest, LineStartAndEnd) {
  const std::string three = rep(80, 'a') + "+|" + rep(80, 'b') + "+|ccc$|";  // one line of three records
  const std::string padded = rep(79, 'a') + "=|" + kDb + "x$|";
  // line_end follows the records until one ends the line, and lands on its CR, or behind the last
  // byte where the text ends without one: "def" gives column 4. line_start goes back until the
  // record before belongs to another line. A padded record continues its line just as a full one
  // does.
  const Move moves[] = {
      {"end: onto the line end of a short line", "abc$|def", 0, 1, 1, line_end, 1, 4},
      {"end: behind the last byte of the text", "abc$|def", 0, 2, 1, line_end, 2, 4},
      {"end: of an empty line", "abc$|$|def", 0, 2, 1, line_end, 2, 1},
      {"end: of the empty last record", "abc$|", 0, 2, 1, line_end, 2, 1},
      {"end: a line of three records, from the first", three + "z", 0, 1, 5, line_end, 3, 4},
      {"end: from the middle record", three + "z", 0, 2, 80, line_end, 3, 4},
      {"end: the last line of three records", rep(80, 'a') + "+|" + rep(80, 'b') + "+|ccc", 0, 1, 1, line_end, 3, 4},
      {"end: over a padded record", padded, 0, 1, 10, line_end, 2, 4},
      {"end: free cursor beyond the line comes back", "abc$|def", 1, 1, 40, line_end, 1, 4},
      {"end: behind a double-byte character at the text's end", "ab" + kDb, 0, 1, 1, line_end, 1, 5},
      {"start: from the third record of a line", "x$|" + three, 0, 4, 3, line_start, 2, 1},
      {"start: from the line end", "abc$|def$|", 0, 2, 4, line_start, 2, 1},
      {"start: of the first line", three, 0, 2, 7, line_start, 1, 1},
      {"start: over a padded record", padded, 0, 2, 3, line_start, 1, 1},
  };
  run_moves(moves, std::size(moves));
}

// The window follows only when the cursor leaves it: to the bottom row for
// an end below, to the top row for a start above.
TEST_F(CursorTest, LineStartAndEndMoveTheWindowOnlyWhenNeeded) {
  std::string long_line;
  for (int i = 0; i < 60; ++i) long_line += rep(80, 'a') + "+|";
  const std::string text = "x$|" + long_line + "end$|y";  // records 2 to 62 are one line
  struct Case {
    const char* what;
    LineNo window, line, top;
    void (*op)();
    // An end below gives the top 62 - 23 + 1 = 40, or 62 - 11 + 1 = 52 when split. From 40 the
    // window already reaches record 62 and must not move.
    LineNo want_line, want_top;
  } cases[] = {
      {"end below the window", 24, 2, 2, line_end, 62, 40},
      {"end below the split window", 12, 2, 2, line_end, 62, 52},
      {"end inside the window", 24, 40, 40, line_end, 62, 40},
      {"start above the window", 24, 62, 50, line_start, 2, 2},
      {"start inside the window", 24, 20, 1, line_start, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_height = c.window;
    build_text(0, text);
    // The first call makes c.top the top row. The second finds its record on screen and so moves
    // only the cursor.
    place_cursor(c.top, 1);
    place_cursor(c.line, 1);
    c.op();
    EXPECT_EQ(current_slot->cursor_line, c.want_line);
    EXPECT_EQ(current_slot->top_line, c.want_top);
    EXPECT_EQ(current_slot->top_record, record_at(*current_slot, c.want_top));
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

// Going to a line by the file's count of lines, compared with a plain model
// (the record where each line begins) over random texts of short, empty and
// long lines, with and without a final line break.
TEST_F(CursorTest, GotoFileLineFindsTheLinesStart) {
  // The fixed seed gives the same texts in every run, so a round number in a failure message is
  // enough to find the text again.
  std::mt19937 rng(25);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    window_height = round % 3 == 0 ? 12 : 24;
    int lines = 1 + static_cast<int>(rng() % 40);
    bool final_break = rng() % 2;
    std::string desc;
    std::vector<LineNo> starts;  // record of each line's start
    LineNo record = 1;
    for (int k = 0; k < lines; ++k) {
      starts.push_back(record);
      int shape = static_cast<int>(rng() % 4);
      // A quarter of the lines are empty, a quarter have up to 399 bytes and so may run over
      // several records, and the rest fit into one record with their CR.
      int length = shape == 0 ? 0 : shape == 3 ? static_cast<int>(rng() % 400) : static_cast<int>(rng() % 79);
      bool last = k == lines - 1;
      bool cr = !last || final_break;
      if (!cr && length > 0 && length % 80 == 0) --length;  // a full last record has a record after it
      if (!cr && length == 0 && k > 0) length = 1;  // else the same text as a final line break
      // Records of 80 bytes, the CR in the record after a full one.
      int left = length;
      // A line of 165 bytes gives two full records and one of 5. One of exactly 80 with a CR gives
      // a full record and then a record holding the CR alone, which still belongs to the same
      // line.
      while (left >= 80 || (left == 80 && cr)) {
        desc += rep(80, 'a' + k % 26) + "+|";
        left -= 80;
        ++record;
      }
      desc += rep(left, 'a' + k % 26);
      if (cr) desc += "$";
      if (!last) {
        desc += "|";
        ++record;
      }
    }
    if (final_break) desc += "|";  // the empty record after the break, no line
    build_text(0, desc);
    // Checks the model's record count against the built text first; if they disagreed, the starts
    // below would be wrong and the failures would say nothing about goto_file_line.
    ASSERT_EQ(current_slot->line_count, record + (final_break ? 1 : 0)) << desc;
    // Also asks for two lines past the end, which must give the start of the last line: with 5
    // lines, 6 and 7 both lead to starts[4].
    for (LineNo n = 1; n <= lines + 2; ++n) {
      SCOPED_TRACE(n);
      // A random start makes the line sought lie above, below or inside the window, so that the
      // result cannot depend on where the cursor was.
      place_cursor(static_cast<LineNo>(1 + rng() % current_slot->line_count), 1);
      goto_file_line(n);
      LineNo want = starts[std::min<LineNo>(n, lines) - 1];
      ASSERT_EQ(current_slot->cursor_line, want);
      ASSERT_EQ(current_slot->cursor_column, 1);
      ASSERT_EQ(current_slot->current, record_at(*current_slot, want));
      ASSERT_EQ(current_slot->top_record, record_at(*current_slot, current_slot->top_line));
      ASSERT_GE(want, current_slot->top_line);
      // The last text row is top_line + window_height - 2: from top 45 in a window of 12, rows 45
      // to 55 are visible.
      ASSERT_LT(want, current_slot->top_line + window_height - 1);
      ASSERT_EQ(cursor_problem(*current_slot), "");
    }
  }
}

// A line that is not on screen comes to the middle of the window; one on
// screen leaves the window where it is.
TEST_F(CursorTest, GotoFileLineCentresALineOffScreen) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line$|";
  struct Case {
    LineNo window, top, n, want_top;
  } cases[] = {
      {24, 1, 50, 39}, {24, 1, 23, 1}, {24, 1, 24, 13}, {12, 1, 50, 45}, {24, 80, 3, 1}, {24, 60, 70, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << " top " << c.top << " line " << c.n);
    window_height = c.window;
    build_text(0, text);
    place_cursor(c.top, 1);
    goto_file_line(c.n);
    EXPECT_EQ(current_slot->cursor_line, c.n);
    EXPECT_EQ(current_slot->top_line, c.want_top);
    EXPECT_SLOT_OK(*current_slot);
  }
}

// A byte's value alone does not tell which half of a character it is; that depends on how the
// bytes before it pair up.
TEST(SjisPosition, ScansFromTheStart) {
  const unsigned char a[] = {0x82, 0xA0, 0x41};
  EXPECT_TRUE(sjis_lead_at(a, 0));
  EXPECT_FALSE(sjis_lead_at(a, 1));
  EXPECT_FALSE(sjis_lead_at(a, 2));
  EXPECT_FALSE(sjis_second_at(a, 0));
  EXPECT_TRUE(sjis_second_at(a, 1));
  EXPECT_FALSE(sjis_second_at(a, 2));
  // the second half 0x82 looks like a lead byte but is not one
  const unsigned char b[] = {0x41, 0x82, 0x82, 0xA0};
  EXPECT_TRUE(sjis_lead_at(b, 1));
  EXPECT_FALSE(sjis_lead_at(b, 2));
  EXPECT_TRUE(sjis_second_at(b, 2));
  // 0x82 at index 2 is used up as a second half, so 0xA0 behind it begins a new character and,
  // being no lead byte, stands alone.
  EXPECT_FALSE(sjis_lead_at(b, 3));
  EXPECT_FALSE(sjis_second_at(b, 3));
  // every index of random byte strings agrees with a scan from the start
  unsigned seed = 7;
  for (int n = 0; n < 2000; ++n) {
    unsigned char bytes[12];
    for (unsigned char& b : bytes) {
      seed = seed * 1103515245 + 12345;
      // About a third of the bytes are 0x41 and the others lie between 0x80 and 0xFF, which gives
      // runs where lead bytes and second halves look alike. The unsigned seed wraps around, which
      // is well defined.
      b = static_cast<unsigned char>((seed >> 16) % 3 == 0 ? 0x41 : 0x80 + (seed >> 8) % 0x80);
    }
    int i = 0;
    bool lead[12] = {};
    // The reference scan: a lead byte takes the byte after it along, whatever its value. A lead
    // byte at index 11 has no partner but is still marked, and the step to 13 ends the loop.
    while (i < 12) {
      if (is_lead_byte(bytes[i])) {
        lead[i] = true;
        i += 2;
      } else {
        ++i;
      }
    }
    for (int k = 0; k < 12; ++k) ASSERT_EQ(sjis_lead_at(bytes, k), lead[k]) << n << " " << k;
  }
  // 0x80 counts as a lead byte in the store
  const unsigned char c[] = {0x80, 0x41};
  EXPECT_TRUE(sjis_second_at(c, 1));
}
