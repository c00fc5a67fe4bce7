/*
 * Checks that sjis_text turns UTF-8 into Shift-JIS, with a question mark for a character that has
 * no form there, and returns a lasting pointer.
 */
#include "system/sjis_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(SjisText, ProgramTextsTakeTheirShiftJisBytes) {
  const struct {
    const char* utf8;
    std::string sjis;
  } cases[] = {
      {"abc \\ ~", "abc \\ ~"},
      {"書き込み中", "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86"},
      {"ﾌｧｲﾙ", "\xCC\xA7\xB2\xD9"},
      {"セーブしますか？", "\x83Z\x81[\x83u\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H"},
      {"〜", "\x81\x60"},  // the wave dash of JIS
      {"「」", "\x81\x75\x81\x76"},
      {"한", "?"},         // no Shift-JIS form
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(std::string(sjis_text(c.utf8)), c.sjis);
  }
}

TEST(SjisText, EachTextIsConvertedOnceAndStaysPut) {
  static const char text[] = "行";
  const char* first = sjis_text(text);
  // A hundred other texts, x0 to x99, would disturb the first result if storage were reused or
  // moved.
  for (int i = 0; i < 100; ++i) sjis_text(("x" + std::to_string(i)).c_str());
  EXPECT_EQ(sjis_text(text), first);
}
