// Matching and finding on texts built in memory, against a plain model of
// the search steps.
#include "search/finding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/search_fixture.h"
#include "support/text_build.h"

namespace {

// Runs find_text on the current slot, so build_text has to come first. The hit is read from
// found_line and found_column only after a nonzero result; {0, 0} stands for no match.
Place find_from(const std::string& s, LineNo line, int column) {
  LineRec* r = record_at(*current_slot, line);
  int n = find_text(s.c_str(), column, line, r);
  if (!n) return {0, 0};
  // A hit returns the length of the string, and the record found must be the one its line number
  // leads to.
  EXPECT_EQ(n, static_cast<int>(s.size()));
  EXPECT_EQ(found_record, record_at(*current_slot, found_line));
  return {found_line, found_column};
}

}  // namespace

// match_at tests one given place and does not ask whether a character starts there. With 78 x, an
// a in column 79 and a filler in column 80, the comparison skips the filler and takes the kanji's
// two bytes from the next record, which gives 3.
TEST_F(SearchTest, MatchAtComparesBytesOnIntoTheNextRecords) {
  struct Case {
    const char* what;
    std::string text;
    LineNo line;
    int column;
    std::string s;
    // Number of bytes matched, or 0 when the string does not match in full.
    int result;
  } cases[] = {
      {"at the place", "xabcx$|", 1, 2, "abc", 3},
      {"a difference", "xabdx$|", 1, 2, "abc", 0},
      {"case counts", "xABCx$|", 1, 2, "abc", 0},
      {"on into the next record of a long line", rep(78, 'x') + "ab+|cd$|", 1, 79, "abcd", 4},
      {"past a padded record's filler", rep(78, 'x') + "a=|" + KAN + "$|", 1, 79, "a" + kan, 3},
      {"the record's CR takes part", "ab$|cd", 1, 2, "b\rc", 3},
      {"over an empty record", "ab||cd", 1, 2, "bc", 2},
      {"ending with the text's last byte", "ab$|cd", 2, 1, "cd", 2},
      {"the text runs out first", "ab$|cd", 2, 1, "cde", 0},
      {"a place past the record's end begins in the next record", "ab$|cd", 1, 4, "cd", 2},
      {"half-width and full-width differ", "<B1>$|", 1, 1, "\x83\x41", 0},
      {"the empty string never matches", "ab", 1, 1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, c.text);
    EXPECT_EQ(match_at(c.s.c_str(), record_at(*current_slot, c.line), c.column), c.result);
  }
}

// A match may begin only where a character begins. In EI + "oofoo" the kanji takes columns 1 and
// 2, so its second byte 'f' followed by "oo" is passed over and the real match is in column 5.
TEST_F(SearchTest, FindTextTriesOnlyCharacterStarts) {
  // Lines and columns count from 1, so this can never be a real place.
  const Place none{0, 0};
  struct Case {
    const char* what;
    std::string text;
    Place start;
    std::string s;
    Place found;
  } cases[] = {
      {"a match at the start place", "foo$|", {1, 1}, "foo", {1, 1}},
      {"the first of several", "xfoo foo$|", {1, 1}, "foo", {1, 2}},
      {"from behind a match, the next", "xfoo foo$|", {1, 3}, "foo", {1, 6}},
      {"on a later record", "abc$|def$|foo$|", {1, 2}, "foo", {3, 1}},
      {"across two records of one long line", rep(78, 'x') + "fo+|o$|", {1, 1}, "foo", {1, 79}},
      {"ending with the text's last byte", "abc$|xfoo", {1, 1}, "foo", {2, 2}},
      {"a kanji's second byte 'f' and oo is no match", EI + "oo$|", {1, 1}, "foo", none},
      {"the real one behind such a trap", EI + "oofoo$|", {1, 1}, "foo", {1, 5}},
      {"a trap that also holds a real f", EI + "foo$|", {1, 1}, "foo", {1, 3}},
      {"a second byte followed by a first byte", KAN + JI + "$|", {1, 1}, "\xBF\x8E", none},
      {"second halves that look like lead bytes pair up", LA + LA + LA + "$|", {1, 1}, "\x9F\x82", none},
      {"but a kanji among them is found", LA + LA + LA + "$|", {1, 1}, la + la, {1, 1}},
      {"a lone lead byte at a record's end starts nothing in the next", "ab<82>|" + JI + "f", {1, 1}, "f", {2, 3}},
      {"no match across a line end", "fo$|o", {1, 1}, "foo", none},
      {"a filler is not a space", rep(78, 'x') + "a=|" + KAN + "$|", {1, 1}, "a ", none},
      {"the start beyond the line's end begins with the next record", "foo$|foo$|", {1, 10}, "foo", {2, 1}},
      {"the start on the last record's end finds nothing", "foo$|foo", {2, 4}, "foo", none},
      {"tab bytes are never matched by blanks", "a~~~~~~~b$|", {1, 1}, "a b", none},
      {"a string with a kanji", "xx" + KAN + JI + "$|", {1, 1}, kan + ji, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, c.text);
    EXPECT_EQ(find_from(c.s, c.start.line, c.start.column), c.found);
    // The model must give the table's answers too, because the random test below takes its
    // expected places from it.
    EXPECT_EQ(model_find(c.s, c.start.line, c.start.column), c.found) << "the model disagrees with the case";
  }
}

// Random texts of characters chosen to trip the scanning (second bytes equal
// to letters and to lead bytes, long lines over several records, padding,
// tabs) and random strings of those characters and of raw bytes.
TEST_F(SearchTest, FindTextAgreesWithTheStepByStepModel) {
  // The fixed seed, with plain remainders instead of library distributions, gives the same texts
  // on every run, so a failing round can be repeated.
  std::mt19937 rng(20240610);
  // These are written in the notation build_text reads, while the strings in raw are the bytes
  // themselves. Some of those are single halves of a kanji, or a second half joined to a first
  // half, which a scan that lost its place would wrongly find.
  const std::vector<std::string> pieces = {"f", "o", "a", " ", EI, LA, KAN, JI, "~", "<82>"};
  const std::vector<std::string> raw = {"f", "o", "a", ei, la, kan, ji, "\x66", "\x9F", "\x82", "\xBF\x8E", "\x9F\x82"};
  for (int round = 0; round < 400; ++round) {
    // Records laid out by hand: random lengths, some continued, some padded.
    std::string text;
    int records = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < records; ++k) {
      if (k) text += '|';
      int len = static_cast<int>(rng() % 81);
      std::string rec;
      int used = 0;
      while (used < len) {
        const std::string& p = pieces[rng() % pieces.size()];
        // Width in bytes, not in characters of the notation: a six-character piece in angle
        // brackets stands for two bytes, the shorter "<82>" and the plain pieces for one.
        int w = p[0] == '<' ? (p.size() == 6 ? 2 : 1) : 1;
        // A two-byte piece is not split: with 79 of 80 bytes used it ends the record there.
        if (used + w > len) break;
        rec += p;
        used += w;
      }
      // A record holds 80 bytes, so a full one has no room for a CR and can only be continued.
      // About half of the records get no mark at all, and the last one never does.
      if (k + 1 < records && rng() % 2) rec += used == 80 ? "+" : "$";
      text += rec;
    }
    build_text(0, text);
    std::string s;
    int parts = 1 + static_cast<int>(rng() % 3);
    // One to three parts, none of them empty, so the string is never empty but may begin or end in
    // the middle of a kanji.
    for (int k = 0; k < parts; ++k) s += raw[rng() % raw.size()];
    // The line is drawn after build_text because it depends on the new line count.
    LineNo line = 1 + static_cast<LineNo>(rng() % current_slot->line_count);
    // Column 81 lies behind even a full record, so starts past a record's end are tried as well.
    int column = 1 + static_cast<int>(rng() % 81);
    SCOPED_TRACE("text " + text + " from line " + std::to_string(line) + " column " + std::to_string(column));
    Place expected = model_find(s, line, column);
    // Stops at the first disagreement, whose text and start place are in the trace.
    ASSERT_EQ(find_from(s, line, column), expected);
  }
}
