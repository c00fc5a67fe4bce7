#include "support/model_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text_build.h"

namespace {

const std::string A = "\x82\xA0";   // あ
const std::string KAN = "\x8A\xBF";  // 漢
const std::string JI = "\x8E\x9A";   // 字

struct Scripted {
  const char* what;
  std::string file;
  int tab_width;
  std::string keys;
};

}  // namespace

// Edits that once left a tab too many or lost a line end, each against the
// model: a double-byte character deleted in front of a tab whose grown run
// passes a stop, also where the pull along a line does it; a tab at column
// 80 of a full last record.
TEST(ModelKeys, EditsThatOnceChangedTheText) {
  const std::string tab8 = "abcdefg\tz";
  const std::string col80 = rep(78, 'a') + KAN + rep(7, 'a') + "\t";
  std::string right80;
  for (int i = 0; i < 80; ++i) right80 += "<RIGHT>";
  const std::string pull = rep(15, 'a') + KAN + rep(23, 'a') + "\tb\r\n" + rep(15, 'a') + KAN + rep(23, 'a') + "\tb";
  const Scripted cases[] = {
      {"kanji then BS before a one-column tab", tab8, 8, A + "<BS>"},
      {"kanji, LEFT, DEL", tab8, 8, A + "<LEFT><DEL>"},
      {"x kanji BS BS", tab8, 8, "x" + A + "<BS><BS>"},
      {"TAB BS", tab8, 8, "<TAB><BS>"},
      {"TAB LEFT DEL", tab8, 8, "<TAB><LEFT><DEL>"},
      {"TAB TAB BS BS", tab8, 8, "<TAB><TAB><BS><BS>"},
      {"width 4", "abc\tz\t" + KAN + "\tq", 4, A + "<BS>x" + A + "<BS><BS><TAB><BS>"},
      {"width 5", "abcd\tz" + KAN + "\tq", 5, A + "<BS>" + A + "<LEFT><DEL>"},
      {"width 1", "ab\tc" + KAN + "\t\td", 1, A + "<BS><RIGHT><RIGHT><RIGHT>" + A + "<BS><BS>"},
      {"kanji in columns 79-80, TAB BS at column 1", col80, 8, "<TAB><BS>"},
      {"RETURN BS before a kanji and a tab", pull, 8, "<CR><BS>"},
      {"tab at column 80 of a full last record", rep(72, 'a') + "\t", 8, "x<TAB>y<BS><BS><BS>"},
      {"a pull that empties the last record leaves the text's end reachable", rep(79, 'a') + "bc", 8,
       "<DEL>" + right80 + "x"},
  };
  for (const Scripted& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_keys_against_model(c.file, c.tab_width, c.keys), "");
    EXPECT_EQ(check_keys_against_model(c.file, c.tab_width, c.keys, MODEL_INDENT), "");
  }
}

// Typing at the front of a line of some megabytes pushes a double-byte
// character through every record of it; the push must not nest.
TEST(ModelKeys, TypingAtTheFrontOfALineOfMegabytes) {
  std::string line;
  line.reserve(2100000);
  while (line.size() < 2000000) line += KAN + JI + "\tab";
  EXPECT_EQ(check_keys_against_model(line, 8, A + A + "x<TAB>" + KAN + "<BS><DEL><RIGHT>" + JI), "");
}

// The editing keys against a list of characters, over many random files
// and key runs; tests/long drives millions of keys the same way.
TEST(ModelKeys, InsertModeEditsAreWhatTheModelSays) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    ModelReport r = run_model_keys(seed, 10, 300, MODEL_INSERT);
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(r.keys, 3000);
  }
}

TEST(ModelKeys, OverwriteModeEditsAreWhatTheModelSays) {
  for (uint64_t seed = 101; seed <= 120; ++seed) {
    ModelReport r = run_model_keys(seed, 10, 300, MODEL_OVERWRITE);
    ASSERT_EQ(r.failure, "");
  }
}

TEST(ModelKeys, IndentModeEditsAreWhatTheModelSays) {
  for (uint64_t seed = 201; seed <= 220; ++seed) {
    ModelReport r = run_model_keys(seed, 10, 300, MODEL_INDENT);
    ASSERT_EQ(r.failure, "");
  }
}
