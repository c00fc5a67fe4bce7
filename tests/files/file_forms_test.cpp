// Files in UTF-8 and EUC-JP are read into the Shift-JIS text and written
// back to exactly their bytes, or not opened at all; every file keeps its
// line ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "files/writer.h"
#include "system/file_form.h"
#include "system/form_pipe.h"
#include "system/host_fault.h"
#include "system/host_fixture.h"
#include "system/jis_unicode.h"

namespace {

// Sends files through a load and a save and compares the bytes. load_bytes writes a file and reads
// it into the chain of records at loaded_first; saved_again writes that chain out under a second
// name. The results lie in globals the tests share: loaded_first, loaded_last, loaded_count and
// loaded_form after a load, error_code and form_fault_line after a refusal. A test therefore
// checks or copies them before the next load, and releases each chain it has loaded.
std::string u8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// The text's bytes as the loaded records hold them, lines joined by LF.
std::string loaded_text() {
  // A record that ends a line holds a CR as its last byte, turned into LF here. One that runs on
  // into the next has none, so the pieces of a long line join up again.
  std::string out;
  for (const LineRec* r = loaded_first; r; r = r->next) {
    std::string t(reinterpret_cast<const char*>(r->text), static_cast<std::size_t>(r->length));
    if (!t.empty() && t.back() == '\r') t.back() = '\n';
    out += t;
  }
  return out;
}

// Loads `bytes` as a file in `encoding`: load_text_file_as' result.
int load_bytes(const WorkingTempDir& dir, const std::string& bytes, int encoding) {
  dir.write("f.txt", bytes);
  // The 8 is the tab width. Records hold a tab as the columns it fills, so the save has to use the
  // same width to get single tabs back.
  return load_text_file_as(dir.dos("f.txt").c_str(), 8, encoding);
}

// The loaded text saved unchanged under a new name in its form: the bytes.
std::string saved_again(const WorkingTempDir& dir) {
  // The form comes from the latest load, so this has to run before another file is loaded. EXPECT
  // is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(save_text_file(loaded_first, loaded_count, dir.dos("g.txt").c_str(), 8, loaded_form), 0);
  return dir.read("g.txt");
}

// Any value not listed comes out as "shift_jis".
const char* encoding_name(int e) {
  return e == ENC_UTF8 ? "utf-8" : e == ENC_EUC_JP ? "euc-jp" : e == ENC_AUTO ? "auto" : "shift_jis";
}

// Each case runs twice: converted in the caller's thread, and through the
// second thread that converts large files, sent there whatever the size.
class FileForms : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The threshold outlives a test, so it is kept here and put back in TearDown. 0 sends files of
    // every size through the second thread, -1 none.
    kept_threshold_ = pipe_threshold();
    pipe_set_threshold(GetParam() ? 0 : -1);
  }
  void TearDown() override { pipe_set_threshold(kept_threshold_); }

 private:
  long long kept_threshold_ = 0;
};

// For a refused case, `bom` and `text` are not looked at.
struct DetectCase {
  const char* what;
  std::string bytes;
  int asked;
  int encoding;      // what the text is read as; -1: refused
  bool bom;
  std::string text;  // Shift-JIS
};

// The long case has its bad byte after 6 bytes of kanji and 70000 of `x`, so a look at the start
// of the file alone would wrongly settle on UTF-8. Every case that loads must also save back to
// its own bytes, BOM included.
TEST_P(FileForms, WhichEncodingAFileIsReadIn) {
  const std::string kanji = "\xE6\xBC\xA2\xE5\xAD\x97";  // 漢字
  const DetectCase cases[] = {
      {"pure ASCII is Shift-JIS", "abc\n", ENC_AUTO, ENC_SHIFT_JIS, false, "abc\n"},
      {"an empty file is Shift-JIS", "", ENC_AUTO, ENC_SHIFT_JIS, false, ""},
      {"a BOM makes even ASCII UTF-8", "\xEF\xBB\xBF" "abc\n", ENC_AUTO, ENC_UTF8, true, "abc\n"},
      {"UTF-8 kanji", kanji + "\n", ENC_AUTO, ENC_UTF8, false, "\x8A\xBF\x8E\x9A\n"},
      {"half-width kana by chance UTF-8 (alpha) is taken as UTF-8", "\xCE\xB1", ENC_AUTO, ENC_UTF8, false,
       "\x83\xBF"},
      {"the same bytes read as Shift-JIS when asked", "\xCE\xB1", ENC_SHIFT_JIS, ENC_SHIFT_JIS, false, "\xCE\xB1"},
      {"Shift-JIS kanji are no UTF-8", "\x8A\xBF\x8E\x9A\n", ENC_AUTO, ENC_SHIFT_JIS, false, "\x8A\xBF\x8E\x9A\n"},
      {"UTF-8 cut at the end is no UTF-8", kanji + "\xE3\x81", ENC_AUTO, ENC_SHIFT_JIS, false,
       kanji + "\xE3\x81"},
      {"an overlong form is no UTF-8", "a\xC0\x80", ENC_AUTO, ENC_SHIFT_JIS, false, "a\xC0\x80"},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", ENC_AUTO, ENC_SHIFT_JIS, false, "\xED\xA0\x80"},
      {"UTF-8 with a bad byte far on is Shift-JIS", kanji + std::string(70000, 'x') + "\x82\xA0", ENC_AUTO,
       ENC_SHIFT_JIS, false, kanji + std::string(70000, 'x') + "\x82\xA0"},
      {"an emoji and then bad bytes: Shift-JIS", "\xF0\x9F\x98\x80\n\x82\xA0", ENC_AUTO, ENC_SHIFT_JIS, false,
       "\xF0\x9F\x98\x80\n\x82\xA0"},
      {"an emoji in UTF-8 throughout is refused", "a\n\xF0\x9F\x98\x80\n", ENC_AUTO, -1, false, ""},
      {"a BOM before bytes that are no UTF-8 is refused", "\xEF\xBB\xBF\x82\xA0", ENC_AUTO, -1, false, ""},
      {"Shift-JIS asked to be UTF-8 is refused", "\x82\xA0", ENC_UTF8, -1, false, ""},
      {"UTF-8 read as Shift-JIS when asked", kanji, ENC_SHIFT_JIS, ENC_SHIFT_JIS, false, kanji},
      {"EUC-JP only when asked", "\xB4\xC1\xBB\xFA", ENC_AUTO, ENC_SHIFT_JIS, false, "\xB4\xC1\xBB\xFA"},
      {"EUC-JP kanji and half-width kana", "\xB4\xC1\xBB\xFA\x8E\xB1\n", ENC_EUC_JP, ENC_EUC_JP, false,
       "\x8A\xBF\x8E\x9A\xB1\n"},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingTempDir dir;
    const int rc = load_bytes(dir, c.bytes, c.asked);
    if (c.encoding < 0) {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(error_code, ERR_FORM);
      EXPECT_EQ(loaded_first, nullptr);
      // A refused load leaves no chain, so there is nothing to save or release.
      continue;
    }
    ASSERT_EQ(rc, 0);
    // Comparing names rather than numbers makes a failure readable.
    EXPECT_STREQ(encoding_name(loaded_form.encoding), encoding_name(c.encoding));
    EXPECT_EQ(loaded_form.bom != 0, c.bom);
    EXPECT_EQ(loaded_text(), c.text);
    EXPECT_EQ(saved_again(dir), c.bytes);
    release_loaded_chain();
  }
}

// A file has one kind of line end for all its lines: LF when every break is a lone LF, otherwise
// CR LF. "a\r\nb\nc\n" has 7 bytes and is saved as 9, as its two lone LFs each gain a CR.
TEST_P(FileForms, LineEndsAreKept) {
  struct Case {
    const char* what;
    std::string bytes;
    int asked;
    std::string saved;
  } cases[] = {
      {"LF alone stays", "a\nb\n", ENC_SHIFT_JIS, "a\nb\n"},
      {"LF alone, no final break", "a\nb", ENC_SHIFT_JIS, "a\nb"},
      {"CR LF stays", "a\r\nb\r\n", ENC_SHIFT_JIS, "a\r\nb\r\n"},
      {"mixed ends become CR LF", "a\r\nb\nc\n", ENC_SHIFT_JIS, "a\r\nb\r\nc\r\n"},
      {"LF first, then CR LF: CR LF", "a\nb\r\n", ENC_SHIFT_JIS, "a\r\nb\r\n"},
      {"no line end at all", "abc", ENC_SHIFT_JIS, "abc"},
      {"CR alone ends lines as CR LF", "a\rb\r", ENC_SHIFT_JIS, "a\r\nb\r\n"},
      {"UTF-8 with LF", "\xE3\x81\x82\n\xE3\x81\x84\n", ENC_AUTO, "\xE3\x81\x82\n\xE3\x81\x84\n"},
      {"UTF-8 with CR LF", "\xE3\x81\x82\r\n\xE3\x81\x84\r\n", ENC_AUTO, "\xE3\x81\x82\r\n\xE3\x81\x84\r\n"},
      {"UTF-8 with mixed ends", "\xE3\x81\x82\n\xE3\x81\x84\r\n", ENC_AUTO, "\xE3\x81\x82\r\n\xE3\x81\x84\r\n"},
      {"EUC-JP with LF", "\xA4\xA2\n", ENC_EUC_JP, "\xA4\xA2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingTempDir dir;
    ASSERT_EQ(load_bytes(dir, c.bytes, c.asked), 0);
    EXPECT_EQ(saved_again(dir), c.saved);
    release_loaded_chain();
  }
}

// Each pair of characters that share a code: one of them alone is kept
// in either direction; a file with both is refused at the line of the
// second.
TEST_P(FileForms, SharedCodesKeepTheFilesOwnCharacter) {
  // Without this check an empty table would let the loop pass having tested nothing.
  ASSERT_GT(form_pair_count(), 0);
  for (int k = 0; k < form_pair_count(); ++k) {
    char32_t m[4];
    unsigned code;
    const int count = form_pair_members(k, m, 4, &code);
    ASSERT_GE(count, 2);
    // A code below 0x100 is one byte; a larger one is written high byte first, so 0x8160 becomes
    // 0x81 0x60.
    const std::string sjis =
        code < 0x100 ? std::string(1, static_cast<char>(code))
                     : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    for (int a = 0; a < count; ++a) {
      SCOPED_TRACE(testing::Message() << "code " << std::hex << code << " member U+" << static_cast<unsigned>(m[a]));
      WorkingTempDir dir;
      // A kanji makes the file UTF-8 for backslash and tilde too.
      const std::string file = "\xE6\xBC\xA2" + u8(m[a]) + "\n" + u8(m[a]) + "x\n";
      // The member stands on two lines, so meeting the same one again must not count as a clash.
      ASSERT_EQ(load_bytes(dir, file, ENC_AUTO), 0);
      EXPECT_EQ(loaded_text(), "\x8A\xBF" + sjis + "\n" + sjis + "x\n");
      EXPECT_EQ(saved_again(dir), file);
      release_loaded_chain();
      for (int b = 0; b < count; ++b) {
        if (b == a) continue;
        SCOPED_TRACE(testing::Message() << "then U+" << static_cast<unsigned>(m[b]));
        const std::string both = "\xE6\xBC\xA2\n" + u8(m[a]) + "\n\n" + u8(m[b]) + "\n";
        EXPECT_EQ(load_bytes(dir, both, ENC_AUTO), 1);
        EXPECT_EQ(error_code, ERR_FORM);
        EXPECT_EQ(form_fault_line, 4);
        EXPECT_EQ(dir.read("f.txt"), both);
      }
    }
  }
}

// A shared code put into the text later (typed, pasted) is written as the
// member the file uses.
TEST_P(FileForms, CodesAddedLaterTakeTheFilesMember) {
  // U+301C and U+FF5E, which both become 0x8160.
  for (const char* member : {"\xE3\x80\x9C", "\xEF\xBD\x9E"}) {
    SCOPED_TRACE(member);
    WorkingTempDir dir;
    ASSERT_EQ(load_bytes(dir, std::string("a") + member + "\n", ENC_AUTO), 0);
    LineRec* r = loaded_first;
    ASSERT_EQ(r->length, 4);  // a, 0x8160, CR
    // The second 0x8160 goes over the old CR at index 3, so the CR moves to index 5 and the length
    // grows from 4 to 6. The code itself does not tell which member is meant; that has to come
    // from loaded_form.
    r->text[3] = 0x81;
    r->text[4] = 0x60;
    r->text[5] = '\r';
    r->length = 6;
    EXPECT_EQ(saved_again(dir), std::string("a") + member + member + "\n");
    release_loaded_chain();
  }
}

TEST_P(FileForms, CharactersWithoutAShiftJisFormAreRefusedAtTheirLine) {
  struct Case {
    const char* what;
    char32_t c;
  } cases[] = {
      {"emoji", 0x1F600}, {"Hangul", 0xAC00},      {"a kanji beyond the mapping", 0x20BB7},
      {"e acute", 0xE9},  {"a C1 control", 0x85}, {"a kanji of the BMP beyond it", 0x4E02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Guards the table above: a character that did have a code would load, and the case would test
    // nothing.
    ASSERT_EQ(form_sjis_of(c.c), 0u);
    WorkingTempDir dir;
    const std::string file = "\xE3\x81\x82\nabc\n" + std::string(100, 'x') + u8(c.c) + "\nend\n";
    EXPECT_EQ(load_bytes(dir, file, ENC_AUTO), 1);
    EXPECT_EQ(error_code, ERR_FORM);
    EXPECT_EQ(form_fault_line, 3);
    EXPECT_EQ(loaded_first, nullptr);
    EXPECT_EQ(dir.read("f.txt"), file);
  }
}

TEST_P(FileForms, EucJpThreeByteCodesAreKeptOrRefused) {
  // The IBM extension kanji come back as the host's EUC-JP three-byte
  // codes; any such code read is written back as it was.
  FileForm euc = new_file_form(ENC_EUC_JP);
  std::vector<std::string> kept;
  // Tries every value in the range and keeps those whose encoded form has three bytes; values
  // without a form, or with one of another length, drop out here.
  for (unsigned code = 0xFA40; code <= 0xFC4B; ++code) {
    const unsigned char sj[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    unsigned char out[8];
    std::size_t used;
    long lines = 0;
    const long n = form_encode(euc, sj, 2, true, out, sizeof out, &used, &lines);
    if (n == 3) kept.emplace_back(reinterpret_cast<char*>(out), 3);
  }
  ASSERT_FALSE(kept.empty());
  WorkingTempDir dir;
  std::string file;
  // A break after every 20 codes gives lines of 60 bytes in EUC-JP but 40 in the Shift-JIS text,
  // which fit in one record.
  for (std::size_t i = 0; i < kept.size(); ++i) file += kept[i] + (i % 20 == 19 ? "\n" : "");
  ASSERT_EQ(load_bytes(dir, file, ENC_EUC_JP), 0);
  EXPECT_EQ(saved_again(dir), file);
  release_loaded_chain();

  struct Refused {
    const char* what;
    std::string bytes;
    long line;
  } refused[] = {
      {"a JIS X 0212 kanji outside the mapping", "\xA4\xA2\n\x8F\xB0\xA1\n", 2},
      {"a three-byte code cut short", "\xA4\xA2\n\n\x8F\xB0", 3},
      {"a lead byte without its second", "\xA4\n", 1},
      {"a byte that begins nothing", "ok\n\x80\n", 2},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(load_bytes(dir, r.bytes, ENC_EUC_JP), 1);
    EXPECT_EQ(error_code, ERR_FORM);
    EXPECT_EQ(form_fault_line, r.line);
  }
}

// Texts from a file of one encoding put into a text of another are
// written in the text's encoding.
TEST_P(FileForms, InsertedFilesTakeTheTextsEncoding) {
  struct Case {
    const char* what;
    std::string text_file;
    std::string inserted_file;
    std::string saved;
  } cases[] = {
      {"UTF-8 into Shift-JIS", "\x82\xA0\r\n", "\xE3\x81\x84\r\n", "\x82\xA0\r\n\x82\xA2\r\n"},
      {"Shift-JIS into UTF-8", "\xE3\x81\x82\n", "\x82\xA2\r\n", "\xE3\x81\x82\n\xE3\x81\x84\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingTempDir dir;
    ASSERT_EQ(load_bytes(dir, c.text_file, ENC_AUTO), 0);
    // The next load replaces all of these globals, so the first text's form, ends and count are
    // copied while they still describe it.
    const FileForm form = loaded_form;
    LineRec* first = loaded_first;
    LineRec* last = loaded_last;
    const LineNo count = loaded_count;
    dir.write("i.txt", c.inserted_file);
    ASSERT_EQ(load_text_file_as(dir.dos("i.txt").c_str(), 8, ENC_AUTO), 0);
    // Joins the two chains in both directions. The first one was not released before the second
    // load, so its records are still there.
    last->next = loaded_first;
    loaded_first->prev = last;
    // Saving with the first text's form settles the line ends too: in the second case the inserted
    // CR LF comes out as LF.
    ASSERT_EQ(save_text_file(first, count + loaded_count, dir.dos("g.txt").c_str(), 8, form), 0);
    EXPECT_EQ(dir.read("g.txt"), c.saved);
    // loaded_first still points into the middle of the joined chain; set back to its head, the
    // release covers both parts.
    loaded_first = first;
    release_loaded_chain();
  }
}

TEST_P(FileForms, AShiftJisCodeWithoutAFormStopsTheSaveAndNamesItsLine) {
  WorkingTempDir dir;
  // The target exists beforehand, so the test can see that a refused save neither changes it nor
  // leaves a backup.
  dir.write("g.txt", "old\n");
  // A code of an empty row has no Unicode character.
  ASSERT_EQ(cp932_char(0x85, 0x40), 0u);
  ASSERT_EQ(load_bytes(dir, "ok\r\n\x82\xA0\r\nx\x85\x40y\r\n", ENC_SHIFT_JIS), 0);
  FileForm utf8 = new_file_form(ENC_UTF8);
  EXPECT_EQ(save_text_file(loaded_first, loaded_count, dir.dos("g.txt").c_str(), 8, utf8), 1);
  EXPECT_EQ(error_code, ERR_FORM);
  EXPECT_EQ(form_fault_line, 3);
  EXPECT_EQ(dir.read("g.txt"), "old\n");
  EXPECT_FALSE(dir.exists("g.BAK"));
  release_loaded_chain();
}

// A directory that takes no new file: the file is written over in place.
// One that cannot be written must still be left as it was.
TEST_P(FileForms, ASaveInPlaceThatCannotBeWrittenLeavesTheFileAsItWas) {
  WorkingTempDir dir;
  // Far enough on that much of the text would be written before it.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "ok \x82\xA0\r\n";
  ASSERT_EQ(load_bytes(dir, lines + "x\x85\x40y\r\n", ENC_SHIFT_JIS), 0);
  const FileForm utf8 = new_file_form(ENC_UTF8);
  dir.write("g.txt", "old\n");
  // With the create failing, the save cannot build a new file beside the old one and has to write
  // into g.txt itself. The old bytes survive only if the whole text is known to convert before the
  // first write.
  host_fault_fail(HOST_CREATE, 0, EACCES, 1);
  EXPECT_EQ(save_text_file(loaded_first, loaded_count, dir.dos("g.txt").c_str(), 8, utf8), 1);
  host_fault_clear();
  EXPECT_EQ(error_code, ERR_FORM);
  EXPECT_EQ(form_fault_line, 100001);
  // Compared inside EXPECT_TRUE so that a failure does not print a file of several hundred
  // thousand bytes.
  EXPECT_TRUE(dir.read("g.txt") == "old\n");
  release_loaded_chain();

  // One that can is written there whole, and an empty text empties it.
  ASSERT_EQ(load_bytes(dir, "\x82\xA0\n", ENC_SHIFT_JIS), 0);
  // The loaded file has neither a BOM nor a CR, yet both are expected in the result: BOM, encoding
  // and line end come from the form passed in, not from loaded_form.
  FileForm bom = utf8;
  bom.bom = 1;
  host_fault_fail(HOST_CREATE, 0, EACCES, 1);
  EXPECT_EQ(save_text_file(loaded_first, loaded_count, dir.dos("g.txt").c_str(), 8, bom), 0);
  host_fault_clear();
  EXPECT_EQ(dir.read("g.txt"), "\xEF\xBB\xBF\xE3\x81\x82\r\n");
  EXPECT_FALSE(dir.exists("g.BAK"));
  release_loaded_chain();
  // g.txt still holds the 8 bytes of the save before, so writing in place also has to cut the file
  // down to nothing.
  ASSERT_EQ(load_bytes(dir, "", ENC_SHIFT_JIS), 0);
  host_fault_fail(HOST_CREATE, 0, EACCES, 1);
  EXPECT_EQ(save_text_file(loaded_first, loaded_count, dir.dos("g.txt").c_str(), 8, utf8), 0);
  host_fault_clear();
  EXPECT_EQ(dir.read("g.txt"), "");
  release_loaded_chain();
}

// records_bytes has to give in memory what a save would put on the disk: the BOM, the file's own
// member of a shared code, its line ends and its single tab.
TEST_P(FileForms, ACopyOfTheTextHoldsTheFilesBytes) {
  const std::string files[] = {
      "\xEF\xBB\xBF\xE6\xBC\xA2\xE5\xAD\x97\n\xE3\x80\x9C\n",
      "\xE6\xBC\xA2\r\n\xEF\xBD\x9E\tx\r\n",
  };
  for (const std::string& file : files) {
    WorkingTempDir dir;
    ASSERT_EQ(load_bytes(dir, file, ENC_AUTO), 0);
    std::string copy;
    EXPECT_EQ(records_bytes(loaded_first, loaded_count, 8, loaded_form, copy), 0);
    EXPECT_EQ(copy, file);
    release_loaded_chain();
  }
}

// Every character of the mapping, in random UTF-8 texts that use one
// member of each shared code: open, save unchanged, the same bytes.
TEST_P(FileForms, RandomUtf8TextsComeBackByteForByte) {
  std::vector<char32_t> all;
  // Backslash and tilde share their codes with other characters, so they come in through the list
  // of shared members instead.
  for (char32_t u = 0x20; u < 0x7F; ++u)
    if (u != 0x5C && u != 0x7E) all.push_back(u);
  // Members of shared codes are kept out of `all`: two members of one code landing in the same
  // file would have it refused.
  std::vector<char32_t> shared;
  for (int k = 0; k < form_pair_count(); ++k) {
    char32_t m[4];
    unsigned code;
    const int n = form_pair_members(k, m, 4, &code);
    shared.insert(shared.end(), m, m + n);
  }
  for (char32_t u = 0x80; u < 0x10000; ++u)
    if (form_sjis_of(u) && std::find(shared.begin(), shared.end(), u) == shared.end()) all.push_back(u);
  ASSERT_GT(all.size(), 7000u);
  std::mt19937 rng(2611);
  std::shuffle(all.begin(), all.end(), rng);
  const std::size_t per_file = 800;
  // Steps through the shuffled list 800 at a time, so every character gets its turn; with more
  // than 7000 of them that takes at least 9 files.
  for (std::size_t start = 0, round = 0; start < all.size() || round < 6; start += per_file, ++round) {
    SCOPED_TRACE(round);
    // One member of each shared code, chosen per file.
    std::vector<char32_t> chars;
    for (std::size_t i = start; i < start + per_file && i < all.size(); ++i) chars.push_back(all[i]);
    for (int k = 0; k < form_pair_count(); ++k) {
      char32_t m[4];
      unsigned code;
      const int n = form_pair_members(k, m, 4, &code);
      chars.push_back(m[rng() % static_cast<unsigned>(n)]);
    }
    std::shuffle(chars.begin(), chars.end(), rng);
    // One kind of line end per file, as a mixture would be saved with CR LF throughout and not
    // match.
    const bool lf = rng() % 2, bom = rng() % 3 == 0;
    std::string file = bom ? "\xEF\xBB\xBF" : "";
    file += "\xE6\xBC\xA2";
    for (char32_t c : chars) {
      file += u8(c);
      // On average one character in 40 is followed by a break and one in 40 by a tab, so line
      // lengths vary and tabs fall on many columns.
      const unsigned r = rng() % 40;
      if (r == 0) file += lf ? "\n" : "\r\n";
      if (r == 1) file += '\t';
    }
    if (rng() % 2) file += lf ? "\n" : "\r\n";
    WorkingTempDir dir;
    ASSERT_EQ(load_bytes(dir, file, ENC_AUTO), 0);
    EXPECT_EQ(loaded_form.encoding, ENC_UTF8);
    EXPECT_EQ(saved_again(dir) == file, true);
    release_loaded_chain();
  }
}

// One character outside the mapping in a random text: refused at its
// line, the file as it was.
TEST_P(FileForms, RandomTextsWithOneCharacterOutsideAreRefusedAtItsLine) {
  std::vector<char32_t> inside, outside;
  for (char32_t u = 0x3000; u < 0xA000; ++u) (form_sjis_of(u) ? inside : outside).push_back(u);
  // Adds characters from outside the range scanned above, among them three beyond U+FFFF, up to
  // the last code point.
  outside.insert(outside.end(), {0x1F600, 0x20BB7, 0xAC01, 0xE9, 0x10FFFF});
  std::mt19937 rng(26);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int lines = 1 + static_cast<int>(rng() % 30);
    const int bad_line = 1 + static_cast<int>(rng() % static_cast<unsigned>(lines));
    std::string file;
    for (int line = 1; line <= lines; ++line) {
      const int n = static_cast<int>(rng() % 60);
      // The place runs from 0 to n, and the loop below goes one step past the last character to
      // allow for n. With n = 0 the bad character is alone on its line; on the other lines -1
      // matches no index.
      const int bad_at = line == bad_line ? static_cast<int>(rng() % static_cast<unsigned>(n + 1)) : -1;
      for (int i = 0; i <= n; ++i) {
        if (i == bad_at) file += u8(outside[rng() % outside.size()]);
        if (i < n) file += u8(inside[rng() % inside.size()]);
      }
      file += "\n";
    }
    WorkingTempDir dir;
    EXPECT_EQ(load_bytes(dir, file, ENC_AUTO), 1);
    EXPECT_EQ(error_code, ERR_FORM);
    // The other lines hold only mapped characters, so the fault must be on bad_line.
    EXPECT_EQ(form_fault_line, bad_line);
    EXPECT_EQ(dir.read("f.txt"), file);
    EXPECT_FALSE(dir.exists("f.BAK"));
  }
}

// The names given to the two runs become part of the test names, where gtest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Conversion, FileForms, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "InASecondThread" : "InTheCallersThread"; });

}  // namespace
