#include "system/jis_unicode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The host converter asked about one character at a time: what the table
// built in one pass must give for every character below U+10000, but for
// ASCII, half-width katakana and the JIS twins, which the editor maps
// itself.
int one_at_a_time(iconv_t cd, char32_t c, unsigned char* out) {
  std::string in;
  append_utf8(in, c);
  char buf[8];
  char* ip = in.data();
  char* op = buf;
  size_t il = in.size(), ol = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
  const int n = static_cast<int>(op - buf);
  if (n < 1 || n > 2) return 0;
  out[0] = static_cast<unsigned char>(buf[0]);
  out[1] = static_cast<unsigned char>(buf[1]);
  return n;
}

TEST(JisUnicode, EveryCharacterTakesTheCodeTheConverterGivesIt) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  const char32_t own[] = {0x301C, 0x2016, 0x2212, 0x00A2, 0x00A3, 0x00AC, 0x2014, 0x00A6, 0x00A5, 0x203E};
  int with_code = 0;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c >= 0xFF61 && c <= 0xFF9F) continue;
    if (std::find(std::begin(own), std::end(own), c) != std::end(own)) continue;
    unsigned char want[2] = {0, 0}, got[2] = {0, 0};
    const int n = one_at_a_time(cd, c, want);
    ASSERT_EQ(unicode_to_cp932(c, got), n) << std::hex << static_cast<unsigned>(c);
    if (n > 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), std::string(reinterpret_cast<char*>(want), n));
    }
    with_code += n > 0;
  }
  iconv_close(cd);
  // The converter's table is there at all: kana, kanji, symbols.
  EXPECT_GT(with_code, 7000);
  // The ones the editor maps itself.
  unsigned char b[2];
  ASSERT_EQ(unicode_to_cp932(0xFF71, b), 1);
  EXPECT_EQ(b[0], 0xB1);
  ASSERT_EQ(unicode_to_cp932(0x00A5, b), 1);
  EXPECT_EQ(b[0], 0x5C);
  ASSERT_EQ(unicode_to_cp932(0x301C, b), 2);
  EXPECT_EQ(b[0], 0x81);
  EXPECT_EQ(b[1], 0x60);
  EXPECT_EQ(unicode_to_cp932(0x1F600, b), 0);
  EXPECT_EQ(unicode_to_cp932(0xAC00, b), 0);
}

}  // namespace
