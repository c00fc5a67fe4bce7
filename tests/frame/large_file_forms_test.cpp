// Large UTF-8 and EUC-JP files through the whole program, as the user
// opens, edits and saves them: large enough that the thread converting
// them takes part, with characters cut at its parts' ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "system/host_fixture.h"
#include "system/jis_unicode.h"

namespace {

std::string u8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// About `size` bytes of UTF-8 prose-like text: kana, kanji, half-width
// kana, ASCII and line ends, every character with a Shift-JIS form.
std::string utf8_text(std::size_t size, const char* line_end, unsigned seed) {
  std::mt19937 rng(seed);
  const char32_t kanji[] = {0x6F22, 0x5B57, 0x65E5, 0x672C, 0x8A9E, 0x6587, 0x66F8, 0x7DE8, 0x96C6, 0x5834};
  std::string s;
  while (s.size() < size) {
    const unsigned pick = rng() % 20;
    if (pick < 8) s += u8(0x3041 + rng() % 83);  // hiragana
    else if (pick < 14) s += u8(kanji[rng() % 10]);
    else if (pick < 15) s += u8(0xFF71 + rng() % 45);  // half-width katakana
    else if (pick < 19) s += static_cast<char>('a' + rng() % 26);
    else s += line_end;
  }
  return s + line_end;
}

// The same text as EUC-JP: kana and kanji of the first level, half-width
// kana, ASCII, LF.
std::string euc_text(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    const unsigned pick = rng() % 20;
    if (pick < 12) {
      s += static_cast<char>(0xB0 + rng() % 0x20);
      s += static_cast<char>(0xA1 + rng() % 0x5E);
    } else if (pick < 14) {
      s += "\x8E";
      s += static_cast<char>(0xB1 + rng() % 0x2D);
    } else if (pick < 19) {
      s += static_cast<char>('a' + rng() % 26);
    } else {
      s += "\n";
    }
  }
  return s + "\n";
}

TEST(LargeFileForms, OpenedEditedAndSavedTheyKeepEveryOtherByte) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    const char* option;
    std::string original;
    std::string prefix;  // what comes before the character typed
  } cases[] = {
      {"UTF-8 with LF", "-s", utf8_text(3 << 20, "\n", 1), ""},
      {"UTF-8 with a BOM and CR LF", "-s", bom + utf8_text(3 << 20, "\r\n", 2), bom},
      {"EUC-JP with LF", "--encoding=euc-jp", euc_text(3 << 20, 3), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingTempDir dir;
    dir.write("big.txt", c.original);
    // X typed at the start, then F2 S saves; the keys then run out.
    dir.write("keys", "X<F2>SY");
    RunResult r = run_program(dir.path, {"--keys=keys", "-s", c.option, "big.txt"});
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    const std::string want = c.prefix + "X" + c.original.substr(c.prefix.size());
    const std::string saved = dir.read("big.txt");
    EXPECT_EQ(saved.size(), want.size());
    EXPECT_TRUE(saved == want);
    // The old file is the backup, as it was.
    EXPECT_TRUE(dir.read("big.BAK") == c.original);
  }
}

TEST(LargeFileForms, OneCharacterWithoutAFormFarOnRefusesTheFileAtItsLine) {
  WorkingTempDir dir;
  std::string file = utf8_text(3 << 20, "\n", 4);
  // Near the end, well past the first parts.
  std::size_t at = file.size() - 1000;
  while ((static_cast<unsigned char>(file[at]) & 0xC0) == 0x80) ++at;
  file.insert(at, u8(0x1F600));
  long line = 1;
  for (std::size_t i = 0; i < at; ++i) line += file[i] == '\n';
  dir.write("big.txt", file);
  dir.write("keys", "X<F2>SY");
  RunResult r = run_program(dir.path, {"--keys=keys", "-s", "big.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find(" " + std::to_string(line) + " "), std::string::npos) << r.out;
  EXPECT_TRUE(dir.read("big.txt") == file);
}

}  // namespace
