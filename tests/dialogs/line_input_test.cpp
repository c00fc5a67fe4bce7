// The one-line input field: editing the caller's buffer in place, the
// field's sideways scrolling and marks, and the hardware cursor.
#include "dialogs/line_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "support/fresh_screen.h"
#include "support/key_feed.h"
#include "support/screen_snapshot.h"
#include "system/console.h"
#include "system/std_output.h"
#include "text/text_store.h"

namespace {

constexpr uint16_t ATTR = 0x41;
constexpr char SENTINEL = 0x7E;  // left unread after CR or ESC

std::string ins() { return fkey(0x37); }
std::string del() { return fkey(0x38); }
std::string left() { return fkey(0x3A); }
std::string right() { return fkey(0x3B); }
std::string up() { return fkey(0x39); }
std::string down() { return fkey(0x3C); }
const std::string BS = "\x08";
const std::string CTRL_L = "\x0C";
const std::string CTRL_Y = "\x19";
const std::string CR = "\r";
const std::string ESC = "\x1B";

// What the field showed while it waited for a key: both planes and the
// console's cursor. Bytes read with the cursor hidden (the code byte of a
// programmed key, the second byte of a kanji) are not keys of their own.
struct KeyView {
  ScreenSnapshot screen;
  int cursor_column, cursor_row;
  bool cursor_visible;
};

std::vector<KeyView>& key_views() {
  static std::vector<KeyView> views;
  return views;
}

void observe(int) {
  const ConsoleState& c = console_state();
  if (!c.cursor_visible) return;
  key_views().push_back(KeyView{ScreenSnapshot{copy_planes()}, c.column, c.row, c.cursor_visible});
}

// A field as a caller places it.
struct Shape {
  int x, y, w, c;
};

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    for (int row = 0; row < 24; ++row) {
      view_locate(0, row);
      for (int col = 0; col < 80; ++col) put_char(static_cast<unsigned char>('a' + (row + col) % 26));
    }
    before = copy_planes();
    key_views().clear();
    sys_set_key_queue_observer(observe);
  }
  void TearDown() override {
    sys_set_key_queue_observer(nullptr);
    sys_clear_key_queue();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // Runs the field over `initial` (offered or not) with `keys`; gives the
  // string handed back. Keys that end with ESC leave with 1, the others
  // accept with 0.
  std::string run(const std::string& initial, const Shape& s, const std::string& keys, bool offered = false) {
    shape = s;
    key_views().clear();
    std::vector<char> buffer(s.c + 1, '#');
    std::memcpy(buffer.data(), initial.c_str(), initial.size() + 1);
    feed_keys(keys + SENTINEL);
    const int leaves = !keys.empty() && keys.back() == '\x1B' ? 1 : 0;
    EXPECT_EQ(line_input(s.x, s.y, buffer.data(), s.w, s.c, ATTR, offered), leaves);
    EXPECT_EQ(read_key(), SENTINEL) << "the field read past CR or ESC";
    EXPECT_EQ(copy_planes(), before) << "the field left something on the screen";
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_FALSE(console_state().cursor_visible);
    std::string result(buffer.data());
    EXPECT_LE(result.size(), static_cast<size_t>(s.c));
    return result;
  }

  // The field's cells as the reader of key n saw them.
  std::string field_at(size_t n) const {
    return snapshot_row(key_views().at(n).screen, shape.y, shape.x, shape.w);
  }
  // The hardware cursor's cell within the field when key n was read.
  int cursor_cell_at(size_t n) const {
    const KeyView& k = key_views().at(n);
    EXPECT_EQ(k.cursor_row, shape.y);
    EXPECT_TRUE(k.cursor_visible);
    return k.cursor_column - shape.x;
  }
  uint16_t left_mark_at(size_t n) const { return key_views().at(n).screen.cell(shape.x, shape.y + 1); }
  uint16_t right_mark_at(size_t n) const {
    return key_views().at(n).screen.cell(shape.x + shape.w - 1, shape.y + 1);
  }

  PlaneCopy before;
  Shape shape{};
};

const Shape pattern_field{34, 12, 12, 12};
const Shape string_field{20, 13, 40, 255};
const Shape small_field{30, 5, 6, 6};

const std::string KAN = sj("漢");
const std::string JI = sj("字");

}  // namespace

TEST_F(LineInputTest, StartsWithTheStringAndTheCursorAfterIt) {
  EXPECT_EQ(run("*.*", pattern_field, CR), "*.*");
  ASSERT_EQ(key_views().size(), 1u);
  EXPECT_EQ(field_at(0), "*.*         ");
  EXPECT_EQ(cursor_cell_at(0), 3);
  // A framed window of one row around the field.
  EXPECT_EQ(key_views()[0].screen.cell(33, 11), GLYPH_TOP_LEFT);
  EXPECT_EQ(key_views()[0].screen.cell(46, 13), GLYPH_BOTTOM_RIGHT);
  // Capacity and width equal: no marks.
  EXPECT_EQ(left_mark_at(0), GLYPH_HLINE);
  EXPECT_EQ(right_mark_at(0), GLYPH_HLINE);
}

TEST_F(LineInputTest, EditsTheStringInPlace) {
  struct Case {
    const char* what;
    std::string initial;
    std::string keys;
    std::string result;
    Shape shape = pattern_field;
  } cases[] = {
      {"typing overwrites; the text does not move", "abcd", BS + BS + "X" + CR, "abXd"},
      {"INS first opens a blank", "abcd", BS + BS + ins() + "X" + CR, "abXcd"},
      {"INS at the end adds a blank to the string", "abc", ins() + CR, "abc "},
      {"INS pushes the last byte out of a full buffer", "abcde", left() + left() + left() + left() + left() + ins() + CR,
       " abcde", small_field},
      {"INS pushing out a second half blanks its first half", "a" + KAN, BS + BS + ins() + ins() + CR, "  a",
       Shape{30, 5, 4, 4}},
      {"an ASCII letter over a kanji leaves the letter and a blank", KAN + "a", BS + BS + "x" + CR, "x a"},
      {"a kanji over a kanji", KAN + "a", BS + BS + JI + CR, JI + "a"},
      {"a kanji over a letter and a kanji's first half blanks its second half", "a" + KAN, BS + BS + JI + CR,
       JI + " "},
      {"DEL takes a kanji whole and the rest moves two left", "a" + KAN + "b", BS + BS + del() + CR, "ab"},
      {"CTRL-Y deletes like DEL", "a" + KAN + "b", BS + BS + CTRL_Y + CR, "ab"},
      {"DEL on a letter", "abc", BS + BS + BS + del() + CR, "bc"},
      {"DEL past the string changes nothing", "ab", right() + del() + CR, "ab"},
      {"blanks moved over before typing stay in the string", "a", CTRL_L + CTRL_L + "b" + CR, "a  b"},
      {"the arrows move like BS and CTRL-L", "abc", left() + left() + "X" + right() + "Y" + CR, "aXcY"},
      {"cursor left stops at the first byte", "ab", BS + BS + BS + BS + "X" + CR, "Xb"},
      {"typing on the last byte overwrites it", "abcde", "fgh" + CR, "abcdeh", small_field},
      {"a kanji with one byte of room is swallowed whole", "abcde", KAN + CR, "abcde", small_field},
      {"a kanji typed into the last two bytes keeps the cursor on it", "abcd", KAN + "x" + CR, "abcdx ", small_field},
      {"ESC hands back an empty string after typing", "ab", "cd" + ESC, ""},
      {"CR on an empty field hands back an empty string", "", CR, ""},
      {"control bytes and DEL (0x7F) are ignored", "ab", std::string("\x01\x09\x7F\x0A", 4) + "c" + CR, "abc"},
      {"up, down and the function keys do nothing", "ab", up() + down() + fkey(0x21) + fkey(0x2A) + "c" + CR, "abc"},
      {"half-width katakana are single bytes", "", sj("ｶﾅ") + CR, sj("ｶﾅ")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(run(k.initial, k.shape, k.keys), k.result);
  }
}

// A lead byte followed by a byte that cannot end a character: the lead
// byte goes with a beep, and the byte after it is the key it is.
TEST_F(LineInputTest, ALeadByteWithoutItsSecondHalfIsDroppedWithABeep) {
  struct Case {
    const char* what;
    std::string keys;
    std::string result;
    int bells;
  } cases[] = {
      {"a line feed after it is ignored", std::string("ab\x81\x0A", 4) + "c" + CR, "abc", 1},
      {"a CR after it accepts", "ab\x81" + CR, "ab", 1},
      {"an ESC after it leaves", "ab\x81" + ESC, "", 1},
      {"a BS after it moves left", "ab\x81" + BS + "X" + CR, "aX", 1},
      {"a programmed key after it is that key", "ab" + BS + "\x81" + ins() + CR, "a b", 1},
      {"a blank after it is typed", "a\x81 b" + CR, "a b", 1},
      {"0x3F, below the second bytes, is typed", "a\xE0?" + CR, "a?", 1},
      {"0x7F after it is ignored", "a\x88\x7F" + CR, "a", 1},
      {"0xFD, above the second bytes, is typed", "a\xFC\xFD" + CR, "a\xFD", 1},
      {"0x80 begins a character in typed input", "a\x80\x0D", "a", 1},
      {"each of two is dropped", "\x81\x0A\x9F\x09z" + CR, "z", 2},
      {"0x40 is the lowest second byte", "a\x81\x40" + CR, "a\x81\x40", 0},
      {"a lead-range byte is a second byte", "a\x81\x81" + CR, "a\x81\x81", 0},
      {"0xFC is the highest second byte", "a\x9F\xFC" + CR, "a\x9F\xFC", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    console_take_bells();
    EXPECT_EQ(run("", pattern_field, k.keys), k.result);
    EXPECT_EQ(console_take_bells(), k.bells);
  }
}

TEST_F(LineInputTest, CursorStepsOverKanjiWhole) {
  EXPECT_EQ(run(KAN + JI + "a", pattern_field, BS + BS + BS + BS + right() + right() + CR), KAN + JI + "a");
  std::vector<int> cells;
  for (size_t n = 0; n < key_views().size(); ++n) cells.push_back(cursor_cell_at(n));
  // Start after a; left over a, 字, 漢; left at the start stays; right twice.
  EXPECT_EQ(cells, (std::vector<int>{5, 4, 2, 0, 0, 2, 4}));
  EXPECT_EQ(field_at(0), KAN + JI + "a       ");
}

TEST_F(LineInputTest, LongFieldScrollsWithItsMarks) {
  std::string typed;
  for (int i = 0; i < 255; ++i) typed += static_cast<char>('A' + i % 26);
  EXPECT_EQ(run("", string_field, typed + "!" + CR), typed.substr(0, 254) + "!");
  // Key n is read with n characters typed.
  EXPECT_EQ(cursor_cell_at(0), 0);
  EXPECT_EQ(left_mark_at(0), GLYPH_HLINE);
  EXPECT_EQ(right_mark_at(0), 0x1C);
  // 39 characters: the cursor reaches the last cell without scrolling.
  EXPECT_EQ(cursor_cell_at(39), 39);
  EXPECT_EQ(field_at(39), typed.substr(0, 39) + " ");
  EXPECT_EQ(left_mark_at(39), GLYPH_HLINE);
  // The 40th scrolls by one, so that the cursor stays in the last cell.
  EXPECT_EQ(cursor_cell_at(40), 39);
  EXPECT_EQ(field_at(40), typed.substr(1, 39) + " ");
  EXPECT_EQ(left_mark_at(40), 0x1D);
  EXPECT_EQ(right_mark_at(40), 0x1C);
  // The right mark goes only when the field shows the buffer's last cell.
  EXPECT_EQ(right_mark_at(253), 0x1C);
  EXPECT_EQ(right_mark_at(254), GLYPH_HLINE);
  EXPECT_EQ(left_mark_at(254), 0x1D);
  EXPECT_EQ(cursor_cell_at(254), 39);
  EXPECT_EQ(cursor_cell_at(255), 39);
  EXPECT_EQ(field_at(255), typed.substr(215, 39) + typed.substr(254, 1));
}

TEST_F(LineInputTest, ScrollsBackWhenTheCursorLeavesTheFieldOnTheLeft) {
  const Shape narrow{30, 5, 4, 10};
  // "abcdefg": scroll 4, the cursor after g in the last cell.
  EXPECT_EQ(run("abcdefg", narrow, left() + left() + left() + left() + left() + CR), "abcdefg");
  EXPECT_EQ(field_at(0), "efg ");
  EXPECT_EQ(cursor_cell_at(0), 3);
  EXPECT_EQ(field_at(3), "efg ");
  EXPECT_EQ(cursor_cell_at(3), 0);  // on e, the field's first cell
  EXPECT_EQ(field_at(4), "defg");   // one further left scrolls
  EXPECT_EQ(cursor_cell_at(4), 0);
  EXPECT_EQ(field_at(5), "cdef");
}

TEST_F(LineInputTest, AKanjiCutByTheFieldsEdgeShowsAsABlank) {
  const Shape narrow{30, 5, 4, 10};
  // 漢 in bytes 0-1, abc, and the cursor after it: scroll 2 shows from a.
  EXPECT_EQ(run("x" + KAN + "abcd", narrow, CR), "x" + KAN + "abcd");
  EXPECT_EQ(field_at(0), "bcd ");
  EXPECT_EQ(run("x" + KAN + "ab", narrow, CR), "x" + KAN + "ab");
  // scroll 2: byte 2 is the kanji's second half.
  EXPECT_EQ(field_at(0), " ab ");
}

TEST_F(LineInputTest, MovingRightOntoAKanjiInTheLastCellScrollsItWhole) {
  const Shape narrow{30, 5, 4, 10};
  // Back to x, then right from a (cell 2) onto 漢 (bytes 3-4), which the
  // scroll rule brings whole into the field's last two cells.
  EXPECT_EQ(run("xya" + KAN, narrow, BS + BS + BS + BS + right() + right() + right() + CR), "xya" + KAN);
  EXPECT_EQ(cursor_cell_at(4), 0);  // on x, scrolled back to the start
  EXPECT_EQ(field_at(6), "xya ");   // the kanji's first half in the last cell shows blank
  EXPECT_EQ(cursor_cell_at(6), 2);
  EXPECT_EQ(field_at(7), "ya" + KAN);
  EXPECT_EQ(cursor_cell_at(7), 2);
}

TEST_F(LineInputTest, WindowThatCannotOpenLeavesTheBufferAndReadsNothing) {
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(1, 1, 2, 1, ATTR), 0);
  char buffer[13] = "*.*";
  feed_keys("x\r");
  EXPECT_EQ(line_input(34, 12, buffer, 12, 12, ATTR), -1);
  EXPECT_STREQ(buffer, "*.*");
  EXPECT_EQ(read_key(), 'x');
  while (popup_stack.count > 1) popup_close_framed();
}

TEST_F(LineInputTest, EndOfInputLeavesAsWithEsc) {
  char buffer[13] = "";
  feed_keys("abc");
  EXPECT_EQ(line_input(34, 12, buffer, 12, 12, ATTR), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(copy_planes(), before);
}

TEST_F(LineInputTest, OneCellFieldOfOneByte) {
  const Shape tab_width_field{40, 11, 1, 1};
  EXPECT_EQ(run("", tab_width_field, "4" + CR), "4");
  EXPECT_EQ(run("", tab_width_field, "45" + CR), "5");
  EXPECT_EQ(run("", tab_width_field, KAN + CR), "");
  EXPECT_EQ(run("", tab_width_field, "7" + BS + ins() + CR), " ");
}

// Random keys over random starts: the string handed back is whole
// characters and fits, the field never shows half a character, and the
// hardware cursor is always on a character's first cell.
TEST_F(LineInputTest, RandomKeysLeaveWholeCharacters) {
  std::mt19937 rng(515);
  const std::vector<std::string> keys = {"a", "Z", sj("ｶ"), KAN, JI, sj("ぁ"), BS, CTRL_L, CTRL_Y, ins(),
                                         del(), left(), right(), up(), "\x01", "\x93\x09"};
  const Shape shapes[] = {{10, 4, 6, 6}, {10, 4, 4, 9}, {20, 13, 40, 255}, {40, 11, 1, 1}, {34, 12, 12, 12}};
  for (int round = 0; round < 300; ++round) {
    const Shape& shape = shapes[rng() % std::size(shapes)];
    std::string initial;
    while (true) {
      std::string piece = keys[rng() % 6];
      if (static_cast<int>(initial.size() + piece.size()) >= shape.c || rng() % 4 == 0) break;
      initial += piece;
    }
    std::string typed;
    int count = static_cast<int>(rng() % 60);
    for (int k = 0; k < count; ++k) typed += keys[rng() % keys.size()];
    SCOPED_TRACE("round " + std::to_string(round));
    std::string result = run(initial, shape, typed + CR);
    ASSERT_LE(result.size(), static_cast<size_t>(shape.c));
    for (size_t i = 0; i < result.size(); i += is_lead_byte(static_cast<unsigned char>(result[i])) ? 2 : 1)
      ASSERT_LE(i + (is_lead_byte(static_cast<unsigned char>(result[i])) ? 2 : 1), result.size()) << "half a character";
    for (size_t n = 0; n < key_views().size(); ++n) {
      std::string field = field_at(n);
      ASSERT_EQ(field.find('?'), std::string::npos) << "key " << n << ": " << field;
      int cell = cursor_cell_at(n);
      ASSERT_GE(cell, 0);
      ASSERT_LT(cell, shape.w);
      // A cell that is a kanji's right half is never under the cursor.
      uint16_t under = key_views()[n].screen.cell(shape.x + cell, shape.y);
      ASSERT_FALSE((under & 0xFF00) && (under & 0x80)) << "key " << n;
    }
  }
}

// An offered string (the file pattern's "*.*"): the first character typed
// replaces it, an editing or moving key keeps it for editing; CR on it
// takes it as it is. Not offered, typing overwrites it in place.
TEST_F(LineInputTest, AnOfferedStringIsReplacedByTypingAndKeptByEditing) {
  struct Case {
    const char* what;
    bool offered;
    std::string keys;
    std::string result;
  } cases[] = {
      {"the first character replaces it", true, "menu.c" + CR, "menu.c"},
      {"a kanji replaces it", true, KAN + CR, KAN},
      {"CR takes it as offered", true, CR, "*.*"},
      {"ESC gives it up", true, ESC, ""},
      {"BS keeps it: the typing goes on at the cursor", true, BS + "x" + CR, "*.x"},
      {"CTRL-L keeps it", true, std::string("\x0C", 1) + "a" + CR, "*.* a"},
      {"the left arrow keeps it", true, left() + left() + "T" + CR, "*T*"},
      {"INS keeps it", true, left() + ins() + "b" + CR, "*.b*"},
      {"DEL keeps it", true, left() + del() + CR, "*."},
      {"CTRL-Y keeps it", true, left() + left() + left() + std::string("\x19", 1) + CR, ".*"},
      {"keys that do nothing leave it offered", true, up() + fkey(0x21) + "a" + CR, "a"},
      {"once replaced, typing goes on", true, "ab" + BS + "c" + CR, "ac"},
      {"emptied by DEL and typed again", true, left() + left() + left() + del() + del() + del() + "x" + CR, "x"},
      {"not offered: typed after it", false, "menu.c" + CR, "*.*menu.c"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(run("*.*", pattern_field, k.keys, k.offered), k.result);
  }
}

// CR on an empty field accepts it (0) and ESC leaves (1): the caller can
// tell a replacement by nothing from giving up.
TEST_F(LineInputTest, EnterOnAnEmptyFieldIsNotEsc) {
  const Shape search_field{20, 13, 40, 255};
  for (const bool offered : {false, true}) {
    SCOPED_TRACE(offered);
    std::vector<char> buffer(256, 0);
    feed_keys(CR);
    EXPECT_EQ(line_input(20, 13, buffer.data(), 40, 255, ATTR, offered), 0);
    EXPECT_STREQ(buffer.data(), "");
    feed_keys("abc" + ESC);
    EXPECT_EQ(line_input(20, 13, buffer.data(), 40, 255, ATTR, offered), 1);
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_EQ(run("", search_field, "xy" + BS + BS + del() + del() + CR, offered), "");
  }
}
