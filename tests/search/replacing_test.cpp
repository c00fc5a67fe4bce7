// Replacing on texts built in memory, against a plain model of the saved
// file and of the replacing steps one primitive at a time.
#include "search/replacing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/loader.h"
#include "files/writer.h"
#include "search/search_fixture.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/dos_path.h"
#include "system/far_heap.h"
#include "system/host_fixture.h"
#include "text/cursor.h"
#include "text/editing.h"

namespace {

// A directory on drive D: for files loaded and saved by the tests.
struct Drive : WorkingTempDir {
  Drive() { dos_map_drive(3, path.c_str()); }
  ~Drive() { dos_reset_drives(); }
};

// Loads file bytes into slot 0 as the editor does.
void load_bytes(const Drive& d, const std::string& bytes, int tab_width = 8) {
  d.write("IN.TXT", bytes);
  ASSERT_TRUE(open_test_text(0, "D:\\IN.TXT", tab_width));
}

std::string saved_bytes(const Drive& d) {
  const TextSlot& s = *current_slot;
  EXPECT_EQ(save_text_file(s.first, s.line_count, "D:\\OUT.TXT", s.tab_width, SHIFT_JIS_FORM), 0);
  return d.read("OUT.TXT");
}

// The replacements on the file's bytes: matches at character starts of
// each line, left to right, each search going on after the replacement.
// At most `limit` replacements; *count gets their number.
std::string model_replace(const std::string& file, const std::string& s, const std::string& r, long limit,
                          long* count) {
  std::string out;
  *count = 0;
  size_t i = 0;
  while (i < file.size()) {
    size_t end = file.find("\r\n", i);
    end = end == std::string::npos ? file.size() : end + 2;
    std::string line = file.substr(i, end - i);
    std::string done;
    size_t k = 0;
    while (k < line.size()) {
      if (*count < limit && line.compare(k, s.size(), s) == 0) {
        done += r;
        k += s.size();
        ++*count;
      } else {
        int w = is_lead_byte(static_cast<unsigned char>(line[k])) && k + 1 < line.size() ? 2 : 1;
        done += line.substr(k, w);
        k += w;
      }
    }
    out += done;
    i = end;
  }
  return out;
}

// A replace-all leaves the cursor and the window where they were.
void expect_cursor_and_window_as(const TextSlot& before) {
  EXPECT_EQ(current_slot->cursor_line, before.cursor_line);
  EXPECT_EQ(current_slot->cursor_column, before.cursor_column);
  EXPECT_EQ(current_slot->current, before.current);
  EXPECT_EQ(current_slot->top_line, before.top_line);
  EXPECT_EQ(current_slot->top_record, before.top_record);
}

long replace(const std::string& s, const std::string& r, int expected_result = 0) {
  long count = -1;
  EXPECT_EQ(replace_all(s.c_str(), r.c_str(), &count), expected_result);
  return count;
}

}  // namespace

TEST_F(SearchTest, ReplaceAllGoesOnAfterEachReplacement) {
  struct Case {
    const char* what;
    std::string text;
    Place cursor;
    std::string s, r;
    std::string after;
    long count;
  } cases[] = {
      {"AB by ABAB resumes after the inserted replacement", "ABAB", {1, 1}, "AB", "ABAB", "ABABABAB", 2},
      {"longer", "a foo b foo$|foo", {1, 1}, "foo", "barbaz", "a barbaz b barbaz$|barbaz", 3},
      {"shorter", "a foo b foo$|foo", {1, 1}, "foo", "x", "a x b x$|x", 3},
      {"only from the cursor on", "foo foo$|foo", {1, 2}, "foo", "X", "foo X$|X", 2},
      {"none: count 0", "abc$|", {1, 1}, "foo", "X", "abc$|", 0},
      {"traps stay", EI + "oo foo$|", {1, 1}, "foo", "barbaz", EI + "oo barbaz$|", 1},
      {"a kanji by a kanji", "a" + KAN + "b$|", {1, 1}, kan, ji, "a" + JI + "b$|", 1},
      {"a match over two records", rep(78, 'x') + "fo+|o!$|", {1, 1}, "foo", "Z", rep(78, 'x') + "Z!+|$|", 1},
      {"text behind a tab keeps its column", "foo~~~~~x$|", {1, 1}, "foo", "ab", "ab~~~~~~x$|", 1},
      {"a tab that fills up moves on by a whole tab", "foo~~~~~x$|", {1, 1}, "foo", "abcdefgh",
       "abcdefgh~~~~~~~~x$|", 1},
      {"the free cursor beyond the line's end starts at the next record", "foo$|foo", {1, 9}, "foo", "X",
       "foo$|X", 1},
      // A kanji whose first byte would fall on column 80 begins the next
      // record; the record is padded.
      {"a kanji at column 80 goes to the next record", rep(78, 'x') + "f$|", {1, 1}, "f", "y" + kan,
       rep(78, 'x') + "y=|" + KAN + "$|", 1},
      {"a kanji filling columns 79 and 80", rep(77, 'x') + "f$|", {1, 1}, "f", "y" + kan,
       rep(77, 'x') + "y" + KAN + "+|$|", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, c.text);
    current_slot->free_mode = 1;
    place_cursor(c.cursor.line, c.cursor.column);
    TextSlot before = *current_slot;
    EXPECT_EQ(replace(c.s, c.r), c.count);
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_SLOT_OK(*current_slot);
    expect_cursor_and_window_as(before);
    EXPECT_EQ(current_slot->modified, c.count > 0 ? 1 : 0);
  }
}

TEST_F(SearchTest, LongReplacementPushesTheLineIntoContinuationRecordsAndSavesAsOneLine) {
  Drive d;
  load_bytes(d, "first line\r\n" + rep(70, 'a') + "foo" + rep(5, 'b') + "\r\nlast\r\n");
  std::string r = rep(200, 'R');
  EXPECT_EQ(replace("foo", r), 1);
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(render_text(*current_slot), "first line$|" + rep(70, 'a') + rep(10, 'R') + "+|" + rep(80, 'R') + "+|" +
                                            rep(80, 'R') + "+|" + rep(30, 'R') + rep(5, 'b') + "$|last$|");
  EXPECT_EQ(saved_bytes(d), "first line\r\n" + rep(70, 'a') + r + rep(5, 'b') + "\r\nlast\r\n");
}

TEST_F(SearchTest, AKanjiPutInFrontOfLeadLikeSecondHalvesStaysWhole) {
  // ぁ's second byte is a lead byte: put in byte by byte, a kanji's first
  // half would pair with the ぁ behind it while the line is pushed on, and
  // the ぁ pushed out of column 80 would be cut in two.
  std::string text = rep(68, 'x') + "f";
  for (int i = 0; i < 5; ++i) text += LA;
  text += "z+|tail$|";
  build_text(0, text);
  EXPECT_EQ(replace("f", kan), 1);
  EXPECT_SLOT_OK(*current_slot);
  std::string expected = rep(68, 'x') + KAN;
  for (int i = 0; i < 5; ++i) expected += LA;
  expected += "+|ztail$|";
  EXPECT_EQ(render_text(*current_slot), expected);
}

namespace {

// Random texts for the replacing tests (a replacement may be empty: the
// matches are deleted), of one of two kinds: tabs among
// single-byte characters, or double-byte characters without tabs (a
// double-byte character deleted in front of a tab can leave an extra tab
// behind, which is the editing primitives' own matter).
struct Alphabet {
  std::vector<std::string> pieces, strings, replacements;
};

const Alphabet with_tabs = {
    {"f", "o", "oo", "a", " ", "\t", "\t\t", "\xB1", "foo"},
    {"foo", "o", "fo", "oo f", "a\xB1"},
    {"X", "barbaz", "f", "oo", rep(90, 'L'), "\xB1\xB2", ""},
};
const Alphabet with_kanji = {
    {"f", "o", "oo", "a", " ", ei, la, kan, ji, "\xB1", "foo"},
    {"foo", "o", "fo", ei + "o", la + la, "a" + kan, "oo f"},
    {"X", "barbaz", kan + ji, "f", "oo", rep(90, 'L'), "\x82\xA0z", rep(3, 'Q') + kan, la + la + la, ""},
};

// The kanji's strings over pieces of both texts, where kanji meet tabs.
Alphabet kanji_and_tabs() {
  Alphabet mixed = with_kanji;
  mixed.pieces.insert(mixed.pieces.end(), with_tabs.pieces.begin(), with_tabs.pieces.end());
  return mixed;
}

// Up to max_lines lines of min_length to min_length + max_length - 1 bytes
// or a little more, each beginning with `head`.
std::string random_file(std::mt19937& rng, const Alphabet& a, int max_lines, int max_length, int min_length = 0,
                        const std::string& head = "") {
  std::string file;
  int lines = 1 + static_cast<int>(rng() % max_lines);
  for (int l = 0; l < lines; ++l) {
    int len = min_length + static_cast<int>(rng() % max_length);
    std::string line = head;
    while (static_cast<int>(line.size()) < len) line += a.pieces[rng() % a.pieces.size()];
    file += line;
    if (l + 1 < lines || rng() % 2) file += "\r\n";
  }
  return file;
}

}  // namespace

TEST_F(SearchTest, ReplaceAllAgreesWithThePlainModelOfTheSavedFile) {
  Drive d;
  std::mt19937 rng(77);
  const Alphabet mixed = kanji_and_tabs();
  for (int round = 0; round < 600; ++round) {
    // Kanji in front of tabs on long lines, where a deletion once doubled
    // a tab, in one round of three.
    const Alphabet& a = round % 3 == 0 ? with_tabs : round % 3 == 1 ? with_kanji : mixed;
    std::string file = random_file(rng, a, 5, 240);
    int tab_width = 1 + static_cast<int>(rng() % 10);
    std::string s = a.strings[rng() % a.strings.size()];
    std::string r = a.replacements[rng() % a.replacements.size()];
    SCOPED_TRACE("round " + std::to_string(round));
    load_bytes(d, file, tab_width);
    std::string loaded = saved_bytes(d);
    long expected_count;
    std::string expected = model_replace(loaded, s, r, 1L << 30, &expected_count);
    ASSERT_EQ(replace(s, r), expected_count);
    ASSERT_SLOT_OK(*current_slot);
    ASSERT_EQ(saved_bytes(d), expected);
  }
}

namespace {

// The replacing steps one primitive at a time: the matched characters
// deleted at the match, then the replacement's bytes inserted each after
// the one before, a double-byte character with room made by two blanks and
// begun on the next record where it would begin in column 80.
long stepwise_replace_all(const std::string& s, const std::string& r) {
  long count = 0;
  TextSlot& t = *current_slot;
  Place at = model_find(s, t.cursor_line, t.cursor_column);
  while (at.line) {
    LineRec* x = record_at(t, at.line);
    for (size_t deleted = 0; deleted < s.size();) {
      while (at.column > x->length) {
        x = x->next;
        at.column = 1;
      }
      deleted += at.column < x->length && sjis_lead_at(x->text, at.column - 1) ? 2 : 1;
      delete_char(x, at.column);
    }
    x = record_at(t, at.line);
    int q = at.column;
    for (size_t i = 0; i < r.size();) {
      if (q > (x->padded ? 79 : 80)) {
        x = x->next;
        q = 1;
      }
      auto b = static_cast<unsigned char>(r[i]);
      if (!is_lead_byte(b) || i + 1 == r.size()) {
        insert_byte(x, q++, b);
        i++;
        continue;
      }
      if (q == 80) {
        insert_byte(x, 80, ' ');
        x->text[79] = ' ';
        x->length = 79;
        x->continued = x->padded = 1;
        x = x->next;
        q = 1;
      }
      insert_byte(x, q, ' ');
      insert_byte(x, q, ' ');
      x->text[q - 1] = b;
      x->text[q] = static_cast<unsigned char>(r[i + 1]);
      q += 2;
      i += 2;
    }
    ++count;
    LineNo line = 1;
    for (LineRec* y = t.first; y != x; y = y->next) ++line;
    at = model_find(s, line, q);
  }
  return count;
}

}  // namespace

// The same random texts, also with tabs and double-byte characters mixed:
// the records come out as the steps one primitive at a time leave them.
TEST_F(SearchTest, ReplaceAllLeavesTheRecordsOfTheStepByStepWay) {
  Drive d;
  std::mt19937 rng(99);
  Alphabet mixed = with_kanji;
  mixed.pieces.insert(mixed.pieces.end(), {"\t", "\t\t", "\t", "foo"});
  for (int round = 0; round < 600; ++round) {
    const Alphabet& a = round % 3 == 0 ? with_tabs : round % 3 == 1 ? with_kanji : mixed;
    std::string file = random_file(rng, a, 4, 260);
    int tab_width = 1 + static_cast<int>(rng() % 10);
    std::string s = a.strings[rng() % a.strings.size()];
    std::string r = a.replacements[rng() % a.replacements.size()];
    SCOPED_TRACE("round " + std::to_string(round));
    load_bytes(d, file, tab_width);
    long count = stepwise_replace_all(s, r);
    std::string expected = render_text(*current_slot);
    load_bytes(d, file, tab_width);
    ASSERT_EQ(replace(s, r), count);
    ASSERT_EQ(render_text(*current_slot), expected);
  }
}

// --- Memory ----------------------------------------------------------------

namespace {

// Leaves room for exactly `records` more line records.
void leave_room_for(int records) {
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE + records * sizeof(LineRec) - 1);
}

}  // namespace

TEST_F(SearchTest, AReplacementThatFindsTooLittleMemoryIsNotMadeAtAll) {
  Drive d;
  struct Case {
    const char* what;
    int room;                // records to be had
    std::string replacement;  // each needs new records at the end of its line
    long count;              // replacements made
  } cases[] = {
      // Each line of 79 bytes needs one new record for a longer word, and
      // a replacement is kept only when room for one more record is left.
      {"no room at all: nothing is replaced", 0, "barbaz", 0},
      {"the last record is kept free", 2, "barbaz", 1},
      {"room for three: two lines take them", 3, "barbaz", 2},
      // A replacement of 250 bytes needs four records: with three it runs
      // short half-way and is undone.
      {"short half-way: the match stays whole", 3, rep(250, 'W'), 0},
      {"room for one long replacement but not a second", 5, rep(250, 'W'), 1},
  };
  std::string line = rep(75, 'x') + "foo\r\n";
  std::string file = line + line + line + line;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_bytes(d, file);
    std::string original = saved_bytes(d);
    leave_room_for(c.room);
    error_code = 0;
    EXPECT_EQ(replace("foo", c.replacement, 1), c.count);
    EXPECT_EQ(error_code, ERR_MEMORY);
    EXPECT_SLOT_OK(*current_slot);
    set_far_heap_budget(saved_budget);
    long made;
    EXPECT_EQ(saved_bytes(d), model_replace(original, "foo", c.replacement, c.count, &made));
    EXPECT_EQ(made, c.count);
    EXPECT_EQ(current_slot->modified, c.count > 0 ? 1 : 0);
    // What an undone replacement took is given back.
    free_text(0);
  }
}

// Random texts and budgets: whatever the room, the text is the model's with
// exactly the replacements counted, and a refused one is reported.
TEST_F(SearchTest, UnderAnyBudgetEachReplacementIsWholeOrNotMade) {
  Drive d;
  std::mt19937 rng(4242);
  for (int round = 0; round < 200; ++round) {
    const bool tabs = round % 2;
    std::string file = random_file(rng, tabs ? with_tabs : with_kanji, 6, 300);
    std::string r = rng() % 2 || tabs ? rep(1 + static_cast<int>(rng() % 255), 'R') : kan + "barbaz" + ji;
    SCOPED_TRACE("round " + std::to_string(round));
    load_bytes(d, file, 1 + static_cast<int>(rng() % 8));
    std::string original = saved_bytes(d);
    LineNo records_before = current_slot->line_count;
    leave_room_for(static_cast<int>(rng() % 8));
    error_code = 0;
    long count = -1;
    int rc = replace_all("foo", r.c_str(), &count);
    ASSERT_SLOT_OK(*current_slot);
    set_far_heap_budget(saved_budget);
    long all;
    model_replace(original, "foo", r, 1L << 30, &all);
    if (rc == 0) {
      EXPECT_EQ(count, all);
    } else {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(error_code, ERR_MEMORY);
      EXPECT_LT(count, all);
    }
    long made;
    ASSERT_EQ(saved_bytes(d), model_replace(original, "foo", r, count, &made));
    if (count == 0) {
      EXPECT_EQ(current_slot->line_count, records_before);
    }
  }
}

// --- Long lines ------------------------------------------------------------

// A long line is replaced along at once: its bytes are the model's and its
// records are those the loader makes of them.
TEST_F(SearchTest, ALongLineIsReplacedAsTheModelSaysAndLaidOutAsLoaded) {
  Drive d;
  std::mt19937 rng(2718);
  const Alphabet mixed = kanji_and_tabs();
  for (int round = 0; round < 150; ++round) {
    const Alphabet& a = round % 3 == 0 ? with_tabs : round % 3 == 1 ? with_kanji : mixed;
    const std::string s = a.strings[rng() % a.strings.size()];
    const std::string r = a.replacements[rng() % a.replacements.size()];
    // Lines of many records, each beginning with s, so that the replacing
    // along the whole line starts on its first record.
    const std::string file = random_file(rng, a, 3, 4000, 1400, s);
    const int tab_width = 1 + static_cast<int>(rng() % 10);
    SCOPED_TRACE("round " + std::to_string(round));
    load_bytes(d, file, tab_width);
    const std::string loaded = saved_bytes(d);
    long expected_count;
    const std::string expected = model_replace(loaded, s, r, 1L << 30, &expected_count);
    ASSERT_EQ(replace(s, r), expected_count);
    ASSERT_SLOT_OK(*current_slot);
    EXPECT_EQ(current_slot->cursor_line, 1);
    EXPECT_EQ(current_slot->current, current_slot->first);
    ASSERT_EQ(saved_bytes(d), expected);
    const std::string records = render_text(*current_slot);
    load_bytes(d, expected, tab_width);
    ASSERT_EQ(records, render_text(*current_slot));
  }
}

TEST_F(SearchTest, ALongLineReplacedAlongKeepsTheTextsEndAndWhatLiesBeforeAndAfter) {
  Drive d;
  struct Case {
    const char* what;
    std::string file;
    Place cursor;
    std::string s, r;
    std::string saved;
    long count;
  } cases[] = {
      {"a line that comes to fill its records ends the text with an empty record", "foo" + rep(1594, 'x'), {1, 1},
       "foo", "barbaz", "barbaz" + rep(1594, 'x'), 1},
      {"a line that no longer fills them gives that record up", "foo" + rep(1597, 'x'), {1, 1}, "foo", "f",
       "f" + rep(1597, 'x'), 1},
      {"only the matches after the cursor", "top\r\n" + rep(40, 'a') + "foofoo" + rep(2000, 'x') + "foo\r\nfoo",
       {2, 44}, "foo", "barbaz", "top\r\n" + rep(40, 'a') + "foobarbaz" + rep(2000, 'x') + "barbaz\r\nbarbaz", 3},
      {"the lines before and after stay", "foo\r\nfoo" + rep(2000, 'x') + "foofoo\r\nbar", {2, 1}, "foo", "Z",
       "foo\r\nZ" + rep(2000, 'x') + "ZZ\r\nbar", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_bytes(d, c.file);
    place_cursor(c.cursor.line, c.cursor.column);
    const TextSlot before = *current_slot;
    EXPECT_EQ(replace(c.s, c.r), c.count);
    EXPECT_SLOT_OK(*current_slot);
    expect_cursor_and_window_as(before);
    EXPECT_EQ(saved_bytes(d), c.saved);
    const std::string records = render_text(*current_slot);
    load_bytes(d, c.saved);
    EXPECT_EQ(records, render_text(*current_slot));
  }
}

// A region after the line moves down by the records the line gains and
// stays on its records; one on the line itself is left to the replacements
// one by one.
TEST_F(SearchTest, ARegionAfterALongLineMovesWithItAndOneOnItStaysValid) {
  Drive d;
  const std::string file = "foo" + rep(3000, 'x') + "foo\r\nmid\r\nend\r\n";
  for (bool on_the_line : {false, true}) {
    SCOPED_TRACE(on_the_line ? "on the line" : "after it");
    load_bytes(d, file);
    const LineNo rows = current_slot->line_count - 3;  // the long line's
    if (on_the_line) {
      mark_region(2, rows + 1);
    } else {
      mark_region(rows + 1, rows + 2);
    }
    const LineRec* start = current_slot->region_start;
    const LineRec* end = current_slot->region_end;
    EXPECT_EQ(replace("foo", rep(200, 'R')), 2);
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(saved_bytes(d), rep(200, 'R') + rep(3000, 'x') + rep(200, 'R') + "\r\nmid\r\nend\r\n");
    const LineNo gained = current_slot->line_count - 3 - rows;
    EXPECT_EQ(gained, 5);
    if (!on_the_line) {
      EXPECT_EQ(current_slot->region_start_line, rows + 1 + gained);
      EXPECT_EQ(current_slot->region_end_line, rows + 2 + gained);
      EXPECT_EQ(current_slot->region_start, start);
      EXPECT_EQ(current_slot->region_end, end);
    }
  }
}

// With too little room for the records a long line gains, it is replaced
// one match at a time as far as the room goes, each replacement whole.
TEST_F(SearchTest, ALongLineShortOfRoomIsReplacedAsFarAsTheRoomGoes) {
  Drive d;
  std::string file;
  for (int i = 0; i < 40; ++i) file += rep(37, 'x') + "foo";
  file += "\r\nend";
  for (int room : {0, 1, 3, 6}) {
    SCOPED_TRACE("room for " + std::to_string(room));
    load_bytes(d, file);
    const std::string original = saved_bytes(d);
    leave_room_for(room);
    error_code = 0;
    long count = -1;
    EXPECT_EQ(replace_all("foo", rep(60, 'W').c_str(), &count), 1);
    EXPECT_EQ(error_code, ERR_MEMORY);
    EXPECT_LT(count, 40);
    EXPECT_SLOT_OK(*current_slot);
    set_far_heap_budget(saved_budget);
    long made;
    EXPECT_EQ(saved_bytes(d), model_replace(original, "foo", rep(60, 'W'), count, &made));
    EXPECT_EQ(made, count);
    free_text(0);
  }
}

// Random long lines and budgets: a replace-all that runs out of room along
// a line makes the first replacements at once, as many as the room takes,
// and stops there. The text is the file with those first replacements
// made, laid out as the loader lays it out; the records it gained leave
// room for one more, and one replacement more would not have left it.
TEST_F(SearchTest, ALongLineShortOfRoomGetsTheFirstReplacementsThatFit) {
  Drive d;
  std::mt19937 rng(1618);
  const Alphabet mixed = kanji_and_tabs();
  for (int round = 0; round < 150; ++round) {
    const Alphabet& a = round % 3 == 0 ? with_tabs : round % 3 == 1 ? with_kanji : mixed;
    const std::string s = a.strings[rng() % a.strings.size()];
    const std::string r = a.replacements[rng() % a.replacements.size()];
    const std::string file = random_file(rng, a, 3, 4000, 1400, s);
    const int tab_width = 1 + static_cast<int>(rng() % 10);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + s + " by " + r);
    // The records the whole replace-all gains.
    load_bytes(d, file, tab_width);
    const std::string original = saved_bytes(d);
    const LineNo records_before = current_slot->line_count;
    long all;
    load_bytes(d, model_replace(original, s, r, 1L << 30, &all), tab_width);
    const LineNo gained_by_all = current_slot->line_count - records_before;
    const int room = 1 + static_cast<int>(rng() % (std::max<LineNo>(gained_by_all, 0) + 2));

    load_bytes(d, file, tab_width);
    place_cursor(1, 1);
    const TextSlot before = *current_slot;
    leave_room_for(room);
    error_code = 0;
    long count = -1;
    const int rc = replace_all(s.c_str(), r.c_str(), &count);
    set_far_heap_budget(saved_budget);
    ASSERT_SLOT_OK(*current_slot);
    expect_cursor_and_window_as(before);
    const LineNo gained = current_slot->line_count - records_before;
    long made;
    const std::string expected = model_replace(original, s, r, count, &made);
    ASSERT_EQ(made, count);
    ASSERT_EQ(saved_bytes(d), expected);
    const std::string records = render_text(*current_slot);
    if (rc == 0) {
      EXPECT_EQ(count, all);
      EXPECT_EQ(error_code, 0);
    } else {
      ASSERT_EQ(rc, 1);
      EXPECT_EQ(error_code, ERR_MEMORY);
      ASSERT_LT(count, all);
      EXPECT_LE(gained, room - 1);
      long one_more;
      load_bytes(d, model_replace(original, s, r, count + 1, &one_more), tab_width);
      EXPECT_GT(current_slot->line_count - records_before, room - 1) << "one more replacement would have fitted";
    }
    load_bytes(d, expected, tab_width);
    EXPECT_EQ(records, render_text(*current_slot));
  }
}
