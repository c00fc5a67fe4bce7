/*
 * Drives the editing keys through tables: a text is built from a short notation, the cursor
 * placed, one key run, and the rendered text and cursor compared with what the row expects. Line
 * commands, the scrolling of the window and the marked region have tests of their own beside the
 * tables. The last tests lower the far-heap budget once the text exists, to see which keys need a
 * new record and what they leave behind when they get none. Soundness of the slot is checked as
 * well as its text, because a broken link or count need not show in the rendering.
 */
#include "text/typing.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/far_heap.h"
#include "text/cursor.h"
#include "text/editing.h"

namespace {

enum Mode { INS = 1, OVR = 0 };

// One row of a table. The two modes at the end default to 0, so only rows that need free or indent
// mode name them.
struct Key {
  const char* what;
  // In this notation $ is a CR, | ends a record, ~ is one byte of a tab and angle brackets hold
  // the two bytes of a double-byte character. A + marks a full record whose line continues, an =
  // one padded with a filler in column 80.
  std::string before;
  LineNo line;
  int column;
  int insert_mode;
  std::function<void()> op;
  std::string after;
  LineNo want_line;
  int want_column;
  int free_mode = 0;
  int indent_mode = 0;
};

// The notation for the character that type_db types; the two must stay the same bytes.
const std::string kDb = "<82A0>";

// The table calls its operation without arguments, so these wrappers fix the character typed.
void type_x() { type_byte('x'); }
void type_db() { type_double_char(0x82, 0xA0); }

class TypingTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

// Runs the rows independently: the text is rebuilt for each, and the checks are EXPECTs, so a
// failing row does not stop those after it. The trace names the row.
void run_keys(const Key* keys, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Key& k = keys[i];
    SCOPED_TRACE(k.what);
    build_text(0, k.before);
    // The modes go into the slot before the cursor is placed, as free-mode rows put it beyond the
    // end of the line.
    current_slot->insert_mode = static_cast<int16_t>(k.insert_mode);
    current_slot->free_mode = static_cast<int16_t>(k.free_mode);
    current_slot->indent_mode = static_cast<int16_t>(k.indent_mode);
    place_cursor(k.line, k.column);
    k.op();
    EXPECT_EQ(render_text(*current_slot), k.after);
    EXPECT_EQ(current_slot->cursor_line, k.want_line);
    EXPECT_EQ(current_slot->cursor_column, k.want_column);
    EXPECT_SLOT_OK(*current_slot);
    // An empty string means that no problem was found with the cursor.
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

}  // namespace

TEST_F(TypingTest, TypedCharacters) {
  // In the free-mode rows the gap is filled with blanks: after abc, typing in column 10 fills
  // columns 4 to 9 and puts the x in 10. A byte 0D that is the second half of a character must not
  // be taken for the line's CR, or the blanks would go in before it.
  const Key keys[] = {
      {"insert", "abc$|", 1, 2, INS, type_x, "axbc$|", 1, 3},
      {"overwrite", "abc$|", 1, 2, OVR, type_x, "axc$|", 1, 3},
      {"overwrite on the CR joins the next line", "abc$|def$|", 1, 4, OVR, type_x, "abcxdef$|", 1, 5},
      {"overwrite a double-byte character with a byte", "a" + kDb + "b$|", 1, 2, OVR, type_x, "axb$|", 1, 3},
      {"overwrite a whole tab with a byte", "a~~~~~~~b$|", 1, 2, OVR, type_x, "axb$|", 1, 3},
      {"free: beyond the end of a line", "abc$|", 1, 10, INS, type_x, "abc      x$|", 1, 11, 1},
      {"free: beyond the end of the last record", "abc", 1, 10, INS, type_x, "abc      x", 1, 11, 1},
      {"free: a second half equal to a CR is no line end", "ab<820D>", 1, 10, INS, type_x, "ab<820D>     x", 1, 11,
       1},
      {"column 80 continues the line", rep(79, 'a') + "$|", 1, 80, INS, type_x, rep(79, 'a') + "x+|$|", 2, 1},
      {"column 80 of the last record appends a record", rep(79, 'a'), 1, 80, INS, type_x, rep(79, 'a') + "x+|", 2, 1},
      {"overwrite in column 80 of a continued record", rep(80, 'a') + "+|b", 1, 80, OVR, type_x,
       rep(79, 'a') + "x+|b", 2, 1},
      {"insert a double-byte character", "abcd$|", 1, 2, INS, type_db, "a" + kDb + "bcd$|", 1, 4},
      {"overwrite two bytes with a double-byte character", "abcd$|", 1, 1, OVR, type_db, kDb + "cd$|", 1, 3},
      {"a double-byte character whose second half would fall on the CR goes in before it", "abc$|def", 1, 3, OVR,
       type_db, "ab" + kDb + "$|def", 1, 5},
      {"overwrite on the CR with a double-byte character joins the next line", "abc$|def$|", 1, 4, OVR, type_db,
       "abc" + kDb + "def$|", 1, 6},
      {"overwrite half of the next character", "a" + kDb + "b$|", 1, 1, OVR, type_db, kDb + " b$|", 1, 3},
      {"double-byte character in column 80 pads the record", rep(79, 'a') + "$|", 1, 80, INS, type_db,
       rep(79, 'a') + "=|" + kDb + "$|", 2, 3},
      {"double-byte character in column 80 of the last record", rep(79, 'a'), 1, 80, INS, type_db,
       rep(79, 'a') + "=|" + kDb, 2, 3},
      {"overwrite: double-byte character in column 80 over a CR", rep(79, 'a') + "$|bc$|", 1, 80, OVR, type_db,
       rep(79, 'a') + "=|" + kDb + "$|", 2, 3},
      {"double-byte character in column 79 fills the record", rep(78, 'a') + "$|", 1, 79, INS, type_db,
       rep(78, 'a') + kDb + "+|$|", 2, 1},
      {"overwrite in column 79 of a padded record", rep(79, 'a') + "=|" + kDb + "$|", 1, 79, OVR, type_db,
       rep(78, 'a') + kDb + "+|" + kDb + "$|", 2, 1},
      {"typing before a double-byte character in column 79 goes on past the filler", rep(78, 'a') + kDb + "+|b", 1,
       79, INS, type_x, rep(78, 'a') + "x=|" + kDb + "b", 2, 1},
      {"typing at the front of a long line pushes through its records", "a" + rep(79, 'b') + "+|" + rep(80, 'c') +
       "+|d$|", 1, 1, INS, type_x, "xa" + rep(78, 'b') + "+|b" + rep(79, 'c') + "+|cd$|", 1, 2},
  };
  run_keys(keys, std::size(keys));
}

// The rest of the line is laid out again from column 1 of its new record. In the row with several
// records, 78 c and two d fill 80 columns exactly, so the CR ends up alone in a third record.
TEST_F(TypingTest, ReturnKey) {
  // Indent mode puts the cursor after the copied blanks or tabs: two blanks give column 3, a whole
  // tab column 9. In overwrite mode the key replaces the character under it with a CR, but on an
  // existing CR it only moves down and leaves the text as it was.
  const Key keys[] = {
      {"in the middle of a line", "abcdef$|", 1, 3, INS, split_line, "ab$|cdef$|", 2, 1},
      {"indent mode copies the leading blanks", "  ab$|", 1, 4, INS, split_line, "  a$|  b$|", 2, 3, 0, 1},
      {"indent mode copies tabs too", "~~~~~~~~ab$|", 1, 10, INS, split_line, "~~~~~~~~a$|~~~~~~~~b$|", 2, 9, 0, 1},
      {"at the append position of the last record", "abc", 1, 4, INS, split_line, "abc$|", 2, 1},
      {"on the last record before its end", "abc", 1, 2, INS, split_line, "a$|bc", 2, 1},
      {"overwrite mode replaces the character", "abc$|", 1, 2, OVR, split_line, "a$|c$|", 2, 1},
      {"overwrite mode on a CR moves to the next line", "abc$|def", 1, 4, OVR, split_line, "abc$|def", 2, 1},
      {"at column 1 makes an empty line above", "abc$|", 1, 1, INS, split_line, "$|abc$|", 2, 1},
      {"on the CR of a full record", rep(79, 'a') + "$|", 1, 80, INS, split_line, rep(79, 'a') + "$|$|", 2, 1},
      {"in a line of several records", "ab" + rep(78, 'c') + "+|dd$|", 1, 3, INS, split_line,
       "ab$|" + rep(78, 'c') + "dd+|$|", 2, 1},
      {"before a double-byte character", "a" + kDb + "b$|", 1, 2, INS, split_line, "a$|" + kDb + "b$|", 2, 1},
  };
  run_keys(keys, std::size(keys));
}

TEST_F(TypingTest, ReturnOnTheWindowsLastRowScrolls) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "abc$|";
  build_text(0, text);
  place_cursor(23, 2);  // the last of the 23 text rows
  split_line();
  EXPECT_EQ(current_slot->cursor_line, 24);
  EXPECT_EQ(current_slot->top_line, 2);
  EXPECT_SLOT_OK(*current_slot);
}

// A tab is stored as one byte per column up to the next stop. With width 8 the stops are columns
// 1, 9, 17 and so on, so a tab in column 3 takes six bytes and one in column 75 six as well, up to
// column 80.
TEST_F(TypingTest, TabKey) {
  // In overwrite mode the tab replaces as many bytes as it is wide, counting a CR: from column 2
  // its seven bytes take b, c, d, the CR, e, f and g, and hij joins the line.
  const Key keys[] = {
      {"column 3 fills up to the stop", "abc$|", 1, 3, INS, insert_tab, "ab~~~~~~c$|", 1, 9},
      {"just before a stop a one-byte tab", "abcdefg$|", 1, 8, INS, insert_tab, "abcdefg~$|", 1, 9},
      {"on a stop a whole tab", "abcdefgh$|", 1, 9, INS, insert_tab, "abcdefgh~~~~~~~~$|", 1, 17},
      {"column 75 fills the record and moves on", rep(74, 'a') + "$|", 1, 75, INS, insert_tab,
       rep(74, 'a') + "~~~~~~+|$|", 2, 1},
      {"overwrite replaces the characters under the tab", "abcdefghij$|", 1, 2, OVR, insert_tab, "a~~~~~~~ij$|", 1, 9},
      {"overwrite takes a CR under the tab too", "abcd$|efghij", 1, 2, OVR, insert_tab, "a~~~~~~~hij", 1, 9},
      {"free: beyond the end", "ab$|", 1, 6, INS, insert_tab, "ab   ~~~$|", 1, 9, 1},
      // A double-byte character pushed on by the tab leaves a filler, which
      // the tab's last byte then takes.
      {"a tab before a double-byte character in column 79 runs to column 80", rep(78, 'a') + "<829F>+|b", 1, 79, INS,
       insert_tab, rep(78, 'a') + "~~+|<829F>b", 2, 1},
      {"overwrite: the same over a padded record", rep(77, 'a') + "ML=|<9F52>x$|", 1, 79, OVR, insert_tab,
       rep(77, 'a') + "M~~+|<9F52>x$|", 2, 1},
  };
  run_keys(keys, std::size(keys));
}

// Widths 3, 6, 7 and 9 do not divide 80, so a tab near the end can reach past the record. With
// width 9 the stops are 73 and 82, and a tab in column 73 would need column 81. Only soundness is
// checked, for the cursor on the CR in columns 70 to 80.
TEST_F(TypingTest, TabKeyWithOddWidths) {
  for (int w = 1; w <= 9; ++w) {
    SCOPED_TRACE(w);
    for (int c = 70; c <= 80; ++c) {
      build_text(0, rep(c - 1, 'a') + "$|x", w);
      place_cursor(1, c);
      insert_tab();
      EXPECT_SLOT_OK(*current_slot);
      EXPECT_EQ(cursor_problem(*current_slot), "");
    }
  }
}

// Deleting the last record depends on how the one before it ends. After a CR or a full continued
// record an empty record must remain. After a padded one nothing remains and the filler goes too,
// as the character it made room for is gone. A second half equal to a CR asks for no empty record.
TEST_F(TypingTest, LineCommands) {
  // Wrapped because insert_line reports success with 0, which the table alone would not check.
  auto ins = [] { EXPECT_EQ(insert_line(), 0); };
  const Key keys[] = {
      {"insert a line on record 1", "abc$|def", 1, 3, INS, ins, "$|abc$|def", 1, 1},
      {"insert a line in the middle", "abc$|def", 2, 2, INS, ins, "abc$|$|def", 2, 1},
      {"delete the only record", "abc", 1, 2, INS, delete_line, "", 1, 1},
      {"delete the first record", "abc$|def", 1, 2, INS, delete_line, "def", 1, 2},
      {"delete the empty last record after a CR", "abc$|def$|", 3, 1, INS, delete_line, "abc$|def$|", 2, 1},
      {"delete a last record after a CR empties it", "abc$|def", 2, 1, INS, delete_line, "abc$|", 1, 1},
      {"delete the last record after a full continued one: it stays, empty", rep(80, 'a') + "+|bc", 2, 1, INS,
       delete_line, rep(80, 'a') + "+|", 1, 1},
      {"delete the last record after a padded one", rep(79, 'a') + "=|<8ABF>", 2, 1, INS, delete_line, rep(79, 'a'), 1,
       1},
      {"delete the last record after one ending in a second half equal to a CR", "a<820D>|bc", 2, 1, INS, delete_line,
       "a<820D>", 1, 1},
      {"delete a middle record", "a$|bcdef$|c", 2, 5, INS, delete_line, "a$|c", 2, 1},
      {"delete the continued part of a long line", "a$|" + rep(80, 'b') + "+|cc$|d", 2, 5, INS, delete_line,
       "a$|cc$|d", 2, 3},
  };
  run_keys(keys, std::size(keys));
}

TEST_F(TypingTest, DeleteLastRecordMovesTheWindowUp) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "abc$|";
  // Thirty lines and the x make 31 records.
  build_text(0, text + "x");
  place_cursor(31, 1);  // the window starts at the last record
  delete_line();
  EXPECT_EQ(current_slot->cursor_line, 30);
  EXPECT_EQ(current_slot->top_line, 30);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(TypingTest, RegionFollowsLineCommands) {
  const std::string text = "1$|2$|3$|4$|5$|6$|7$|8$|9$|10";
  build_text(0, text);
  mark_region(5, 8);
  place_cursor(3, 1);
  // A line inserted above the region moves both of its ends down by one, from 5..8 to 6..9.
  insert_line();
  EXPECT_EQ(current_slot->region_start_line, 6);
  EXPECT_EQ(current_slot->region_end_line, 9);
  EXPECT_SLOT_OK(*current_slot);

  build_text(0, text);
  mark_region(5, 8);
  LineRec* six = record_at(*current_slot, 6);
  place_cursor(5, 1);
  delete_line();
  EXPECT_EQ(current_slot->region_start_line, 5);
  EXPECT_EQ(current_slot->region_end_line, 7);
  EXPECT_EQ(current_slot->region_start, six);
  EXPECT_SLOT_OK(*current_slot);

  build_text(0, text);
  mark_region(5, 5);
  place_cursor(5, 1);
  delete_line();
  EXPECT_EQ(current_slot->region_start_line, 0);
  EXPECT_SLOT_OK(*current_slot);
}

// With the far heap just short of the reserve, every keystroke that needs a
// record leaves a sound text, error_code 1, and no byte of the text lost.
TEST_F(TypingTest, MemoryFullLeavesASoundText) {
  // Like Key but with no expected text or cursor, since a key refused for lack of memory has to
  // leave the text as it was before.
  struct Case {
    const char* what;
    std::string before;
    LineNo line;
    int column;
    int insert_mode;
    std::function<void()> op;
  };
  const Case cases[] = {
      {"type in column 80 of the last record", rep(79, 'a'), 1, 80, INS, type_x},
      {"type into a full record", rep(79, 'a') + "$|b", 1, 1, INS, type_x},
      {"type at the front of a long line", rep(80, 'a') + "+|" + rep(79, 'b') + "$|c", 1, 1, INS, type_x},
      {"double-byte character in column 80", rep(79, 'a'), 1, 80, INS, type_db},
      {"overwrite: double-byte character in column 80", rep(79, 'a'), 1, 80, OVR, type_db},
      {"double-byte character in column 79", rep(78, 'a'), 1, 79, INS, type_db},
      {"double-byte character into a full record", rep(79, 'a') + "$|b", 1, 3, INS, type_db},
      {"return in the middle", "abcdef$|x", 1, 3, INS, split_line},
      {"return at the end of the text", "abc", 1, 4, INS, split_line},
      {"tab at the end of a full line", rep(75, 'a') + "$|b", 1, 76, INS, insert_tab},
      {"insert a line", "abc$|def", 2, 1, INS, [] { EXPECT_EQ(insert_line(), 1); }},
  };
  unsigned long long saved = far_heap_budget();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    build_text(0, k.before);
    current_slot->insert_mode = static_cast<int16_t>(k.insert_mode);
    place_cursor(k.line, k.column);
    // Set after the text is built, as building takes records itself. One byte less than the
    // reserve is free, so a request for a new record is refused.
    set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
    // Cleared for each row, so that an error from the row before cannot pass for this one's.
    error_code = 0;
    k.op();
    // Restored before the checks and before the next row builds its text.
    set_far_heap_budget(saved);
    EXPECT_EQ(error_code, ERR_MEMORY);
    EXPECT_EQ(render_text(*current_slot), k.before);
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
}

// Keystrokes that need no record go on while memory is full.
TEST_F(TypingTest, MemoryFullStillTypesInShortLines) {
  build_text(0, "abc$|def");
  place_cursor(1, 2);
  unsigned long long saved = far_heap_budget();
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  error_code = 0;
  type_byte('x');
  type_double_char(0x82, 0xA0);
  insert_tab();
  set_far_heap_budget(saved);
  EXPECT_EQ(error_code, 0);
  EXPECT_EQ(render_text(*current_slot), "ax" + kDb + "~~~~bc$|def");
  EXPECT_SLOT_OK(*current_slot);
}
