#include "files/loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <vector>

#include "files/loaded_text.h"
#include "support/text_build.h"
#include "system/critical.h"
#include "system/far_heap.h"
#include "system/host_fixture.h"

namespace {

std::string render_chain(const LineRec* first) {
  std::string out;
  for (const LineRec* r = first; r; r = r->next) {
    if (r != first) out += '|';
    out += render_record(r);
  }
  return out;
}

// The chain is doubly linked from loaded_first to loaded_last and counted.
void expect_chain_ok() {
  LineNo n = 0;
  const LineRec* prev = nullptr;
  for (const LineRec* r = loaded_first; r; r = r->next) {
    EXPECT_EQ(r->prev, prev);
    for (int i = r->length; i < ROW_WIDTH; ++i) EXPECT_EQ(r->text[i], ' ');
    if (r->continued) {
      EXPECT_NE(r->next, nullptr);
    }
    prev = r;
    ++n;
  }
  EXPECT_EQ(prev, loaded_last);
  EXPECT_EQ(n, loaded_count);
}

struct LoadCase {
  const char* what;
  std::string bytes;
  int tab_width;
  std::string records;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

const std::string a79(79, 'a'), a80(80, 'a');

const LoadCase cases[] = {
    {"empty file gives one empty record", "", 8, ""},
    {"CR LF lines", "AB\r\nCD\r\n", 8, "AB$|CD$"},
    {"lone LF, no final break", "AB\nCD", 8, "AB$|CD"},
    {"CRs end the lines of a file without any LF", "AB\rCD\r", 8, "AB$|CD$"},
    {"CRs without any LF, no final break", "\rAB\r\rCD", 8, "$|AB$|$|CD"},
    {"a stray CR in a file with LFs vanishes", "AB\rCD\n", 8, "ABCD$"},
    {"CR CR LF gains no empty line", "A\r\r\nB\r\r\n", 8, "A$|B$"},
    {"an LF after the stray CRs decides", "A\rB\rC\n", 8, "ABC$"},
    {"only a line break", "\r\n", 8, "$"},
    {"Ctrl-Z with data after it is a byte of the text", "AB\r\nC\x1A" "D\r\nEF\r\n", 8, "AB$|C<1A>D$|EF$"},
    {"Ctrl-Z right after a break", "AB\r\n\x1A" "CD", 8, "AB$|<1A>CD"},
    {"the last of the Ctrl-Z bytes ending the file is the end mark", "AB\r\n\x1A\x1A\x1A", 8, "AB$|<1A><1A>"},
    {"one Ctrl-Z after a line break is the end mark", "AB\r\n\x1A", 8, "AB$"},
    {"the end mark after an unfinished line", "AB\x1A", 8, "AB"},
    {"a line break after Ctrl-Z keeps it", "AB\x1A\r\n", 8, "AB<1A>$"},
    {"Ctrl-Z in a file of CRs", "A\x1A\rB\r\x1A", 8, "A<1A>$|B$"},
    {"control bytes are stored", "\x01\x7F\x1B\n", 8, "<01><7F><1B>$"},
    {"79 bytes and a break fill the record with the CR", a79 + "\r\n", 8, a79 + "$"},
    {"80 bytes and a break: full record, then the CR alone", a80 + "\r\n", 8, a80 + "+|$"},
    {"file ends exactly at a full record", a80, 8, a80 + "+|"},
    {"160 bytes run over two full records", a80 + a80 + "\n", 8, a80 + "+|" + a80 + "+|$"},
    {"double-byte char at column 80 opens the next record", a79 + "\x95\x5C\r\n", 8, a79 + "=|<955C>$"},
    {"double-byte char ending at column 80", std::string(78, 'a') + "\x95\x5C\r\n", 8,
     std::string(78, 'a') + "<955C>+|$"},
    {"0x80 counts as a lead byte", "\x80" "A\n", 8, "<8041>$"},
    {"the second byte is taken whatever it is, LF too", "\x82\nX\n", 8, "<820A>X$"},
    {"half-width katakana are single bytes", "\xB1\xB2\n", 8, "<B1><B2>$"},
    {"lone lead byte at the end of the file is kept", "AB\x82", 8, "AB<82>"},
    {"lone lead byte before the end mark is kept", "AB\x82\x1A", 8, "AB<82>"},
    {"Ctrl-Z after a lead byte is its second byte", "AB\x82\x1A" "CD", 8, "AB<821A>CD"},
    {"lone lead byte at column 80 at the end", a79 + "\x82", 8, a79 + "=|<82>"},
    {"tab width 8 from column 2", "A\tB\n", 8, "A~~~~~~~B$"},
    {"tab at column 8 fills one column", "1234567\tX\n", 8, "1234567~X$"},
    {"tab at column 9 fills eight", "12345678\tX\n", 8, "12345678~~~~~~~~X$"},
    {"tab width 4", "\tA\tB\n", 4, "~~~~A~~~B$"},
    {"tab width 1", "\t\tA\n", 1, "~~A$"},
    {"tab width 3 near the record end stops at the record end", std::string(78, 'a') + "\tX\n", 3,
     std::string(78, 'a') + "~~+|X$"},
    {"tab width 7 near the record end", std::string(77, 'a') + "\tX", 7, std::string(77, 'a') + "~~~+|X"},
    {"tab width 80 fills the record", "a\tb\n", 80, "a" + std::string(79, '~') + "+|b$"},
    {"tab filling the record exactly, then a break", std::string(72, 'a') + "\t\n", 8,
     std::string(72, 'a') + "~~~~~~~~+|$"},
    {"a tab width below 1 is taken as 1", "a\tb", 0, "a~b"},
};

class LoaderCase : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoaderCase, Records) {
  const LoadCase& c = GetParam();
  WorkingTempDir dir;
  dir.write("t.txt", c.bytes);
  unsigned long long before = far_heap_free();
  ASSERT_EQ(load_text_file(dir.dos("t.txt").c_str(), static_cast<int16_t>(c.tab_width)), 0) << c.what;
  EXPECT_EQ(render_chain(loaded_first), c.records) << c.what;
  expect_chain_ok();
  EXPECT_EQ(critical_error_flag, 0);
  release_loaded_chain();
  EXPECT_EQ(far_heap_free(), before);
}

// Each case is named after what it shows.
std::string case_name(const ::testing::TestParamInfo<LoadCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderCase, ::testing::ValuesIn(cases), case_name);

TEST(Loader, LargeFileAcrossBufferRefills) {
  WorkingTempDir dir;
  // CR and LF fall on both sides of the stream's buffer boundaries.
  std::string bytes;
  for (int i = 0; i < 30000; ++i) bytes += "abc\r\n";
  dir.write("big.txt", bytes + "end");
  ASSERT_EQ(load_text_file(dir.dos("big.txt").c_str(), 8), 0);
  EXPECT_EQ(loaded_count, 30001);
  int bad = 0;
  for (const LineRec* r = loaded_first; r != loaded_last; r = r->next)
    if (render_record(r) != "abc$") ++bad;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(render_record(loaded_last), "end");
  expect_chain_ok();
  release_loaded_chain();
}

TEST(Loader, MoreThan32767Records) {
  WorkingTempDir dir;
  dir.write("many.txt", std::string(40000, '\n'));
  ASSERT_EQ(load_text_file(dir.dos("many.txt").c_str(), 8), 0);
  EXPECT_EQ(loaded_count, 40000);
  release_loaded_chain();
}

// The records a plain reading gives, a byte at a time: the file's bytes as
// the text stream hands them out (the end mark, a last Ctrl-Z, gone, a CR a line end in a
// file without LF and nothing in one with LFs), cut into records.
struct ModelRecord {
  std::string bytes;  // the record's first `length` bytes
  bool continued, padded;
};

std::vector<ModelRecord> model_load(const std::string& file, int tab_width) {
  std::size_t end = file.size();
  if (end > 0 && file[end - 1] == '\x1A') --end;
  const bool has_lf = file.find('\n') != std::string::npos;
  std::string data;
  for (std::size_t i = 0; i < end; ++i) {
    if (file[i] != '\r') data += file[i];
    else if (!has_lf) data += '\n';
  }
  const int w = tab_width < 1 ? 1 : tab_width;
  std::vector<ModelRecord> records;
  std::size_t pos = 0;
  for (;;) {
    ModelRecord rec{"", false, false};
    bool more = true;
    for (;;) {
      if (rec.bytes.size() == ROW_WIDTH) {
        rec.continued = true;
        break;
      }
      if (pos == data.size()) {
        more = false;
        break;
      }
      const unsigned char c = static_cast<unsigned char>(data[pos++]);
      if (c == '\n') {
        rec.bytes += '\r';
        break;
      }
      if (is_lead_byte(c)) {
        if (rec.bytes.size() == ROW_WIDTH - 1) {
          --pos;
          rec.continued = rec.padded = true;
          break;
        }
        rec.bytes += static_cast<char>(c);
        if (pos == data.size()) {
          more = false;
          break;
        }
        rec.bytes += data[pos++];
      } else if (c == '\t') {
        do rec.bytes += '\t';
        while (rec.bytes.size() % w != 0 && rec.bytes.size() < ROW_WIDTH);
      } else {
        rec.bytes += static_cast<char>(c);
      }
    }
    if (more) {
      records.push_back(rec);
      continue;
    }
    // The record the data ended in counts when it holds bytes, when the one
    // before goes on into it, or when it is the only one.
    if (records.empty() || !rec.bytes.empty() || records.back().continued) records.push_back(rec);
    return records;
  }
}

// Random files in which every kind of byte the loader tells apart (line
// ends, tabs, lead bytes, Ctrl-Z, half-width katakana, plain bytes) comes
// in short runs and in runs longer than the stream's buffer, read with
// random tab widths, against the plain reading.
TEST(Loader, RecordsAgreeWithAPlainByteByByteReading) {
  WorkingTempDir dir;
  std::mt19937 rng(13);
  const char kinds[] = {'a', '\r', '\n', '\x1A', '\t', '\x82', '\x88', '\x40', '\xB1', '\x80'};
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    const std::size_t size = rng() % 3 == 0 ? rng() % 300 : rng() % 200000;
    const bool lf_free = rng() % 4 == 0;
    while (bytes.size() < size) {
      char k = kinds[rng() % sizeof kinds];
      if (lf_free && k == '\n') k = 'b';
      std::size_t run = rng() % 8 == 0 ? rng() % 70000 : rng() % 5 + 1;
      // Mostly short runs of mixed bytes, as text has them.
      if (rng() % 2 == 0) {
        for (std::size_t i = 0; i < run && bytes.size() < size; ++i) bytes += kinds[rng() % sizeof kinds];
        if (lf_free) std::replace(bytes.begin(), bytes.end(), '\n', 'b');
      } else {
        bytes.append(run, k);
      }
    }
    const int tab_width = 1 + static_cast<int>(rng() % 80);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) + " bytes, tab width " +
                 std::to_string(tab_width));
    dir.write("t", bytes);
    unsigned long long before = far_heap_free();
    ASSERT_EQ(load_text_file(dir.dos("t").c_str(), static_cast<int16_t>(tab_width)), 0);
    expect_chain_ok();
    const std::vector<ModelRecord> expected = model_load(bytes, tab_width);
    ASSERT_EQ(loaded_count, static_cast<LineNo>(expected.size()));
    std::size_t k = 0;
    int wrong = 0;
    for (const LineRec* r = loaded_first; r; r = r->next, ++k) {
      const ModelRecord& m = expected[k];
      bool same = r->length == static_cast<int>(m.bytes.size()) &&
                  std::memcmp(r->text, m.bytes.data(), m.bytes.size()) == 0 && (r->continued != 0) == m.continued &&
                  (r->padded != 0) == m.padded;
      if (!same && wrong++ == 0) ADD_FAILURE() << "record " << k + 1 << " is " << render_record(r);
    }
    EXPECT_EQ(wrong, 0);
    release_loaded_chain();
    EXPECT_EQ(far_heap_free(), before);
  }
}

TEST(Loader, MissingFileCannotBeOpened) {
  WorkingTempDir dir;
  error_code = 0;
  critical_error_flag = 1;
  EXPECT_EQ(load_text_file(dir.dos("none.txt").c_str(), 8), 1);
  EXPECT_EQ(error_code, ERR_OPEN);
  EXPECT_EQ(critical_error_flag, 0);
}

TEST(Loader, NameFoundCaseBlind) {
  WorkingTempDir dir;
  dir.write("Memo.Txt", "x\n");
  ASSERT_EQ(load_text_file((dir.dos("") + "\\MEMO.TXT").c_str(), 8), 0);
  EXPECT_EQ(render_chain(loaded_first), "x$");
  release_loaded_chain();
}

TEST(Loader, MemoryShortReleasesTheChain) {
  WorkingTempDir dir;
  dir.write("t.txt", std::string(500, '\n'));
  unsigned long long old_budget = far_heap_budget();
  // No room for the first record at all, and room for a few dozen records
  // above the record reserve.
  for (unsigned long long records : {0ull, 40ull}) {
    set_far_heap_budget(old_budget);
    set_far_heap_budget(old_budget - far_heap_free() + LINE_REC_RESERVE + records * sizeof(LineRec));
    unsigned long long before = far_heap_free();
    error_code = 0;
    loaded_first = loaded_last = nullptr;
    int rc = load_text_file(dir.dos("t.txt").c_str(), 8);
    unsigned long long after = far_heap_free();
    set_far_heap_budget(old_budget);
    EXPECT_EQ(rc, 1) << records;
    EXPECT_EQ(error_code, ERR_MEMORY) << records;
    EXPECT_EQ(after, before) << records;
    EXPECT_EQ(critical_error_flag, 0) << records;
    EXPECT_EQ(loaded_first, nullptr) << "the load result is left alone";
  }
}

// Reading /proc/self/mem from offset 0 fails with EIO, which DOS would
// raise as a critical error of the disk.
TEST(Loader, ReadFaultAfterTheHandlerStopsWithoutAReport) {
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  static std::vector<CriticalError> seen;
  struct Case {
    CriticalHandler handler;
    int result;
    int error;
  } cases[] = {
      // The handler told the user and made the read fail.
      {[](const CriticalError& e) {
         seen.push_back(e);
         critical_error_flag = 1;
         return static_cast<int>(CRITICAL_FAIL);
       },
       2, 0},
      // No handler: DOS fails the call silently, a read error to report.
      {nullptr, 1, ERR_READ},
  };
  for (const Case& c : cases) {
    seen.clear();
    set_critical_handler(c.handler);
    error_code = 0;
    unsigned long long before = far_heap_free();
    int rc = load_text_file("A:\\PROC\\SELF\\MEM", 8);
    set_critical_handler(nullptr);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(error_code, c.error);
    EXPECT_EQ(critical_error_flag, 0);
    EXPECT_EQ(far_heap_free(), before);
    if (c.handler) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].char_device, 0);
      EXPECT_EQ(seen[0].code, 12);
    }
  }
}

}  // namespace

#include "files/writer.h"

namespace {

// What the loader reads, the writer gives back byte for byte (CR LF files
// without stray CRs or Ctrl-Z, tabs on their stops).
TEST(LoaderRoundTrip, SavedFileEqualsTheLoadedOne) {
  const std::string cases[] = {
      "AB\r\nCD\r\n",
      "AB\r\nCD",
      "",
      "\r\n\r\n",
      "A\tB\r\n\t\tC\r\n",
      a80 + "\r\n" + a79 + "\x95\x5C\r\n",
      a80,
      "AB\x82",                // a lone lead byte at the very end
      a79 + "\x82",
      "\x82\xA0\xB1\x81\x40\r\n",
  };
  for (const auto& bytes : cases) {
    WorkingTempDir dir;
    dir.write("t.txt", bytes);
    ASSERT_EQ(load_text_file(dir.dos("t.txt").c_str(), 8), 0);
    ASSERT_EQ(save_text_file(loaded_first, loaded_count, dir.dos("t.txt").c_str(), 8, SHIFT_JIS_FORM), 0);
    EXPECT_EQ(dir.read("t.txt"), bytes) << render_chain(loaded_first);
    release_loaded_chain();
  }
}

}  // namespace
