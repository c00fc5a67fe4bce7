/*
 * Checks the rows a text window draws from a slot's linked records, the status row above them and
 * the key labels on the bottom row. make_text builds a slot, the fixture and the tests set the
 * globals the drawing reads, and the planes are then read back cell by cell. SetUp fills the
 * planes with '.', so a dot in an expected row is a cell the drawing must leave alone. The last
 * test makes random changes and compares a normal drawing pass with one that finds all its rows
 * overwritten.
 */
#include "screen/text_window.h"

#include <gtest/gtest.h>

#include "system/sjis_text.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/loaded_text.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen_util.h"
#include "support/program_state.h"
#include "text/text_store.h"

namespace {

// Fills slot i with one record per string (bytes as stored, up to 80) and
// the window and cursor at the start.
void make_text(int i, const std::vector<std::string>& records, const char* path = "A:\\MEMO.TXT") {
  TextSlot& s = slots[i];
  std::memset(&s, 0, sizeof s);
  LineRec* prev = nullptr;
  for (const std::string& bytes : records) {
    LineRec* r = new_line_rec();
    ASSERT_NE(r, nullptr);
    std::memcpy(r->text, bytes.data(), bytes.size());
    r->length = static_cast<int16_t>(bytes.size());
    r->prev = prev;
    if (prev) prev->next = r;
    else s.first = r;
    prev = r;
    ++s.line_count;
  }
  s.last = prev;
  s.top_record = s.current = s.first;
  // Lines and columns count from 1, and top_line must be the number of top_record; a test that
  // scrolls by hand sets both.
  s.top_line = s.cursor_line = 1;
  s.cursor_column = s.left_column = 1;
  s.tab_width = 8;
  set_text_path(&s, path);
}

// n counts from 1 and must not exceed the line count, as the walk has no end check: n = 5 follows
// four links, n = 1 none.
LineRec* record(int i, LineNo n) {
  LineRec* r = slots[i].first;
  while (--n > 0) r = r->next;
  return r;
}

class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drawing reads globals, so each test starts from reset state with one text. The planes
    // are filled after screen_setup, so anything the setup drew is covered with '.' as well.
    reset_program_state();
    ASSERT_EQ(screen_setup(), 0);
    fill_planes(0x002E, 0x0001);
    text_count = 1;
    split_display = 1;
  }
  void TearDown() override {
    screen_restore();
    reset_program_state();
  }
};

void expect_blank_rows(int from, int to, uint16_t attr) {
  for (int row = from; row <= to; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(row_text(row), std::string(80, ' '));
    for (int c = 0; c < 80; ++c) ASSERT_EQ(attr_at(c, row), attr);
  }
}

TEST_F(TextWindowTest, EmptyTextShowsTheEndMarkAndBlanks) {
  // A text without content still has one record of length zero. Its end mark 0x04 takes the first
  // cell of row 1, and rows 0 and 24, which belong to the status row and the key labels, keep
  // their dots.
  make_text(0, {""});
  draw_text_window(0);
  EXPECT_EQ(cell_at(0, 1), 0x0004);
  EXPECT_EQ(attr_at(0, 1), 0xC1);
  EXPECT_EQ(row_text(1, 1, 79), std::string(79, ' '));
  expect_blank_rows(2, 23, 0xC1);
  EXPECT_EQ(row_text(0), std::string(80, '.'));
  EXPECT_EQ(row_text(24), std::string(80, '.'));
}

TEST_F(TextWindowTest, RecordBytesBecomeCells) {
  settings.crchar = 0x1E;
  // A tab is stored as one tab byte per cell: two letters and six tab bytes bring 'x' to column 8,
  // 漢 to columns 9 and 10, ｱ to 11 and the line end to 12, which leaves 67 blanks. The line end
  // shows as 0x1E, the crchar set above, where other tests see 0x1F.
  std::string tabbed = "ab" + std::string(6, '\t') + "x\x8a\xbf\xb1\r";  // ab, a tab to column 8, x漢ｱ, line end
  make_text(0, {tabbed, "\x82\xa0\x93\xfa\r", ""});
  draw_text_window(0);
  EXPECT_EQ(row_text(1), "ab      x\x8a\xbf\xb1\x1e" + std::string(67, ' '));
  EXPECT_EQ(cell_at(9, 1), 0x4114);  // 漢
  EXPECT_EQ(cell_at(10, 1), 0x4194);
  EXPECT_EQ(cell_at(0, 2), 0x2204);
  EXPECT_EQ(cell_at(1, 2), 0x2284);
  EXPECT_EQ(cell_at(2, 2), 0x7C26);
  EXPECT_EQ(cell_at(3, 2), 0x7CA6);
  EXPECT_EQ(cell_at(4, 2), 0x001E);
  // The text ends with a line break: the mark stands on the row below it.
  EXPECT_EQ(cell_at(0, 3), 0x0004);
  expect_blank_rows(4, 23, 0xC1);
}

TEST_F(TextWindowTest, SingleAndDoubleByteCellsAtTheRowsEdges) {
  struct Case {
    const char* name;
    std::string bytes;
    int column;              // where the checked cells begin
    std::vector<uint16_t> cells;
  } cases[] = {
      {"0x80, 0xA0 and 0xFD-0xFF are single cells", "\x80" "A\xa0\xfd\xfe\xff\r", 0,
       {0x0080, 0x0041, 0x00A0, 0x00FD, 0x00FE, 0x00FF, 0x001F}},
      {"half-width katakana", "\xb1\xdf\xa1", 0, {0x00B1, 0x00DF, 0x00A1, 0x0020}},
      {"second byte 0x5C", "\x95\x5c\\", 0, {sjis_to_cell(0x95, 0x5C), static_cast<uint16_t>(sjis_to_cell(0x95, 0x5C) | 0x80), 0x005C}},
      {"double-byte character in columns 79 and 80", std::string(78, 'a') + "\x8a\xbf", 78,
       {sjis_to_cell(0x8A, 0xBF), static_cast<uint16_t>(sjis_to_cell(0x8A, 0xBF) | 0x80)}},
      {"a lead byte in column 80 has no pair", std::string(79, 'a') + "\x8a", 78, {0x0061, 0x0020}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_planes(0x002E, 0x0001);
    make_text(0, {c.bytes, ""});
    draw_text_window(0);
    for (std::size_t k = 0; k < c.cells.size(); ++k)
      EXPECT_EQ(cell_at(c.column + static_cast<int>(k), 1), c.cells[k]) << k;
    // The empty second record puts the end mark at the start of row 2. This also shows that a row
    // filled to column 80 spills nothing into the next one.
    EXPECT_EQ(row_text(2, 0, 2), "\x04 ");
    // The records are given back here because make_text clears the slot, and with it the pointers
    // to them, in the next pass.
    free_slot_lines(0);
  }
}

TEST_F(TextWindowTest, EndMarkFollowsTheLastRecordsBytes) {
  make_text(0, {"abc\r", "def"});
  draw_text_window(0);
  EXPECT_EQ(row_text(2, 0, 5), "def\x04 ");
}

TEST_F(TextWindowTest, RegionRowsAreReversedAcrossTheWholeRow) {
  make_text(0, {"one\r", "two\r", "three\r", "four\r", ""});
  struct Case {
    LineNo start, end, top;
    std::vector<int> reversed;  // screen rows
  } cases[] = {
      {2, 3, 1, {2, 3}},
      {0, 3, 1, {}},            // no region
      {4, 99, 1, {4, 5}},       // rows past the end of the text stay plain
      {1, 5, 1, {1, 2, 3, 4, 5}},
      {3, 4, 3, {1, 2}},        // numbered from the window's first record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "-" << c.end << " top " << c.top);
    TextSlot& s = slots[0];
    s.region_start_line = c.start;
    s.region_end_line = c.end;
    s.top_line = c.top;
    s.top_record = record(0, c.top);
    draw_text_window(0);
    for (int row = 1; row <= 23; ++row) {
      bool rev = std::find(c.reversed.begin(), c.reversed.end(), row) != c.reversed.end();
      for (int col = 0; col < 80; ++col) ASSERT_EQ(attr_at(col, row), rev ? 0xC5 : 0xC1) << row << "," << col;
    }
  }
}

TEST_F(TextWindowTest, LongTextFillsOnlyItsWindow) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 30; ++k) lines.push_back("line " + std::to_string(k) + "\r");
  lines.push_back("");
  make_text(0, lines);
  text_count = 2;
  window_height = 12;
  make_text(1, {"other"});
  slots[0].top_line = 5;
  slots[0].top_record = record(0, 5);
  draw_text_window(0);
  EXPECT_EQ(row_text(1, 0, 7), "line 5\x1f");
  EXPECT_EQ(row_text(11, 0, 8), "line 15\x1f");
  EXPECT_EQ(row_text(12), std::string(80, '.'));
  draw_text_window(1);
  EXPECT_EQ(row_text(13, 0, 6), "other\x04");
  expect_blank_rows(14, 23, 0xC1);
  EXPECT_EQ(row_text(24), std::string(80, '.'));
}

TEST_F(TextWindowTest, WholeScreenWindowWhenSplitDisplayIsOff) {
  make_text(0, {"zero"});
  make_text(1, {"one"});
  text_count = 2;
  split_display = 0;
  window_height = 24;
  draw_text_window(1);
  EXPECT_EQ(status_row(1), 0);
  EXPECT_EQ(row_text(1, 0, 4), "one\x04");
  expect_blank_rows(2, 23, 0xC1);
}

TEST_F(TextWindowTest, FullLastRecordOnTheLastRowWritesNothingBelowTheWindow) {
  // Ten short records fill rows 1 to 10 and the last one all 80 cells of row 11. The next cell,
  // where the end mark would go, is column 0 of row 12 and belongs to window 1.
  std::vector<std::string> lines(10, "x\r");
  lines.push_back(std::string(80, 'y'));
  make_text(0, lines);
  make_text(1, {""});
  text_count = 2;
  window_height = 12;
  draw_text_window(0);
  EXPECT_EQ(row_text(11), std::string(80, 'y'));
  EXPECT_EQ(row_text(12), std::string(80, '.'));
}

// Columns 40-56 of an unmodified text with tab width 8 that is not marked current.
const char* const PLAIN_MARKS = "          \xc0\xcc\xde 08 ";

// Builds the 80 cells a whole status row should show. The fields start at columns 3 (column), 9
// (line), 15 (insert), 20 (indent), 25 (free), 30 (text number), 40 (marks) and 66 (name). number
// must be 10 cells, marks 17 and name 13, or what follows shifts. Indent mode switched off shows
// four blanks, while the other two modes show a word either way.
std::string status_text(const char* column, const char* line, bool ins, bool ind, bool fre, const char* number,
                        const char* name, const char* marks = PLAIN_MARKS) {
  std::string row = "\x8c\x85 " + std::string(column) + " \x8ds " + line + " ";
  row += ins ? "\x91}\x93\xfc" : "\x8f\xe3\x8f\x91";
  row += " ";
  row += ind ? "\x92i\x95t" : "    ";
  row += " ";
  row += fre ? "\x8e\xa9\x97R" : "\x91\xa9\x94\x9b";
  row += " ";
  row += number;
  row += marks;
  row += "\x95\xd2\x8fW\xcc\xa7\xb2\xd9[";
  row += name;
  row += "]";
  return row;
}

TEST_F(TextWindowTest, StatusRowForEveryModeCombination) {
  make_text(0, {"abc"}, "A:\\DOCS\\MEMO.TXT");
  slots[0].cursor_column = 7;
  slots[0].cursor_line = 42;
  for (int modes = 0; modes < 8; ++modes) {
    bool ins = modes & 1, ind = modes & 2, fre = modes & 4;
    SCOPED_TRACE(modes);
    slots[0].insert_mode = ins;
    slots[0].indent_mode = ind;
    slots[0].free_mode = fre;
    draw_status_line(0);
    EXPECT_EQ(row_text(0), status_text("07", "00042", ins, ind, fre, "          ", "MEMO.TXT     "));
    for (int c = 0; c < 80; ++c) ASSERT_EQ(attr_at(c, 0), 0x65) << c;
    EXPECT_EQ(view_attr(), default_attr());
  }
}

TEST_F(TextWindowTest, TextNumberFieldOnRowZero) {
  make_text(0, {"a"}, "A:\\ONE.TXT");
  make_text(1, {"b"}, "A:\\TWO.TXT");
  const char* number_one = "\x83" "e\x83L\x83X\x83g 1";
  const char* number_two = "\x83" "e\x83L\x83X\x83g 2";
  const char* blank = "          ";
  current_text = 0;
  // The text number shows only where one of two texts is on the screen at a time, split 0 and
  // count 2; the other cases expect ten blanks.
  struct Case {
    int16_t split, count;
    int text;
    int row;
    const char* number;
  } cases[] = {
      {0, 2, 0, 0, number_one}, {0, 2, 1, 0, number_two}, {1, 2, 0, 0, blank},
      {1, 2, 1, 12, blank},     {0, 1, 0, 0, blank},      {1, 1, 0, 0, blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "split " << c.split << " count " << c.count << " text " << c.text);
    fill_planes(0x002E, 0x0001);
    split_display = c.split;
    text_count = c.count;
    window_height = static_cast<int16_t>(c.split ? 24 / c.count : 24);
    draw_status_line(c.text);
    const char* name = c.text ? "TWO.TXT      " : "ONE.TXT      ";
    EXPECT_EQ(status_row(c.text), c.row);
    EXPECT_EQ(first_text_row(c.text), c.row + 1);
    // Text 0 is the current one: shown split with the other, it says so.
    std::string marks = c.split && c.count == 2 && c.text == 0 ? "\xb6\xda\xdd\xc4      \xc0\xcc\xde 08 " : PLAIN_MARKS;
    EXPECT_EQ(row_text(c.row), status_text("01", "00001", false, false, false, c.number, name, marks.c_str()));
    // The field always stands on row 0, whichever window the row belongs to.
    EXPECT_EQ(row_text(0, 30, 10), c.number);
  }
}

// The marks of columns 40-55 on the status row of each text: which text is
// current while both are shown, modified, and the tab width.
TEST_F(TextWindowTest, StatusMarksTellCurrentTextModifiedAndTabWidth) {
  make_text(0, {"a"}, "A:\\ONE.TXT");
  make_text(1, {"b"}, "A:\\TWO.TXT");
  const std::string current = "\xb6\xda\xdd\xc4";  // ｶﾚﾝﾄ
  const std::string modified = "\xcf\x8d\x58";      // 変更 after its lead byte
  // modified lacks its first byte 0x95, which is added here. The result is 17 cells: 4 for the
  // current sign, 4 for the modified sign, 3 for the tab label, 2 for the width and 4 separating
  // blanks.
  auto marks = [&](bool cur, bool mod, const char* width) {
    return (cur ? current : "    ") + " " + (mod ? "\x95" + modified : "    ") + " \xc0\xcc\xde " + width + " ";
  };
  struct Case {
    const char* what;
    int16_t split, count, current_text;
    int text;
    int16_t modified, tab_width;
    std::string marks;  // columns 40-56
  } cases[] = {
      {"one text, unmodified", 1, 1, 0, 0, 0, 8, marks(false, false, "08")},
      {"one text, modified", 1, 1, 0, 0, 1, 8, marks(false, true, "08")},
      {"tab width 4", 1, 1, 0, 0, 0, 4, marks(false, false, "04")},
      {"tab width 80", 1, 1, 0, 0, 1, 80, marks(false, true, "80")},
      {"split, first text current", 1, 2, 0, 0, 0, 8, marks(true, false, "08")},
      {"split, first text not current", 1, 2, 1, 0, 1, 8, marks(false, true, "08")},
      {"split, second text current", 1, 2, 1, 1, 0, 2, marks(true, false, "02")},
      {"split, second text not current", 1, 2, 0, 1, 1, 8, marks(false, true, "08")},
      // One text at a time: the text number field already tells.
      {"split off, two texts", 0, 2, 1, 1, 1, 8, marks(false, true, "08")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill_planes(0x002E, 0x0001);
    split_display = c.split;
    text_count = c.count;
    current_text = c.current_text;
    window_height = static_cast<int16_t>(c.split ? 24 / c.count : 24);
    slots[c.text].modified = c.modified;
    slots[c.text].tab_width = c.tab_width;
    draw_status_line(c.text);
    int row = status_row(c.text);
    EXPECT_EQ(row_text(row, 40, 17), c.marks);
    bool sign = c.marks.compare(0, 4, current) == 0;
    for (int col = 40; col <= 43; ++col) ASSERT_EQ(attr_at(col, row), sign ? 0x61 : 0x65) << col;
    for (int col = 44; col <= 56; ++col) ASSERT_EQ(attr_at(col, row), 0x65) << col;
    EXPECT_EQ(view_attr(), default_attr());
    // The marks alone write nothing outside their columns.
    fill_planes(0x002E, 0x0001);
    // status_marks ends at column 55. The blank at column 56 in the check above comes from the
    // rest of the status row, so here that column must stay '.'.
    status_marks(c.text);
    EXPECT_EQ(row_text(row, 0, 40), std::string(40, '.'));
    EXPECT_EQ(row_text(row, 56, 24), std::string(24, '.'));
    slots[c.text].modified = 0;
    slots[c.text].tab_width = 8;
  }
  current_text = 0;
}

TEST_F(TextWindowTest, FileNameIsCutAfterThirteenCells) {
  make_text(0, {""});
  struct Case {
    const char* path;
    std::string shown;
  } cases[] = {
      {"A:\\VERYLONGNAME.TEXT", "VERYLONGNAME."},
      {"A:\\X", "X            "},
      {"A:\\", "             "},
      {"A:\\ABCDEFGHIJKL\x8a\xbf.TXT", "ABCDEFGHIJKL "},  // 漢 would straddle the closing bracket
      {"A:\\ABCDEFGHIJK\x8a\xbf.TXT", "ABCDEFGHIJK\x8a\xbf"},
      // Bytes that would show nothing, move the cursor or pair with the next
      // byte show a stand-in.
      {"A:\\A\nB.TXT", "A?B.TXT      "},
      {"A:\\A\x01\x7f" "B", "A??B         "},
      {"A:\\AB\x8a", "AB?          "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    set_text_path(&slots[0], c.path);
    status_frame(0);
    status_file_name(0);
    // The name has columns 66 to 78, and the closing bracket at column 79 must survive. Twelve
    // letters leave one cell for 漢, which becomes a blank, while eleven leave two and it is shown
    // whole.
    EXPECT_EQ(row_text(0, 66, 14), c.shown + "]");
  }
}

TEST_F(TextWindowTest, PositionFieldsAndLargeLineNumbers) {
  make_text(0, {""});
  // Up to five digits are padded with zeros in columns 9 to 13. A six-digit number starts one
  // column earlier, at 8, and a seven-digit one fills 8 to 14. Column 15, where the insert field
  // begins, must stay blank even then.
  struct Case {
    int16_t column;
    LineNo line;
    std::string shown;  // columns 2-14
  } cases[] = {
      {1, 1, " 01 \x8ds 00001 "},
      {80, 65535, " 80 \x8ds 65535 "},
      {12, 99999, " 12 \x8ds 99999 "},
      {12, 100000, " 12 \x8ds100000 "},
      {12, 123456, " 12 \x8ds123456 "},
      {12, 999999, " 12 \x8ds999999 "},
      {3, 1234567, " 03 \x8ds1234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    status_frame(0);
    slots[0].cursor_column = c.column;
    slots[0].cursor_line = c.line;
    status_position(0);
    EXPECT_EQ(row_text(0, 2, 13), c.shown);
    EXPECT_EQ(row_text(0, 15, 1), " ");
  }
}

TEST_F(TextWindowTest, ShorterLineNumberLeavesNoDigitOfALongerOneBehind) {
  make_text(0, {""});
  // The frame is drawn once, before the loop, so each step writes over the digits of the step
  // before. From 1234567 to 123456 column 14 must become blank, and from 123456 to 99999 column 8
  // as well.
  status_frame(0);
  slots[0].cursor_column = 5;
  struct Step {
    LineNo line;
    std::string shown;  // columns 8-14
  } steps[] = {
      {1234567, "1234567"}, {123456, "123456 "}, {99999, " 99999 "},
      {42, " 00042 "},      {7654321, "7654321"}, {100000, "100000 "},
      {1000000, "1000000"}, {99999, " 99999 "},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.line);
    slots[0].cursor_line = st.line;
    status_position(0);
    EXPECT_EQ(row_text(0, 8, 7), st.shown);
    for (int c = 8; c <= 14; ++c) ASSERT_EQ(attr_at(c, 0), 0x65) << c;
  }
}

TEST_F(TextWindowTest, ModeFieldsAloneTouchOnlyTheirColumns) {
  make_text(0, {""});
  slots[0].insert_mode = 0;
  slots[0].indent_mode = 1;
  slots[0].free_mode = 1;
  // No frame is drawn first, so the separators at columns 14, 19, 24 and 29 are still the dots
  // from SetUp and show that each field keeps to its four cells.
  status_insert(0);
  status_indent(0);
  status_free(0);
  EXPECT_EQ(row_text(0, 14, 16), ".\x8f\xe3\x8f\x91.\x92i\x95t.\x8e\xa9\x97R.");
  EXPECT_EQ(attr_at(14, 0), 0x0001);
  EXPECT_EQ(attr_at(15, 0), 0x65);
}

TEST_F(TextWindowTest, KeyLabelsStandAtTheirColumnsOnTheBottomRow) {
  ScreenView* main = view_current();
  draw_key_labels(editor_key_labels, 0x45);
  std::string expected = "....";
  // Labels are six cells wide and start every seven columns, from 4 for the first five and from 42
  // for the rest. The fifth ends at column 37, which leaves four cells before the sixth.
  for (int k = 0; k < 10; ++k) {
    expected += sjis_text(editor_key_labels[k]);
    expected += k == 4 ? "...." : ".";
  }
  expected += "...";
  EXPECT_EQ(row_text(24), expected);
  EXPECT_EQ(row_text(24, 4, 6), "\xb3\xb2\xdd\xc4\xde\xb3");
  EXPECT_EQ(row_text(24, 42, 6), "\xcd\xdf\xb0\xbd\xc4 ");
  EXPECT_EQ(row_text(24, 70, 6), "\x97\xcc\x88\xe6\x8fI");
  for (int c = 0; c < 80; ++c) {
    bool label = (c >= 4 && c < 39 && (c - 4) % 7 < 6) || (c >= 42 && c < 77 && (c - 42) % 7 < 6);
    EXPECT_EQ(attr_at(c, 24), label ? 0x45 : 0x0001) << c;
  }
  EXPECT_EQ(view_current(), main);
  EXPECT_EQ(popup_stack.base_view->attr, default_attr());
  EXPECT_EQ(row_text(23), std::string(80, '.'));
}

TEST(KeyLabels, EveryLabelFillsSixCells) {
  for (const char* label : editor_key_labels) EXPECT_EQ(std::strlen(sjis_text(label)), 6u) << label;
}


// A pass that leaves rows alone must give the screen a pass drawing every
// row would give: after each random step (edits of the records in view,
// records added and removed, scrolling, the display split and joined, the
// other text shown, the region, the colours and the line-end glyph, pop-ups
// opened and closed over the window, cells written by others), the windows
// are drawn as the editor draws them; then their rows are filled with cells
// no pass draws, drawn again, and the planes compared.
class TextWindowCacheTest : public TextWindowTest {
 protected:
  // A fixed seed makes each run take the same steps, so the step number in a failure can be
  // reached again.
  std::mt19937 rng{20240613};
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  // The main window is on the pop-up stack from the screen's setup on; only
  // the pop-ups opened here are closed.
  int main_window_count = 0;

  void random_bytes(LineRec* r) {
    static const unsigned char palette[] = {'a', 'Z', ' ', '\t', '\r', 0xB1, 0xDF, 0x88, 0x9F, 0xE0};
    // The bytes past the length are blanks, so a record can later grow by one without a change to
    // its bytes. A lead byte gets a second byte of 0x40 to 0xFB unless it falls on the last byte,
    // so unpaired lead bytes occur too.
    std::memset(r->text, ' ', ROW_WIDTH);
    r->length = static_cast<int16_t>(pick(81));
    for (int k = 0; k < r->length; ++k) {
      unsigned char b = palette[pick(sizeof palette)];
      r->text[k] = b;
      if ((b == 0x88 || b == 0x9F || b == 0xE0) && k + 1 < r->length) r->text[++k] = static_cast<unsigned char>(0x40 + pick(0xBC));
    }
  }

  void random_text(int i) {
    std::vector<std::string> records(static_cast<std::size_t>(1 + pick(60)));
    make_text(i, records);
    for (LineRec* r = slots[i].first; r; r = r->next) random_bytes(r);
  }

  // Steps down 0 to 25 records, stopping at the last. A window shows at most 23 rows of text, so a
  // few choices lie below it. *n receives the line number of the returned record.
  LineRec* record_near_top(int i, LineNo* n) {
    TextSlot& s = slots[i];
    LineRec* r = s.top_record;
    *n = s.top_line;
    for (int k = pick(26); k > 0 && r->next; --k, ++*n) r = r->next;
    return r;
  }

  void add_or_remove(int i) {
    TextSlot& s = slots[i];
    LineNo n;
    LineRec* r = record_near_top(i, &n);
    if (pick(2) == 0 || s.line_count == 1) {
      LineRec* added = new_line_rec();
      ASSERT_NE(added, nullptr);
      random_bytes(added);
      added->prev = r;
      added->next = r->next;
      if (r->next) r->next->prev = added;
      else s.last = added;
      r->next = added;
      ++s.line_count;
      return;
    }
    // The window must not be left on a freed record. The following record takes over the same line
    // number, so top_line stays; without one the window moves up, and the number goes down by one.
    if (r == s.top_record) {
      if (r->next) {
        s.top_record = r->next;
      } else {
        s.top_record = r->prev;
        --s.top_line;
      }
    }
    if (r->prev) r->prev->next = r->next;
    else s.first = r->next;
    if (r->next) r->next->prev = r->prev;
    else s.last = r->prev;
    // This comes after the window has been moved, so top_record is a record that stays.
    if (s.current == r) s.current = s.top_record;
    free_line_rec(r);
    --s.line_count;
  }

  void scroll(int i) {
    TextSlot& s = slots[i];
    for (int k = pick(30); k > 0; --k) {
      // At the last record a step down turns into a step up, and at the first a step up does
      // nothing. Record and number change together.
      if (pick(2) && s.top_record->next) {
        s.top_record = s.top_record->next;
        ++s.top_line;
      } else if (s.top_record->prev) {
        s.top_record = s.top_record->prev;
        --s.top_line;
      }
    }
  }

  void open_popup() {
    if (popup_stack.count >= main_window_count + 4) return;
    // These ranges keep left + w at 78 or less and top + h at 23 or less, and leave pick an
    // argument above 0 even for the largest size, 60 by 15.
    int w = 1 + pick(60), h = 1 + pick(15);
    if (popup_open_framed(1 + pick(78 - w), 1 + pick(23 - h), w, h, 0x81) != 0) return;
    view_locate(0, 0);
    for (int k = pick(w * h); k > 0; --k) put_char(static_cast<unsigned char>('A' + pick(26)));
  }

  // Who is drawn, as the editor draws after a key: the current text, and
  // now and then both windows of a split display.
  std::vector<int> drawn_windows() {
    if (split_display && pick(3) == 0) return {0, 1};
    return {current_text};
  }

  // Cells no pass draws, over every row of the windows.
  void spoil_rows(const std::vector<int>& windows) {
    for (int i : windows)
      for (int row = first_text_row(i); row < first_text_row(i) + window_height - 1; ++row)
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
          vram_set_char(cell_offset(c, row), 0xFFFF);
          vram_set_attr(cell_offset(c, row), 0xFFFF);
        }
  }
};

TEST_F(TextWindowCacheTest, RowsLeftAloneShowWhatAFullRedrawShows) {
  main_window_count = popup_stack.count;
  random_text(0);
  random_text(1);
  text_count = 2;
  current_text = 0;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    int i = pick(2);
    int what = pick(15);
    LineNo n;
    switch (what) {
      case 0: case 1: case 2: random_bytes(record_near_top(i, &n)); break;
      case 3: {  // one byte, the rest of the record as it was
        LineRec* r = record_near_top(i, &n);
        r->text[pick(ROW_WIDTH)] = static_cast<unsigned char>(pick(256));
        break;
      }
      case 4: add_or_remove(i); break;
      case 5: scroll(i); break;
      case 6:
        split_display = !split_display;
        window_height = split_display ? 12 : 24;
        break;
      case 7: current_text = static_cast<int16_t>(1 - current_text); break;
      case 8:
        if (pick(3) == 0) {
          slots[i].region_start_line = 0;
        } else {
          record_near_top(i, &n);
          slots[i].region_start_line = n;
          slots[i].region_end_line = n + pick(10);
        }
        break;
      case 9:
        settings.txtcolor = pick(2) ? 0xC1 : 0x41;
        settings.crchar = pick(2) ? 0x1F : 0x20;
        break;
      case 10: open_popup(); break;
      case 11:
        if (popup_stack.count > main_window_count) popup_close_framed();
        break;
      case 12: {  // a search match or a dialog writing over a text row
        int offset = cell_offset(pick(80), 1 + pick(23));
        // The character stays and only the reverse bit flips, so a row may be left alone only if
        // its attributes on the screen are right too.
        vram_set_attr(offset, static_cast<uint16_t>(vram_attr(offset) ^ ATTR_REVERSE));
        break;
      }
      case 13:
        if (pick(2)) random_text(i);
        break;
      case 14: {  // a space typed at the end: only the length changes
        LineRec* r = record_near_top(i, &n);
        // The length grows only over a byte that is already a blank; otherwise it shrinks by one.
        // The stored bytes stay equal, yet on the last record the end mark moves.
        if (r->length < ROW_WIDTH && r->text[r->length] == ' ') ++r->length;
        else if (r->length > 0) --r->length;
        break;
      }
    }
    ASSERT_LE(slots[i].top_line, slots[i].line_count);
    std::vector<int> windows = drawn_windows();
    for (int w : windows) draw_text_window(w);
    PlaneCopy cached = copy_planes();
    spoil_rows(windows);
    for (int w : windows) draw_text_window(w);
    // cached holds what the first pass left, rows it skipped included. After the spoiling every
    // row has to be drawn, so a difference points to a row the first pass skipped wrongly. The
    // whole planes are compared, and ASSERT_EQ stops at the first bad step, before later ones
    // cover it.
    ASSERT_EQ(copy_planes(), cached) << "after step kind " << what;
  }
  while (popup_stack.count > main_window_count) popup_close_framed();
}

}  // namespace
