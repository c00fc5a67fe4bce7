// Saving records as DOS text files with backups, and printing them.
#include "files/writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "support/program_state.h"
#include "support/temp_dir.h"
#include "system/critical.h"
#include "system/dos_path.h"
#include "system/host_fault.h"
#include "system/printer.h"
#include "system/text_stream.h"
#include "text/text_store.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// One record as the store holds it: `bytes` in use, spaces after them.
struct Rec {
  std::string bytes;
  bool continued = false;
  bool padded = false;
};

// A chain of records built by hand, freed with the fixture.
struct Chain {
  std::vector<LineRec*> recs;
  LineRec* first() const { return recs.empty() ? nullptr : recs.front(); }
  LineNo count() const { return static_cast<LineNo>(recs.size()); }
  ~Chain() {
    for (LineRec* r : recs) free_line_rec(r);
  }
};

void build(Chain& c, const std::vector<Rec>& layout) {
  for (const Rec& s : layout) {
    LineRec* r = new_line_rec();
    ASSERT_NE(r, nullptr);
    ASSERT_LE(s.bytes.size(), 80u);
    std::memcpy(r->text, s.bytes.data(), s.bytes.size());
    r->length = static_cast<int16_t>(s.bytes.size());
    r->continued = s.continued;
    r->padded = s.padded;
    if (!c.recs.empty()) {
      r->prev = c.recs.back();
      c.recs.back()->next = r;
    }
    c.recs.push_back(r);
  }
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    ASSERT_EQ(dos_map_drive(3, dir.c_str()), 0);  // D:
    old_umask = umask(022);
  }
  void TearDown() override {
    umask(old_umask);
    dos_reset_drives();
  }
  std::string host(const std::string& name) const { return dir + "/" + name; }
  static std::string dos(const std::string& name) { return "D:\\" + name; }
  // Every name in the directory, hidden ones too, in order.
  std::string entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }

  // Saves the records under D:\name and gives the file's bytes.
  std::string save_records(const std::vector<Rec>& layout, int16_t width = 8, LineNo count = -1) {
    Chain c;
    build(c, layout);
    int rc = save_text_file(c.first(), count < 0 ? c.count() : count, dos("OUT.TXT").c_str(), width, SHIFT_JIS_FORM);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(critical_error_flag, 0);
    return slurp(host("OUT.TXT"));
  }

  // Loads `bytes` from a file and saves the chain again.
  std::string round_trip(const std::string& bytes, int16_t width) {
    spit(host("IN.TXT"), bytes);
    EXPECT_EQ(load_text_file(dos("IN.TXT").c_str(), width), 0);
    int rc = save_text_file(loaded_first, loaded_count, dos("OUT.TXT").c_str(), width, SHIFT_JIS_FORM);
    release_loaded_chain();
    EXPECT_EQ(rc, 0);
    return slurp(host("OUT.TXT"));
  }

  TempDir temp_{"writer"};
  std::string dir = temp_.path;
  mode_t old_umask = 0;
};

// ---- backup names ----

TEST(BackupName, ReplacesTheExtensionOfTheFinalComponent) {
  struct Case {
    const char* path;
    const char* backup;
  } cases[] = {
      {"A:\\DOC\\MEMO.TXT", "A:\\DOC\\MEMO.BAK"},
      {"A:\\DOC\\README", "A:\\DOC\\README.BAK"},                // no extension
      {"A:\\DOC\\MEMO.BAK", "A:\\DOC\\MEMO.BAK"},                // its own backup
      {"A:\\V1.0\\MEMO.TXT", "A:\\V1.0\\MEMO.BAK"},              // dot in a directory
      {"A:\\V1.0\\README", "A:\\V1.0\\README.BAK"},
      {"A:\\DOC\\DATA.TAR.GZ", "A:\\DOC\\DATA.TAR.BAK"},         // only the last extension goes
      {"A:MEMO.TXT", "A:MEMO.BAK"},                              // after the drive colon
      {"A:\\DOC\\\x95\x5C.TXT", "A:\\DOC\\\x95\x5C.BAK"},        // 表: second byte 0x5C
      {"A:\\MEMO.\x95\x5CX", "A:\\MEMO.BAK"},                    // ... is no backslash
      {"A:\\\x83\x5C\x83t\x83g", "A:\\\x83\x5C\x83t\x83g.BAK"},  // ソフト
      {"A:\\DOC\\.profile", "A:\\DOC\\.profile.BAK"},          // a hidden host file
      {"A:\\DOC\\.memo.txt", "A:\\DOC\\.memo.BAK"},
      {"A:.profile", "A:.profile.BAK"},
      {".profile", ".profile.BAK"},
  };
  for (const Case& c : cases) {
    char out[PATH_CAPACITY];
    EXPECT_EQ(make_backup_name(c.path, out), 0) << c.path;
    EXPECT_STREQ(out, c.backup) << c.path;
  }
}

TEST(BackupName, TheWholeNameFormAddsAndTheNoneFormGivesNothing) {
  struct Case {
    const char* path;
    const char* whole;
  } cases[] = {
      {"A:\\DOC\\MEMO.TXT", "A:\\DOC\\MEMO.TXT.BAK"},
      {"A:\\DOC\\MEMO.BAK", "A:\\DOC\\MEMO.BAK.BAK"},
      {"A:\\DOC\\README", "A:\\DOC\\README.BAK"},
      {"A:\\DOC\\.profile", "A:\\DOC\\.profile.BAK"},
  };
  for (const Case& c : cases) {
    char out[PATH_CAPACITY];
    backup_form = BACKUP_WHOLE_NAME;
    EXPECT_EQ(make_backup_name(c.path, out), 0) << c.path;
    EXPECT_STREQ(out, c.whole) << c.path;
    backup_form = BACKUP_NONE;
    EXPECT_EQ(make_backup_name(c.path, out), 0) << c.path;
    EXPECT_STREQ(out, "") << c.path;
  }
  backup_form = BACKUP_DOS;
}

TEST(BackupName, ANameThatDoesNotFitIsRefusedNotCut) {
  char out[PATH_CAPACITY];
  std::string fits = "A:\\" + std::string(PATH_CAPACITY - 5 - 3, 'N');  // + ".BAK" + NUL = capacity
  ASSERT_EQ(make_backup_name(fits.c_str(), out), 0);
  EXPECT_EQ(std::string(out), fits + ".BAK");
  std::string too_long = fits + "N";
  EXPECT_EQ(make_backup_name(too_long.c_str(), out), 1);
  EXPECT_STREQ(out, "");
  // With an extension the name gets no longer.
  std::string dotted = too_long + ".TXT";
  EXPECT_EQ(make_backup_name(dotted.c_str(), out), 1);
}

// ---- the save order ----

TEST_F(WriterTest, OldBackupIsDeletedTheFileRenamedAndANewOneWritten) {
  spit(host("MEMO.TXT"), "old\r\n");
  spit(host("MEMO.BAK"), "older\r\n");
  struct stat before;
  ASSERT_EQ(stat(host("MEMO.TXT").c_str(), &before), 0);
  Chain c;
  build(c, {{"new\r"}, {""}});
  ASSERT_EQ(save_text_file(c.first(), c.count(), dos("MEMO.TXT").c_str(), 8, SHIFT_JIS_FORM), 0);
  EXPECT_EQ(slurp(host("MEMO.TXT")), "new\r\n");
  EXPECT_EQ(slurp(host("MEMO.BAK")), "old\r\n");
  // Renamed, not copied: the backup is the old file itself.
  struct stat bak;
  ASSERT_EQ(stat(host("MEMO.BAK").c_str(), &bak), 0);
  EXPECT_EQ(bak.st_ino, before.st_ino);
  EXPECT_EQ(critical_error_flag, 0);
}

TEST_F(WriterTest, NewFileGetsNoBackup) {
  Chain c;
  build(c, {{"abc"}});
  ASSERT_EQ(save_text_file(c.first(), c.count(), dos("NEW.TXT").c_str(), 8, SHIFT_JIS_FORM), 0);
  EXPECT_EQ(slurp(host("NEW.TXT")), "abc");
  EXPECT_FALSE(exists(host("NEW.BAK")));
}

TEST_F(WriterTest, SavingABakFileLeavesNoBackup) {
  spit(host("X.BAK"), "old\r\n");
  Chain c;
  build(c, {{"new"}});
  ASSERT_EQ(save_text_file(c.first(), c.count(), dos("X.BAK").c_str(), 8, SHIFT_JIS_FORM), 0);
  EXPECT_EQ(slurp(host("X.BAK")), "new");
  for (const char* n : {"X", "X.TXT"}) EXPECT_FALSE(exists(host(n)));
}

TEST_F(WriterTest, ExtensionlessNameGetsBakAppended) {
  spit(host("README"), "old");
  Chain c;
  build(c, {{"new"}});
  ASSERT_EQ(save_text_file(c.first(), c.count(), dos("README").c_str(), 8, SHIFT_JIS_FORM), 0);
  EXPECT_EQ(slurp(host("README.BAK")), "old");
  EXPECT_EQ(slurp(host("README")), "new");
}

// ---- permission bits ----

TEST_F(WriterTest, ReplacedFileKeepsItsModeNewFileTakesTheUmask) {
  struct Case {
    const char* name;
    int old_mode;  // -1: no old file
    mode_t mask;
    int expected;
  } cases[] = {
      {"A.TXT", 0600, 022, 0600},
      {"B.TXT", 0755, 022, 0755},
      {"D.TXT", -1, 022, 0644},
      {"E.TXT", -1, 077, 0600},
      {"F.BAK", 0640, 022, 0640},  // deleted by its own backup step, mode still kept
  };
  for (const Case& k : cases) {
    if (k.old_mode >= 0) {
      spit(host(k.name), "old");
      ASSERT_EQ(chmod(host(k.name).c_str(), k.old_mode), 0);
    }
    umask(k.mask);
    Chain c;
    build(c, {{"new"}});
    ASSERT_EQ(save_text_file(c.first(), c.count(), dos(k.name).c_str(), 8, SHIFT_JIS_FORM), 0) << k.name;
    struct stat st;
    ASSERT_EQ(stat(host(k.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(k.expected)) << k.name;
    EXPECT_EQ(slurp(host(k.name)), "new") << k.name;
  }
}

// ---- bytes written ----

TEST_F(WriterTest, RecordBytesBecomeFileBytes) {
  const std::string tabs8(8, '\t');
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    int16_t width;
    std::string expected;
  } cases[] = {
      {"CR becomes CR LF", {{"ab\r"}, {"cd"}}, 8, "ab\r\ncd"},
      {"record of only a CR", {{"\r"}, {"\r"}, {""}}, 8, "\r\n\r\n"},
      {"empty text", {{""}}, 8, ""},
      {"tab run from column 3", {{"ab" + std::string(6, '\t') + "c\r"}}, 8, "ab\tc\r\n"},
      {"two tabs in a row", {{"a" + std::string(7, '\t') + tabs8 + "b"}}, 8, "a\t\tb"},
      {"one run per stop, width 4", {{tabs8 + "x"}}, 4, "\t\tx"},
      {"tab run ending the record", {{"a" + std::string(7, '\t') + "\r"}}, 8, "a\t\r\n"},
      {"tab run of width 1", {{"\t\t\t"}}, 1, "\t\t\t"},
      {"double-byte pair taken whole", {{"\x82\xA0\x95\x5C\r"}}, 8, "\x82\xA0\x95\x5C\r\n"},
      {"second byte 0x09 is no tab", {{"\x81\x09\x09z"}}, 8, "\x81\x09\tz"},
      {"half-width katakana", {{"\xB6\xC0\xB6\xC5\r"}}, 8, "\xB6\xC0\xB6\xC5\r\n"},
      {"0x80 is a lead byte", {{"\x80\x0D" "a"}}, 8, "\x80\x0D" "a"},
      {"bytes after a CR are not written", {{"ab\rzz"}}, 8, "ab\r\n"},
      {"padding at index 79 is not written",
       {{std::string(79, 'a'), true, true}, {"\x8A\xBF\r"}, {""}},
       8,
       std::string(79, 'a') + "\x8A\xBF\r\n"},
      {"a line over several records is one line",
       {{std::string(80, 'x'), true}, {std::string(80, 'y'), true}, {"z\r"}, {""}},
       8,
       std::string(80, 'x') + std::string(80, 'y') + "z\r\n"},
      {"record neither continued nor ended runs on", {{"ab"}, {"cd\r"}, {""}}, 8, "abcd\r\n"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(save_records(k.recs, k.width), k.expected) << k.what;
  }
}

// The byte after a record's length is never written, also when the record
// ends in a lead byte without its second byte.
TEST_F(WriterTest, LoneLeadByteAtTheEndOfARecordIsWrittenAlone) {
  EXPECT_EQ(save_records({{"AB\x82"}, {"C\r"}, {""}}), "AB\x82" "C\r\n");
  std::string full(79, 'q');
  full += '\x82';
  // Past index 79 lies the record's length field, not text.
  EXPECT_EQ(save_records({{full}, {"\r"}, {""}}), full + "\r\n");
}

TEST_F(WriterTest, ARegionEndingInsideALineHasNoFinalLineBreak) {
  // Records 1 and 2 of a text whose line goes on in record 3.
  EXPECT_EQ(save_records({{"AB\r"}, {std::string(80, 'c'), true}, {"dd\r"}, {""}}, 8, 2),
            "AB\r\n" + std::string(80, 'c'));
}

// ---- load and save ----

TEST_F(WriterTest, CrLfFilesComeBackByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
    int16_t width;
  } cases[] = {
      {"empty file", "", 8},
      {"one line", "abc\r\n", 8},
      {"no final line break", "ab\r\ncd", 8},
      {"empty lines", "\r\n\r\n\r\nx\r\n", 8},
      {"tabs", "a\tb\t\tc\r\n\t\r\n\t\t\td\t\r\n", 8},
      {"tabs at width 4", "a\tb\t\tc\r\n    \t x\r\n", 4},
      {"tabs at width 2", "\t\t\tq\r\n", 2},
      {"line of 79 then a lead byte", std::string(79, 'x') + "\x8A\xBF" "end\r\n", 8},
      {"line of exactly 80", std::string(80, 'y') + "\r\n" + std::string(80, 'z'), 8},
      {"long line", std::string(500, 'w') + "\r\n", 8},
      {"tab reaching column 80", std::string(77, 'a') + "\tb\r\n", 8},
  };
  for (const Case& k : cases) EXPECT_EQ(round_trip(k.bytes, k.width), k.bytes) << k.what;
}

TEST_F(WriterTest, ShiftJisSampleComesBackByteForByte) {
  std::string here(__FILE__);
  std::string sample = slurp(here.substr(0, here.rfind('/')) + "/data/writer_sample_sjis.txt");
  ASSERT_GT(sample.size(), 400u);
  for (int16_t width : {8, 4}) {
    EXPECT_EQ(round_trip(sample, width), sample) << "width " << width;
    EXPECT_EQ(round_trip(sample + "\r\n", width), sample + "\r\n") << "width " << width;
  }
}

TEST_F(WriterTest, LoneLineFeedsComeBackAsCrLfAndStrayBytesAreGone) {
  EXPECT_EQ(round_trip("a\nb\n\nc", 8), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(round_trip("a\rb\r\nc\n", 8), "ab\r\nc\r\n");
  EXPECT_EQ(round_trip("a\r\r\nb\r\r\n", 8), "a\r\nb\r\n");
  EXPECT_EQ(round_trip("keep\r\n\x1A", 8), "keep\r\n") << "the end mark goes";
}

// Lines ended by CRs alone come back with CR LF; a Ctrl-Z with text after
// it is part of the text and stays, and so do Ctrl-Z bytes before the end
// mark, which the writer puts after them again.
TEST_F(WriterTest, LoneCrFilesAndInnerCtrlZComeBackWhole) {
  for (const std::string& file : {std::string("keep\r\n\x1A\x1A"), std::string("keep\x1A\x1A\x1A"),
                                  std::string("\x1A\x1A"), std::string("ab\x82\x1A\x1A")}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(round_trip(file, 8), file);
  }
  EXPECT_EQ(round_trip("a\rb\r\rc", 8), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(round_trip("keep\r\n\x1A" "kept too\r\n", 8), "keep\r\n\x1A" "kept too\r\n");
  std::string big;
  for (int i = 0; big.size() < 151000; ++i) big += "line " + std::to_string(i) + (i == 90 ? "\x1A" : "") + "\r\n";
  EXPECT_EQ(round_trip(big, 8), big);
}

// Saved and loaded again, a text comes back record for record, also when
// its last bytes are Ctrl-Z bytes that the end mark would otherwise take.
TEST_F(WriterTest, ATextEndingInCtrlZBytesLoadsBackAsItWasSaved) {
  const struct {
    const char* what;
    std::vector<Rec> text;
    std::string file;
  } cases[] = {
      {"one typed after the last character", {{"abc\x1A"}}, "abc\x1A\x1A"},
      {"a run of them", {{"abc\x1A\x1A\x1A"}}, "abc\x1A\x1A\x1A\x1A"},
      {"alone on the last line", {{"abc\r"}, {"\x1A"}}, "abc\r\n\x1A\x1A"},
      {"as a kanji's second byte", {{"ab\x82\x1A"}}, "ab\x82\x1A\x1A"},
      {"inside the text, which needs no mark", {{"a\x1A" "b"}}, "a\x1A" "b"},
      {"before the final line break", {{"ab\x1A\r"}, {""}}, "ab\x1A\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(save_records(c.text), c.file);
    ASSERT_EQ(load_text_file(dos("OUT.TXT").c_str(), 8), 0);
    std::vector<std::string> got;
    for (const LineRec* r = loaded_first; r; r = r->next)
      got.emplace_back(reinterpret_cast<const char*>(r->text), static_cast<std::size_t>(r->length));
    release_loaded_chain();
    std::vector<std::string> want;
    for (const Rec& r : c.text)
      if (!(r.bytes.empty() && &r == &c.text.back())) want.push_back(r.bytes);  // the loader leaves out an empty end
    EXPECT_EQ(got, want);
  }
}

// ---- failures ----

TEST_F(WriterTest, FileThatCannotBeOpenedIsError2) {
  Chain c;
  build(c, {{"x"}});
  critical_error_flag = 1;  // left over from an earlier DOS call
  EXPECT_EQ(save_text_file(c.first(), c.count(), dos("NODIR\\X.TXT").c_str(), 8, SHIFT_JIS_FORM), 1);
  EXPECT_EQ(error_code, 2);
  EXPECT_EQ(critical_error_flag, 0);
}

TEST_F(WriterTest, BackupNameThatDoesNotFitRefusesTheSave) {
  spit(host("KEEP.TXT"), "old");
  Chain c;
  build(c, {{"x"}});
  std::string name = "D:\\" + std::string(PATH_CAPACITY - 6, 'L');
  EXPECT_EQ(save_text_file(c.first(), c.count(), name.c_str(), 8, SHIFT_JIS_FORM), 1);
  EXPECT_EQ(error_code, 2);
}

// A disk that fills up (here a file size limit): the save fails with the
// write error, and the old file stays as it was, with no backup made.
TEST_F(WriterTest, FailedWriteIsError4AndChangesNothing) {
  spit(host("BIG.TXT"), "old\r\n");
  Chain c;
  std::vector<Rec> layout(40000, Rec{std::string(40, 'x') + "\r"});
  build(c, layout);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int rc = save_text_file(c.first(), c.count(), dos("BIG.TXT").c_str(), 8, SHIFT_JIS_FORM);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(error_code, 4);
  EXPECT_EQ(critical_error_flag, 0);
  EXPECT_EQ(slurp(host("BIG.TXT")), "old\r\n");
  EXPECT_EQ(entries(), "BIG.TXT");
}

// Writing /proc/self/mem at offset 0 fails with EIO, which DOS would raise
// as a critical error of the disk. The failed write is what counts, so the
// save gives its error report after the handler's message.
TEST_F(WriterTest, WriteFaultAfterTheHandlerIsStillAFailedWrite) {
  if (access("/proc/self/mem", W_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  static int raised;
  set_critical_handler([](const CriticalError& e) {
    ++raised;
    EXPECT_EQ(e.code, 12);
    critical_error_flag = 1;
    return static_cast<int>(CRITICAL_FAIL);
  });
  struct Case {
    const char* what;
    int records;
    int error;
  } cases[] = {
      {"noticed when the full buffer goes out", 1000, 4},
      {"noticed when the file is closed", 10, 5},
  };
  for (const Case& k : cases) {
    raised = 0;
    error_code = 0;
    Chain c;
    build(c, std::vector<Rec>(k.records, Rec{std::string(69, 'x') + "\r"}));
    EXPECT_EQ(save_text_file(c.first(), c.count(), "A:\\PROC\\SELF\\MEM", 8, SHIFT_JIS_FORM), 1) << k.what;
    EXPECT_EQ(error_code, k.error) << k.what;
    EXPECT_EQ(critical_error_flag, 0) << k.what;
    EXPECT_EQ(raised, 1) << k.what;
  }
  set_critical_handler(nullptr);
}

// What saving writes, as plainly as it can be said, a byte at a time: each
// record up to its CR (then CR LF), a lead byte with the byte after it
// whatever that is, one tab for a run of tab bytes and one more at each
// stop within it, and an LF byte as CR LF.
std::string model_file_bytes(const std::vector<Rec>& layout, int width) {
  std::string out;
  auto put = [&out](char c) {
    if (c == '\n') out += '\r';
    out += c;
  };
  for (const Rec& rec : layout) {
    const std::string& t = rec.bytes;
    for (std::size_t i = 0; i < t.size();) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      if (c == '\r') {
        put('\n');
        break;
      }
      if (is_lead_byte(c)) {
        put(t[i]);
        if (i + 1 < t.size()) put(t[i + 1]);
        i += 2;
      } else if (c == '\t') {
        put('\t');
        for (++i; i < t.size() && t[i] == '\t'; ++i)
          if (i % width == 0) put('\t');
      } else {
        put(t[i]);
        ++i;
      }
    }
  }
  return out;
}

// Random records of every kind of byte the writer tells apart, CRs in the
// middle of a record too, in texts long enough to fill the stream's buffer
// many times, with random tab widths: the file holds what the plain model
// writes.
TEST_F(WriterTest, FileBytesAgreeWithAPlainByteByByteModel) {
  std::mt19937 rng(21);
  const char kinds[] = {'a', '\t', '\t', '\r', '\n', '\x82', '\x88', '\x40', '\xB1', '\x1A', '\x80'};
  for (int round = 0; round < 40; ++round) {
    std::vector<Rec> layout(rng() % 3 == 0 ? rng() % 20 : rng() % 6000);
    for (Rec& r : layout) {
      const std::size_t len = rng() % 81;
      for (std::size_t i = 0; i < len; ++i) r.bytes += rng() % 3 ? kinds[rng() % sizeof kinds] : 'z';
      if (rng() % 2 && !r.bytes.empty()) r.bytes.back() = '\r';
    }
    const int width = 1 + static_cast<int>(rng() % 80);
    SCOPED_TRACE("round " + std::to_string(round) + ", tab width " + std::to_string(width));
    const std::string got = save_records(layout, static_cast<int16_t>(width));
    const std::string expected = model_file_bytes(layout, width);
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_TRUE(got == expected) << "first difference at "
                                 << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
  }
}

// A critical error raised while the full buffer goes out, answered with
// retry: the save stops after the byte that wanted the room, as it would
// after any byte, and a file written in place holds everything up to it.
TEST_F(WriterTest, CriticalErrorAtEachBufferStopsAfterTheByteThatWantedTheRoom) {
  constexpr std::size_t BUFFER = 1 << 16;
  std::vector<Rec> layout;
  for (int i = 0; i < 12000; ++i) layout.push_back(Rec{std::string(3 + i % 70, 'a' + i % 26) + "\r"});
  const std::string whole = model_file_bytes(layout, 8);
  set_critical_handler([](const CriticalError&) {
    critical_error_flag = 1;
    return static_cast<int>(CRITICAL_RETRY);
  });
  for (int flushes = 0; flushes < 4; ++flushes) {
    SCOPED_TRACE("after " + std::to_string(flushes) + " buffers");
    // Where the per-byte writer stops: after the byte whose first raw byte
    // (a CR for an LF) or second one found the buffer full for the time
    // that fails.
    std::size_t raw = 0, stop = 0;
    int seen = 0;
    for (std::size_t i = 0; i < whole.size() && !stop; ++i) {
      const int n = whole[i] == '\r' ? 2 : 1;  // CR LF comes from one LF
      for (int k = 0; k < n; ++k, ++raw)
        if (raw > 0 && raw % BUFFER == 0 && seen++ == flushes) stop = raw + n - k;
      if (n == 2) ++i;
    }
    ASSERT_NE(stop, 0u);
    Chain c;
    build(c, layout);
    TextStream* out = stream_open_write(dos("INPLACE.TXT").c_str());
    ASSERT_NE(out, nullptr);
    host_fault_fail(HOST_WRITE, flushes, EIO, 1);
    int rc = write_records(out, c.first(), c.count(), 8);
    host_fault_clear();
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(critical_error_flag, 0);
    const std::string got = slurp(host("INPLACE.TXT"));
    EXPECT_EQ(got.size(), stop);
    EXPECT_TRUE(whole.compare(0, got.size(), got) == 0) << "the file is the start of the text";
  }
  set_critical_handler(nullptr);
}

// ---- printing ----

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = dir + "/printer";
    sys_printer_set_target(out.c_str());
    reset_program_state();
  }
  void TearDown() override {
    sys_printer_set_target(nullptr);
    set_critical_handler(nullptr);
  }
  std::string print(const std::vector<Rec>& layout, LineNo count = -1) {
    Chain c;
    build(c, layout);
    EXPECT_EQ(print_records(c.first(), count < 0 ? c.count() : count, SHIFT_JIS_FORM), 0);
    EXPECT_EQ(critical_error_flag, 0);
    return slurp(out);
  }
  TempDir temp_{"print"};
  std::string dir = temp_.path, out;
};

TEST_F(PrintTest, PrinterBytes) {
  EXPECT_EQ(print({{"ab" + std::string(6, '\t') + "c\r"},
                   {"\x82\xA0\x95\x5C\xB6\r"},
                   {"x" + std::string(7, '\t') + "\r"},  // spaces of a tab run before CR LF
                   {"\r"},
                   {std::string(79, 'p'), true, true},
                   {"\x8A\xBF"}}),
            "ab      c\r\n\x82\xA0\x95\x5C\xB6\r\nx       \r\n\r\n" + std::string(79, 'p') + "\x8A\xBF");
}

TEST_F(PrintTest, NothingPastTheCountOrTheLengthIsSent) {
  std::string full(79, 'q');
  full += '\x82';
  EXPECT_EQ(print({{full}, {"rest\r"}}, 1), full);
}

TEST_F(PrintTest, NoPrinterIsAWriteErrorAfterTheHandler) {
  sys_printer_set_target("-");
  static std::vector<CriticalError> seen;
  seen.clear();
  set_critical_handler([](const CriticalError& e) {
    seen.push_back(e);
    critical_error_flag = 1;
    return static_cast<int>(CRITICAL_FAIL);
  });
  Chain c;
  build(c, {{"abc\r"}, {""}});
  EXPECT_EQ(print_records(c.first(), c.count(), SHIFT_JIS_FORM), 1);
  EXPECT_EQ(error_code, 4);
  EXPECT_EQ(critical_error_flag, 0);
  ASSERT_EQ(seen.size(), 1u);  // printing stops at the first byte
  EXPECT_EQ(seen[0].char_device, 1);
  EXPECT_EQ(seen[0].code, 2);
}

// The handler made the printer ready and asked for a retry, but it had
// reported an error: printing stops without an error report of its own.
TEST_F(PrintTest, CriticalErrorWithoutAFailedWriteStopsWithResult2) {
  static std::string ready;
  ready = out;
  sys_printer_set_target("-");
  set_critical_handler([](const CriticalError&) {
    critical_error_flag = 1;
    sys_printer_set_target(ready.c_str());
    return static_cast<int>(CRITICAL_RETRY);
  });
  Chain c;
  build(c, {{"abc\r"}, {""}});
  error_code = 0;
  EXPECT_EQ(print_records(c.first(), c.count(), SHIFT_JIS_FORM), 2);
  EXPECT_EQ(error_code, 0);
  EXPECT_EQ(critical_error_flag, 0);
  EXPECT_EQ(slurp(out), "a");
}

TEST_F(PrintTest, PrintCommandThatFailsIsNoSuccess) {
  sys_printer_set_target("|exit 1");
  Chain c;
  build(c, {{"abc\r"}, {""}});
  EXPECT_EQ(print_records(c.first(), c.count(), SHIFT_JIS_FORM), 1);
  EXPECT_EQ(error_code, 4);
  EXPECT_EQ(critical_error_flag, 0);
}

}  // namespace

// The copies kept while editing are made from a snapshot in another
// thread: the plain model is the file a save writes, over random files of
// every kind of byte the records treat on their own, and the bytes a copy
// made at once gives.
TEST_F(WriterTest, ASnapshotGivesTheBytesASaveWrites) {
  std::mt19937 rng(24);
  const std::string pieces[] = {"a", "Z", " ", "\t", "\t\t", "\r\n", "\n", "\r", "\x82\xA0", "\x88\x09", "\x81\x0D",
                                "\xB1", "\x1A", std::string(70, 'l'), std::string(81, 'm'), "\x8A"};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    int parts = static_cast<int>(rng() % 60);
    for (int k = 0; k < parts; ++k) bytes += pieces[rng() % std::size(pieces)];
    const auto width = static_cast<int16_t>(1 + rng() % 9);
    spit(host("IN.TXT"), bytes);
    ASSERT_EQ(load_text_file(dos("IN.TXT").c_str(), width), 0);
    ASSERT_EQ(save_text_file(loaded_first, loaded_count, dos("OUT.TXT").c_str(), width, SHIFT_JIS_FORM), 0);
    std::string saved = slurp(host("OUT.TXT"));
    std::string at_once, snapshot, from_snapshot;
    records_bytes(loaded_first, loaded_count, width, SHIFT_JIS_FORM, at_once);
    records_snapshot(loaded_first, loaded_count, width, SHIFT_JIS_FORM, snapshot);
    EXPECT_LE(snapshot.size(), snapshot_capacity(loaded_count));
    release_loaded_chain();
    // Made after the records are gone: the snapshot is all it needs.
    snapshot_bytes(snapshot, from_snapshot);
    EXPECT_EQ(at_once, saved);
    EXPECT_EQ(from_snapshot, saved);
  }
}
