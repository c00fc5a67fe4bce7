/*
 * Checks the parser that turns key notation such as <C-a> into a list of key events. Accepted
 * texts stand in a table beside the events they must give, which small builder functions keep
 * short, and the two lists are compared event by event and printed as numbers when they differ.
 * Refused texts must return -1 and leave a message, which has to name the line and the text at
 * fault.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/headless.h"
#include "system/keys.h"

namespace {

struct NotationCase {
  const char* text;
  std::vector<KeyEvent> events;
};

bool same(const KeyEvent& a, const KeyEvent& b) {
  return a.kind == b.kind && a.value == b.value && a.ctrl == b.ctrl;
}

// Writes an event as its kind and value in numbers, with a C when CTRL is held: the byte 'a' shows
// the value 97, and <C-a> shows 1 followed by C.
std::string describe(const std::vector<KeyEvent>& evs) {
  std::string s;
  for (const KeyEvent& e : evs)
    s += "{" + std::to_string(e.kind) + "," + std::to_string(e.value) + (e.ctrl ? ",C" : "") + "} ";
  return s;
}

KeyEvent b(int v) { return {KEY_BYTE, v, false}; }
// Takes the byte that is sent, not the letter in the notation: <C-Z> is c(26), while <C-0x0d> is
// c(0x0D).
KeyEvent c(int v) { return {KEY_BYTE, v, true}; }
KeyEvent k(int key) { return {KEY_HOST, key, false}; }

TEST(HeadlessNotation, ParsesEveryForm) {
  // Names are matched whatever their case, and function keys have consecutive numbers, so <F10> is
  // HK_F1 + 9.
  const NotationCase cases[] = {
      {"ab", {b('a'), b('b')}},
      {"a\nb\r\n", {b('a'), b('b')}},  // line breaks are not keys
      {"<CR><TAB><BS><ESC><LT>", {b(0x0D), b(0x09), b(0x08), b(0x1B), b('<')}},
      {"<cr><Esc><lt>", {b(0x0D), b(0x1B), b('<')}},
      {"<F1><F10><S-F1><s-f10>", {k(HK_F1), k(HK_F1 + 9), k(HK_SHIFT_F1), k(HK_SHIFT_F1 + 9)}},
      {"<UP><DOWN><LEFT><RIGHT>", {k(HK_UP), k(HK_DOWN), k(HK_LEFT), k(HK_RIGHT)}},
      {"<INS><DEL><ROLLUP><ROLLDOWN>", {k(HK_INS), k(HK_DEL), k(HK_ROLL_UP), k(HK_ROLL_DOWN)}},
      {"<HOME><S-HOME><HELP>", {k(HK_HOME), k(HK_SHIFT_HOME), k(HK_HELP)}},
      {"<C-a><C-Z><C-@><C-[><C-\\><C-]><C-^><C-_>",
       {c(1), c(26), c(0), c(0x1B), c(0x1C), c(0x1D), c(0x1E), c(0x1F)}},
      {"<0x1c><0x21><0xFF><C-0x0d>", {b(0x1C), b(0x21), b(0xFF), c(0x0D)}},
      {"a<DUMP>b", {b('a'), {KEY_DUMP, 0, false}, b('b')}},
      // Double-byte characters as their CP932 bytes, half-width kana as one.
      {"日本", {b(0x93), b(0xFA), b(0x96), b(0x7B)}},
      {"ｱ", {b(0xB1)}},
      // JIS twins take the code of the JIS form.
      {"〜‖−¢£¬", {b(0x81), b(0x60), b(0x81), b(0x61), b(0x81), b(0x7C), b(0x81), b(0x91), b(0x81), b(0x92),
                   b(0x81), b(0xCA)}},
      {"～", {b(0x81), b(0x60)}},
      {"", {}},
  };
  for (const NotationCase& tc : cases) {
    std::vector<KeyEvent> got;
    std::string error;
    ASSERT_EQ(parse_key_notation(tc.text, got, error), 0) << tc.text << ": " << error;
    // The lengths are compared first, so the loop never indexes past the shorter list; it stops at
    // the first event that differs.
    bool equal = got.size() == tc.events.size();
    for (std::size_t i = 0; equal && i < got.size(); ++i) equal = same(got[i], tc.events[i]);
    EXPECT_TRUE(equal) << tc.text << " gave " << describe(got) << " expected " << describe(tc.events);
  }
}

TEST(HeadlessNotation, RefusesWhatIsNotAKey) {
  // Near misses of the valid forms: function keys outside 1 to 10, CTRL with a digit or two
  // letters, a hex number of one digit, and a '<' that is never closed. A line break is skipped
  // between keys but not inside a name.
  const char* bad[] = {
      "<FOO>", "<F11>", "<F0>", "<S-F11>", "<C-1>", "<C-ab>", "<0x1>", "<0xZZ>", "<>", "a<b",
      "<CR\n>",
      "\xff",          // not UTF-8
      "\xe6\x97",      // cut UTF-8
      "한",            // no Shift-JIS form
      "😀",
  };
  for (const char* text : bad) {
    // Both are new for each text, so a message left by an earlier one cannot satisfy the check
    // below.
    std::vector<KeyEvent> got;
    std::string error;
    EXPECT_EQ(parse_key_notation(text, got, error), -1) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(HeadlessNotation, ErrorNamesTheLine) {
  std::vector<KeyEvent> got;
  std::string error;
  ASSERT_EQ(parse_key_notation("abc\n<CR>\n<NOPE>", got, error), -1);
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_NE(error.find("NOPE"), std::string::npos) << error;
}

}  // namespace
