/*
 * Checks how characters reach the text planes through a view: cursor movement, wrapping,
 * double-byte pairs, fields, numbers, frames and clearing. Tests that draw fill both planes with
 * '.' cells first, create a view, which becomes the current one, and then call output functions
 * that take no view argument. The result is read back from the planes, so a '.' in an expected row
 * marks a cell that must stay untouched.
 */
#include "screen/text_output.h"

#include <gtest/gtest.h>

#include <string>

#include "screen_util.h"
#include "system/far_heap.h"

namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { fill_planes(0x002E, 0x0001); }
  void TearDown() override {
    // The current view is deselected before the views are freed, since it may be one of them.
    view_select(nullptr);
    for (ScreenView* v : made) view_free(v);
  }
  ScreenView* make(int left, int top, int width, int height, uint16_t attr = 0x41) {
    ScreenView* v = view_create(static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(width),
                                static_cast<int16_t>(height), attr);
    made.push_back(v);
    return v;
  }
  std::vector<ScreenView*> made;
};

void expect_cursor(const ScreenView* v, int column, int row) {
  EXPECT_EQ(v->cursor_column, column);
  EXPECT_EQ(v->cursor_row, row);
  // A view in column 10 of row 5 has its origin at 5 * 160 + 20 = 820, so a cursor at column 4,
  // row 0 must hold offset 828.
  EXPECT_EQ(v->cursor_offset, v->origin_offset + row * ROW_BYTES + column * 2);
}

// A cell word holds the JIS lead byte minus 0x20 in its low byte and the JIS second byte in its
// high byte. Shift-JIS 82 A0 is JIS 24 22, so the left half is 0x2204; the right half, checked in
// later tests, is the same word with bit 0x80 set.
TEST(SjisCell, ConvertsToJisCellWords) {
  struct Case {
    unsigned char s1, s2;
    uint16_t left;
  } cases[] = {
      {0x82, 0xA0, 0x2204},  // あ
      {0x93, 0xFA, 0x7C26},  // 日
      {0x81, 0x40, 0x2101},  // ideographic space, first cell of the JIS table
      {0x88, 0x9F, 0x2110},  // 亜
      {0x83, 0x41, 0x2205},  // ア: a second byte below 0x7F
      {0x83, 0x80, 0x6005},  // ム: the second byte 0x80 follows 0x7E
      {0xE0, 0x40, 0x213F},  // 漾: lead bytes from 0xE0 on
      {0xEA, 0xA4, 0x2654},  // 熙: the last JIS level-2 character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.s1) << " " << int(c.s2));
    EXPECT_EQ(sjis_to_cell(c.s1, c.s2), c.left);
  }
}

TEST_F(ViewTest, DoubleByteCharacterFillsTwoCellsWithTheViewAttribute) {
  ScreenView* v = make(10, 5, 20, 3, 0xA5);
  EXPECT_EQ(view_current(), v);
  EXPECT_EQ(v->origin_offset, 5 * 160 + 20);
  put_string("\x82\xa0\x93\xfa");  // あ日
  EXPECT_EQ(cell_at(10, 5), 0x2204);
  EXPECT_EQ(cell_at(11, 5), 0x2284);
  EXPECT_EQ(cell_at(12, 5), 0x7C26);
  EXPECT_EQ(cell_at(13, 5), 0x7CA6);
  for (int c = 10; c < 14; ++c) EXPECT_EQ(attr_at(c, 5), 0xA5);
  EXPECT_EQ(cell_at(14, 5), 0x002E);
  expect_cursor(v, 4, 0);
}

TEST_F(ViewTest, SingleByteControlCodesAreWrittenAsCharacters) {
  ScreenView* v = make(0, 0, 10, 2);
  put_string("a\rb");
  EXPECT_EQ(cell_at(0, 0), 'a');
  EXPECT_EQ(cell_at(1, 0), 0x000D);
  EXPECT_EQ(cell_at(2, 0), 'b');
  // 0x80, 0xA0 and 0xFD-0xFF are single-byte on the screen.
  put_string("\x80\xa0\xfd\xff");
  EXPECT_EQ(row_text(0, 0, 7), std::string("a\rb\x80\xa0\xfd\xff"));
  expect_cursor(v, 7, 0);
}

TEST_F(ViewTest, LastCellOfTheViewIsOverwrittenByTheNextCharacter) {
  ScreenView* v = make(2, 2, 3, 2);
  put_string("abcdef");
  // Six characters fill the view's 3 by 2 cells. The cursor then has no free cell to go to and
  // stays on the 'f', which the 'x' below replaces.
  expect_cursor(v, 2, 1);
  EXPECT_EQ(row_text(2, 2, 3), "abc");
  EXPECT_EQ(row_text(3, 2, 3), "def");
  put_char('x');
  EXPECT_EQ(row_text(3, 2, 3), "dex");
  expect_cursor(v, 2, 1);
  EXPECT_EQ(cell_at(5, 3), 0x002E);
}

TEST_F(ViewTest, LineFeedGoesToColumnZeroAndNeverScrolls) {
  ScreenView* v = make(0, 0, 10, 2);
  put_string("ab\n");
  expect_cursor(v, 0, 1);
  put_string("cd\nef");
  expect_cursor(v, 2, 1);
  EXPECT_EQ(row_text(0, 0, 3), "ab.");
  EXPECT_EQ(row_text(1, 0, 3), "ef.");
}

TEST_F(ViewTest, DoubleByteAtTheEndOfARowWrapsAndLeavesTheLastColumnAlone) {
  ScreenView* v = make(0, 0, 5, 2);
  // After "abcd" one cell is left in the row, too few for a pair, so both halves go to row 1 and
  // column 4 keeps its '.'.
  put_string("abcd\x82\xa0");
  EXPECT_EQ(row_text(0, 0, 5), "abcd.");
  EXPECT_EQ(row_text(1, 0, 2), "\x82\xa0");
  expect_cursor(v, 2, 1);
}

TEST_F(ViewTest, DoubleByteThatEndsARowMovesTheCursorDown) {
  ScreenView* v = make(0, 0, 4, 2);
  put_string("ab\x82\xa0");
  expect_cursor(v, 0, 1);
  // On the last row the cursor stays on the left half just written.
  put_string("cd\x93\xfa");
  expect_cursor(v, 2, 1);
  put_char('z');
  // The 'z' replaces the left half of the character at columns 2 and 3. The right half stays
  // behind alone, which row_text gives as '?'.
  EXPECT_EQ(row_text(1, 0, 4), "cdz?");
}

TEST_F(ViewTest, DoubleByteInTheViewsLastCellIsDropped) {
  ScreenView* v = make(0, 0, 3, 1);
  // The pair does not fit and there is no row to wrap to. The lead byte must be forgotten too, or
  // the 'c' that follows would be taken as a second byte.
  put_string("ab\x82\xa0");
  EXPECT_EQ(row_text(0, 0, 4), "ab..");
  EXPECT_EQ(v->pending_lead, 0);
  expect_cursor(v, 2, 0);
  // The next byte starts a new character.
  put_char('c');
  EXPECT_EQ(row_text(0, 0, 3), "abc");
}

TEST_F(ViewTest, LeadByteFollowedByLineFeedIsOneCharacter) {
  ScreenView* v = make(0, 0, 10, 3);
  put_char(0x82);
  // A waiting lead byte takes the next byte even if it is 0x0A, which ends up in a cell pair here
  // and does not move the cursor to the next row.
  put_char(0x0A);
  EXPECT_EQ(cell_at(0, 0), sjis_to_cell(0x82, 0x0A));
  EXPECT_EQ(cell_at(1, 0), sjis_to_cell(0x82, 0x0A) | 0x80);
  expect_cursor(v, 2, 0);
}

TEST_F(ViewTest, PendingLeadByteSurvivesCallsAndLocate) {
  ScreenView* v = make(0, 0, 10, 3);
  put_string("a\x82");
  EXPECT_EQ(v->pending_lead, 0x82);
  expect_cursor(v, 1, 0);
  // The lead byte drew nothing and left the cursor at column 1. Moving the cursor keeps it
  // pending, so the pair appears where the second byte arrives, at column 4 of row 2.
  view_locate(4, 2);
  put_string("\xa0");
  EXPECT_EQ(row_text(2, 4, 2), "\x82\xa0");
}

TEST_F(ViewTest, RawModeWritesLeadBytesAsGlyphs) {
  ScreenView* v = make(0, 0, 10, 1);
  view_raw_on();
  put_char(0x96);
  put_char(0x95);
  view_raw_off();
  EXPECT_EQ(cell_at(0, 0), 0x0096);
  EXPECT_EQ(cell_at(1, 0), 0x0095);
  EXPECT_EQ(v->pending_lead, 0);
  put_char(0x96);
  EXPECT_EQ(v->pending_lead, 0x96);
}

TEST_F(ViewTest, AttributeAndSelection) {
  ScreenView* a = make(0, 0, 10, 1, 0x21);
  ScreenView* b = make(0, 1, 10, 1, 0x41);
  EXPECT_EQ(view_current(), b);
  view_select(a);
  view_set_attr(0x85);
  EXPECT_EQ(view_attr(), 0x85);
  put_char('x');
  EXPECT_EQ(attr_at(0, 0), 0x85);
  EXPECT_EQ(b->attr, 0x41);
}

TEST_F(ViewTest, CreateFailsWhenMemoryIsExhaustedAndKeepsTheCurrentView) {
  ScreenView* a = make(0, 0, 10, 1);
  unsigned long long budget = far_heap_budget();
  // Budget minus free space is what is in use. The new budget therefore leaves one byte less than
  // a ScreenView needs, so the creation must fail.
  set_far_heap_budget(budget - far_heap_free() + sizeof(ScreenView) - 1);
  EXPECT_EQ(view_create(0, 0, 5, 5, 0x41), nullptr);
  set_far_heap_budget(budget);
  EXPECT_EQ(view_current(), a);
}

TEST_F(ViewTest, ViewsAreCountedOnTheFarHeap) {
  unsigned long long before = far_heap_free();
  // Created directly and not through make(), because the view is freed in the test and TearDown
  // would free it a second time.
  ScreenView* v = view_create(0, 0, 5, 5, 0x41);
  EXPECT_EQ(far_heap_free(), before - sizeof(ScreenView));
  view_select(nullptr);
  view_free(v);
  EXPECT_EQ(far_heap_free(), before);
}

// start and count are in bytes of str, and a byte takes one cell, so shown is count bytes long.
// Half a double-byte character at either edge becomes a blank: start 1 and count 4 in 漢字ab cover
// the second half of 漢, then 字 and 'a'.
struct FieldCase {
  const char* name;
  const char* str;
  int start, count;
  std::string shown;
};

TEST_F(ViewTest, PutFieldWritesExactlyCountCells) {
  const FieldCase cases[] = {
      {"second byte at start", "\x8a\xbf\x8e\x9a" "ab", 1, 4, " \x8e\x9a" "a"},
      {"lead byte in last cell", "ab\x8a\xbf", 0, 3, "ab "},
      {"whole characters inside", "\x8a\xbf\x8e\x9a" "ab", 0, 6, "\x8a\xbf\x8e\x9a" "ab"},
      {"empty string", "", 0, 13, std::string(13, ' ')},
      {"no string", nullptr, 0, 4, "    "},
      {"shorter than the field", "abc", 0, 6, "abc   "},
      {"from the middle", "abcdef", 2, 3, "cde"},
      {"ends at the last cell", "abc", 0, 3, "abc"},
      {"one cell, single byte", "abc", 1, 1, "b"},
      {"one cell, lead byte", "\x8a\xbf", 0, 1, " "},
      {"one cell, second byte", "\x8a\xbf", 1, 1, " "},
      {"two cells, one character", "\x8a\xbf", 0, 2, "\x8a\xbf"},
      {"second bytes in the lead range", "\x8e\x9a\x8e\x9a" "ab", 0, 6, "\x8e\x9a\x8e\x9a" "ab"},
      {"a second byte in the last cell", "a\x8e\x9a", 0, 3, "a\x8e\x9a"},
      {"cut at both edges", "a\x8a\xbf" "b\x8e\x9a", 2, 3, " b "},
      {"0x80 counts as a lead byte in the walk", "\x80" "abc", 1, 2, " b"},
      {"a lead-range byte after 0x80 takes one cell", "\x80\x82" "ab", 0, 4, "\x80 ab"},
      {"and in the last cell", "\x80\x82" "ab", 0, 2, "\x80 "},
      {"half-width katakana are single", "\xb1\xb2\xb3", 1, 2, "\xb2\xb3"},
      {"lead byte with its pair missing", "ab\x8a", 0, 5, "ab   "},
      {"start past the end", "ab", 2, 3, "   "},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    fill_planes(0x002E, 0x0001);
    ScreenView* v = make(0, 0, 20, 1);
    view_locate(1, 0);
    put_field(c.str, c.start, c.count);
    // The field begins at column 1, so the row is read with one extra cell on each side; both must
    // still be '.'.
    EXPECT_EQ(row_text(0, 0, c.count + 2), "." + c.shown + ".");
    EXPECT_EQ(v->cursor_column, 1 + c.count);
    EXPECT_EQ(v->pending_lead, 0);
  }
}

// A text longer than its field shows its end after a left arrow (0x1D), so
// that a name's last part (a copy's `.save.2`, a path's file) stays in view.
TEST_F(ViewTest, PutTailShowsTheEndOfALongText) {
  const struct {
    const char* name;
    const char* str;
    int cells;
    std::string shown;
  } cases[] = {
      {"shorter: padded", "abc", 6, "abc   "},
      {"exactly the field", "abcdef", 6, "abcdef"},
      {"one over", "abcdefg", 6, "\x1d" "cdefg"},
      {"a copy's name", "verylongname_document.txt.save.2", 12, "\x1d" ".txt.save.2"},
      {"a kanji cut by the arrow shows a blank", "ab\x8a\xbf" "cd", 4, "\x1d" " cd"},
      {"a kanji whole after the arrow", "ab\x8a\xbf" "cd", 5, "\x1d\x8a\xbf" "cd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill_planes(0x002E, 0x0001);
    make(0, 0, 20, 1);
    view_locate(1, 0);
    // Seven bytes in six cells show the arrow and the last five, "cdefg". With ab漢cd in four cells
    // the last three bytes start inside 漢, and its half becomes a blank.
    put_tail(c.str, c.cells);
    EXPECT_EQ(row_text(0, 0, c.cells + 2), "." + c.shown + ".");
  }
}

TEST_F(ViewTest, PutFieldLeavesTheStringAlone) {
  make(0, 0, 20, 1);
  char s[] = "ab\x8a\xbf";
  put_field(s, 0, 3);
  EXPECT_STREQ(s, "ab\x8a\xbf");
}

TEST_F(ViewTest, PutNumberWritesAFixedNumberOfDigits) {
  struct Case {
    uint32_t value;
    int digits;
    const char* shown;
  } cases[] = {
      {7, 2, "07"},        {1234, 2, "34"},      {65535, 5, "65535"}, {42, 6, "000042"},
      {123, 2, "23"},      {0, 1, "0"},          {80, 2, "80"},       {100000, 5, "00000"},
      {123456, 6, "123456"}, {7, 12, "000000000007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    fill_planes(0x002E, 0x0001);
    make(0, 0, 20, 1);
    // High digits that do not fit are dropped, so 100000 in five digits shows 00000, and a wide
    // field is filled with zeros on the left.
    put_number(c.value, c.digits);
    EXPECT_EQ(row_text(0, 0, c.digits + 1), std::string(c.shown) + ".");
  }
}

TEST_F(ViewTest, FrameGlyphsAndOrder) {
  ScreenView* v = make(10, 3, 20, 10, 0x81);
  view_locate(3, 3);
  // Positions are relative to the view, so (1, 1) is screen column 11, row 4. The inside of the
  // frame and the cursor are left as they were.
  view_frame(1, 1, 5, 3);
  EXPECT_EQ(row_text(4, 11, 5), "\x98\x95\x95\x95\x99");
  EXPECT_EQ(row_text(5, 11, 5), "\x96...\x96");
  EXPECT_EQ(row_text(6, 11, 5), "\x9a\x95\x95\x95\x9b");
  EXPECT_EQ(attr_at(11, 4), 0x81);
  EXPECT_EQ(attr_at(12, 5), 0x0001);
  expect_cursor(v, 3, 3);
}

TEST_F(ViewTest, FrameThatCutsDoubleByteCharactersBlanksTheirOtherHalves) {
  make(0, 0, 80, 25, 0x81);
  // 漢 on columns 4-5 is cut by the left column 5, 字 on 9-10 by the right column 9.
  view_set_attr(0x21);
  view_locate(4, 2);
  put_string("\x8a\xbf...\x8e\x9a");
  view_set_attr(0x81);
  // The frame covers columns 5 to 9, taking one half of each character on row 2. The halves left
  // at columns 4 and 10 become blanks but keep their own attribute 0x21.
  view_frame(5, 1, 5, 3);
  EXPECT_EQ(cell_at(4, 2), 0x0020);
  EXPECT_EQ(attr_at(4, 2), 0x21);
  EXPECT_EQ(cell_at(5, 2), 0x0096);
  EXPECT_EQ(cell_at(9, 2), 0x0096);
  EXPECT_EQ(cell_at(10, 2), 0x0020);
  EXPECT_EQ(attr_at(10, 2), 0x21);
}

TEST_F(ViewTest, ClearFillsTheRectangleWithBlanks) {
  ScreenView* v = make(5, 5, 10, 5, 0x65);
  view_locate(2, 2);
  view_clear(1, 1, 3, 2);
  EXPECT_EQ(row_text(6, 5, 5), ".   .");
  EXPECT_EQ(row_text(7, 5, 5), ".   .");
  EXPECT_EQ(row_text(8, 5, 5), ".....");
  EXPECT_EQ(attr_at(6, 6), 0x65);
  expect_cursor(v, 2, 2);
}

TEST(DefaultAttr, FollowsMemorySwitchThree) {
  // The memory switch outlives the test, so its value is saved here and put back at the end.
  uint8_t old = vram_memory_switch(3);
  vram_set_memory_switch(3, 0x40);
  EXPECT_EQ(memory_switch(3), 0x40);
  EXPECT_EQ(default_attr(), 0x81);
  vram_set_memory_switch(3, 0xBF);
  EXPECT_EQ(default_attr(), 0xE1);
  vram_set_memory_switch(3, old);
}

}  // namespace
