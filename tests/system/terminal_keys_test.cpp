#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/keys.h"
#include "system/locale_text.h"
#include "system/terminal_keys.h"

namespace {

// Everything the parser makes of a byte string, as if the bytes arrived
// at once and then the escape timeout passed.
std::vector<KeyEvent> parse_all(const std::string& input, int encoding = LOCALE_UTF8) {
  std::vector<KeyEvent> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t n = input.size();
  while (n > 0) {
    KeyEvent evs[2];
    int count = 0;
    int used = parse_terminal_key(p, n, false, evs, &count, encoding);
    if (used == 0) used = parse_terminal_key(p, n, true, evs, &count, encoding);
    if (used <= 0) {
      ADD_FAILURE() << "no progress";
      break;
    }
    out.insert(out.end(), evs, evs + count);
    p += used;
    n -= static_cast<std::size_t>(used);
  }
  return out;
}

std::string describe(const std::vector<KeyEvent>& evs) {
  std::string s;
  for (const KeyEvent& e : evs)
    s += "{" + std::to_string(e.kind) + "," + std::to_string(e.value) + (e.ctrl ? ",C" : "") + "} ";
  return s;
}

KeyEvent k(int key) { return {KEY_HOST, key, false}; }
KeyEvent b(int v) { return {KEY_BYTE, v, false}; }
KeyEvent c(int v) { return {KEY_BYTE, v, true}; }
const KeyEvent beep{KEY_BEEP, 0, false};

struct Case {
  const char* input;
  std::vector<KeyEvent> keys;
};

void check(const Case& tc, int encoding = LOCALE_UTF8) {
  std::vector<KeyEvent> got = parse_all(tc.input, encoding);
  bool equal = got.size() == tc.keys.size();
  for (std::size_t i = 0; equal && i < got.size(); ++i)
    equal = got[i].kind == tc.keys[i].kind && got[i].value == tc.keys[i].value && got[i].ctrl == tc.keys[i].ctrl;
  std::string shown;
  for (const char* p = tc.input; *p; ++p) shown += *p == 0x1B ? std::string("\\e") : std::string(1, *p);
  EXPECT_TRUE(equal) << shown << " gave " << describe(got) << ", expected " << describe(tc.keys);
}

TEST(TerminalKeys, FunctionKeysOfTheCommonTerminals) {
  const Case cases[] = {
      // xterm, tmux, screen
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {k(HK_F1), k(HK_F1 + 1), k(HK_F1 + 2), k(HK_F1 + 3)}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {k(HK_F1 + 4), k(HK_F1 + 5), k(HK_F1 + 6), k(HK_F1 + 7), k(HK_F1 + 8), k(HK_F1 + 9)}},
      {"\x1b[1;2P\x1b[1;2S\x1b[15;2~\x1b[21;2~", {k(HK_SHIFT_F1), k(HK_SHIFT_F1 + 3), k(HK_SHIFT_F1 + 4), k(HK_SHIFT_F1 + 9)}},
      {"\x1bO2P", {k(HK_SHIFT_F1)}},
      // VT220 and rxvt
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {k(HK_F1), k(HK_F1 + 1), k(HK_F1 + 2), k(HK_F1 + 3)}},
      {"\x1b[23~\x1b[24~\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
       {k(HK_SHIFT_F1), k(HK_SHIFT_F1 + 1), k(HK_SHIFT_F1 + 2), k(HK_SHIFT_F1 + 3), k(HK_SHIFT_F1 + 4),
        k(HK_SHIFT_F1 + 5), k(HK_SHIFT_F1 + 6), k(HK_SHIFT_F1 + 7), k(HK_SHIFT_F1 + 8), k(HK_SHIFT_F1 + 9)}},
      // Linux console
      {"\x1b[[A\x1b[[E", {k(HK_F1), k(HK_F1 + 4)}},
  };
  for (const Case& tc : cases) check(tc);
}

TEST(TerminalKeys, EditingKeys) {
  const Case cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {k(HK_UP), k(HK_DOWN), k(HK_RIGHT), k(HK_LEFT)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {k(HK_UP), k(HK_DOWN), k(HK_RIGHT), k(HK_LEFT)}},
      {"\x1b[1;5A\x1b[1;3D", {k(HK_UP), k(HK_LEFT)}},  // modifiers on arrows are ignored
      {"\x1b[2~\x1b[3~", {k(HK_INS), k(HK_DEL)}},
      {"\x1b[5~\x1b[6~", {k(HK_ROLL_DOWN), k(HK_ROLL_UP)}},  // Page Up, Page Down
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {k(HK_HOME), k(HK_HOME), k(HK_HOME), k(HK_HOME)}},
      {"\x1b[1;2H\x1b[7$\x1b[1;2~", {k(HK_SHIFT_HOME), k(HK_SHIFT_HOME), k(HK_SHIFT_HOME)}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {k(HK_HELP), k(HK_HELP), k(HK_HELP), k(HK_HELP)}},  // End
      {"\x1b[1;2F\x1b[8$\x1b[4;2~", {k(HK_HELP), k(HK_HELP), k(HK_HELP)}},  // Shift+End is End
      // Ctrl+End, the end of the text as other editors have it: SHIFT+HOME/CLR
      {"\x1b[1;5F\x1b[1;6F\x1bO5F\x1b[8^\x1b[8@\x1b[4;5~\x1b[8;5~",
       {k(HK_SHIFT_HOME), k(HK_SHIFT_HOME), k(HK_SHIFT_HOME), k(HK_SHIFT_HOME), k(HK_SHIFT_HOME),
        k(HK_SHIFT_HOME), k(HK_SHIFT_HOME)}},
      {"\x1b[1;5H\x1b[7^\x1b[1;3F", {k(HK_HOME), k(HK_HOME), k(HK_HELP)}},  // Ctrl+Home, Alt+End
      {"\x1b[Z", {b(0x09)}},
      {"\x1b[99~\x1b[?1;2c", {}},  // unknown keys and reports are dropped
  };
  for (const Case& tc : cases) check(tc);
}

TEST(TerminalKeys, ControlBytesAndText) {
  const Case cases[] = {
      {"\x01\x13\x1a", {c(0x01), c(0x13), c(0x1A)}},
      {"\x7f", {b(0x08)}},   // Backspace
      {"\x08", {b(0x08)}},
      {"\r\t", {b(0x0D), b(0x09)}},
      {"\n", {c(0x0A)}},
      {"a~", {b('a'), b('~')}},
      {"\x1b", {b(0x1B)}},           // a lone ESC, after the timeout
      {"\x1bx", {b(0x1B), b('x')}},  // Alt+x
      {"\x1b\x1b[A", {b(0x1B), k(HK_UP)}},
      {"日本", {b(0x93), b(0xFA), b(0x96), b(0x7B)}},
      {"ｱ", {b(0xB1)}},
      // The input method's JIS forms take their JIS twin's code.
      {"〜‖−¢£¬", {b(0x81), b(0x60), b(0x81), b(0x61), b(0x81), b(0x7C), b(0x81), b(0x91), b(0x81), b(0x92),
                   b(0x81), b(0xCA)}},
      {"～∥－", {b(0x81), b(0x60), b(0x81), b(0x61), b(0x81), b(0x7C)}},
      {"한a", {beep, b('a')}},  // no Shift-JIS form
      {"\xff" "a", {beep, b('a')}},
      {"\xe6\x97", {beep}},  // cut short
  };
  for (const Case& tc : cases) check(tc);
}

TEST(TerminalKeys, TextFromShiftJisAndEucJpTerminals) {
  const Case sjis[] = {
      {"\x93\xfa\x96\x7b", {b(0x93), b(0xFA), b(0x96), b(0x7B)}},  // 日本 as they are
      {"\xb1" "a", {b(0xB1), b('a')}},
      {"\x81\x60", {b(0x81), b(0x60)}},
      {"\x93", {beep}},              // cut short
      {"\x93\x0d", {beep, b(0x0D)}},  // not a second byte
      {"\xa0\xfd", {beep, beep}},
      {"\x1b[A", {k(HK_UP)}},
  };
  for (const Case& tc : sjis) check(tc, LOCALE_SJIS);
  const Case euc[] = {
      {"\xc6\xfc\xcb\xdc", {b(0x93), b(0xFA), b(0x96), b(0x7B)}},  // 日本
      {"\xa4\xa2", {b(0x82), b(0xA0)}},                              // あ
      {"\xa1\xc1", {b(0x81), b(0x60)}},                              // 〜
      {"\x8e\xb1" "a", {b(0xB1), b('a')}},                            // ｱ
      {"\x8f\xb0\xa1" "a", {beep, b('a')}},                          // JIS X 0212
      {"\xc6", {beep}},
  };
  for (const Case& tc : euc) check(tc, LOCALE_EUCJP);
}

TEST(TerminalKeys, WaitsForTheRestOfASequence) {
  const char* partial[] = {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;2", "\x1bO", "\x1b[[", "\xe6", "\xe6\x97"};
  for (const char* p : partial) {
    KeyEvent evs[2];
    int count = -1;
    EXPECT_EQ(parse_terminal_key(reinterpret_cast<const unsigned char*>(p), std::strlen(p), false, evs, &count), 0)
        << "prefix of length " << std::strlen(p);
    EXPECT_EQ(count, 0);
  }
}

}  // namespace

// What the editor types for a bracketed paste: the text in Shift-JIS, each
// line break as one CR, tabs kept, other control characters and characters
// without a Shift-JIS form left out and counted.
TEST(PasteKeyBytes, LineBreaksTabsAndCharactersLeftOut) {
  const struct {
    const char* what;
    std::string pasted;
    int encoding;
    std::string bytes;
    int left_out;
  } cases[] = {
      {"plain lines with LF", "a\nb\n", LOCALE_UTF8, "a\rb\r", 0},
      {"CR LF is one break", "a\r\nb\r\n", LOCALE_UTF8, "a\rb\r", 0},
      {"a lone CR is a break", "a\rb", LOCALE_UTF8, "a\rb", 0},
      {"LF CR is two breaks", "a\n\rb", LOCALE_UTF8, "a\r\rb", 0},
      {"empty lines stay", "\n\n", LOCALE_UTF8, "\r\r", 0},
      {"tabs and blanks stay", "\t  x\t", LOCALE_UTF8, "\t  x\t", 0},
      {"other control characters go", "a\x1b\x01\x08\x7f" "b", LOCALE_UTF8, "ab", 0},
      {"kanji and half-width kana", "\xe6\xbc\xa2\xef\xbd\xb6", LOCALE_UTF8, "\x8a\xbf\xb6", 0},
      {"the wave dash as its JIS twin", "\xe3\x80\x9c", LOCALE_UTF8, "\x81\x60", 0},
      {"an emoji and a hangul syllable are left out", "a\xf0\x9f\x98\x80" "b\xea\xb0\x80", LOCALE_UTF8, "ab", 2},
      {"a character cut short at the end", "a\xe6\xbc", LOCALE_UTF8, "a", 1},
      {"Shift-JIS terminal: passed on", "\x8a\xbf\r\n\xb6", LOCALE_SJIS, "\x8a\xbf\r\xb6", 0},
      {"EUC-JP terminal", "\xb4\xc1\n", LOCALE_EUCJP, "\x8a\xbf\r", 0},
      {"nothing", "", LOCALE_UTF8, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    int left_out = paste_key_bytes(reinterpret_cast<const unsigned char*>(c.pasted.data()), c.pasted.size(),
                                   c.encoding, out);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(left_out, c.left_out);
  }
}
