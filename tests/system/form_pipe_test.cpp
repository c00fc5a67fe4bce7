// Large files are converted in a second thread: what a stream reads and
// writes through it must be exactly what it reads and writes converting in
// the caller's thread, over many parts, with characters cut at the parts'
// ends, faults anywhere, and writes that fail or are retried.
#include "system/form_pipe.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "system/critical.h"
#include "system/file_stamp.h"
#include "system/host_fault.h"
#include "system/host_fixture.h"
#include "system/jis_unicode.h"
#include "system/shift_jis.h"
#include "system/text_stream.h"

namespace {

// The threshold set while it lives: 0 sends every file through the
// thread, -1 none.
struct ThreadFrom {
  long long kept;
  explicit ThreadFrom(bool threaded) : kept(pipe_threshold()) { pipe_set_threshold(threaded ? 0 : -1); }
  ~ThreadFrom() { pipe_set_threshold(kept); }
};

std::string u8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

uint64_t hash_of(const std::string& bytes) {
  ContentHash h;
  content_hash_start(&h);
  content_hash_add(&h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return content_hash_value(&h);
}

struct Read {
  std::string text;
  FileForm form;
  int fault;
  bool guess_failed;
  long fault_line;
  int error;
  FileStamp stamp;  // as the stream saw the file
};

void expect_same(const Read& a, const Read& b) {
  EXPECT_EQ(a.text.size(), b.text.size());
  EXPECT_TRUE(a.text == b.text);
  EXPECT_EQ(std::memcmp(&a.form, &b.form, sizeof a.form), 0);
  EXPECT_EQ(a.fault, b.fault);
  EXPECT_EQ(a.guess_failed, b.guess_failed);
  EXPECT_EQ(a.fault_line, b.fault_line);
  EXPECT_EQ(a.error, b.error);
}

// Reads the file as the loader does, in runs of random length and byte by
// byte between them.
Read read_file(const std::string& dos_path, int encoding, bool threaded, unsigned seed) {
  ThreadFrom from(threaded);
  std::mt19937 rng(seed);
  Read r{};
  TextStream* s = stream_open_read(dos_path.c_str());
  EXPECT_NE(s, nullptr);
  if (!s) return r;
  stream_read_as(s, encoding);
  for (;;) {
    const unsigned char* bytes;
    const std::size_t n = stream_plain_run(s, &bytes);
    if (n > 0) {
      const std::size_t k = 1 + rng() % n;
      r.text.append(reinterpret_cast<const char*>(bytes), k);
      stream_take(s, k);
      continue;
    }
    const int c = stream_getc(s);
    if (c < 0) break;
    r.text += static_cast<char>(c);
  }
  r.form = stream_form_read(s);
  r.fault = stream_form_fault(s);
  r.guess_failed = stream_guess_failed(s);
  r.fault_line = r.fault != FORM_OK ? stream_fault_line(s) : 0;
  r.error = stream_error(s);
  stream_read_stamp(s, &r.stamp);
  stream_close(s);
  return r;
}

// A random UTF-8 text of about `size` bytes whose every character has a
// Shift-JIS form, with LF or CR LF line ends.
std::string random_utf8(std::mt19937& rng, std::size_t size, bool crlf) {
  // ASCII, kana, kanji, half-width kana, one member of a shared code.
  const char32_t chars[] = {'a', 'Z', ' ', 0x3042, 0x30AB, 0x6F22, 0x5B57, 0x4E00, 0xFF71, 0xFF9F, 0x301C};
  std::string s;
  while (s.size() < size) {
    const unsigned pick = rng() % 16;
    if (pick < 11)
      s += u8(chars[pick]);
    else if (pick < 15)
      // Runs of one kind, as prose has them.
      for (int i = 0, n = static_cast<int>(rng() % 40); i < n; ++i) {
        const char32_t u = 0x4E00 + rng() % 0x200;
        if (form_sjis_of(u)) s += u8(u);
      }
    else
      s += crlf ? "\r\n" : "\n";
  }
  return s;
}

TEST(FormPipe, Utf8FilesReadThroughTheThreadAsInTheCallersThread) {
  WorkingTempDir dir;
  std::mt19937 rng(26);
  // Characters that cannot be kept, or bytes that are no UTF-8.
  const std::string faults[] = {"\xFF", "\xE3\x81", u8(0x1F600), u8(0xFF5E), "\x82\xA0"};
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    // Big enough that the parts go round more than once.
    std::string file = random_utf8(rng, 5 * PIPE_PART + rng() % PIPE_PART, round % 3 == 0);
    if (round % 4 == 1) file = "\xEF\xBB\xBF" + file;
    if (round % 2 == 0) {
      // At or just around a part's end, or anywhere.
      std::size_t at = round % 6 == 0 ? PIPE_PART * (1 + rng() % 4) - 2 + rng() % 4 : rng() % file.size();
      while (at < file.size() && (static_cast<unsigned char>(file[at]) & 0xC0) == 0x80) ++at;
      file.insert(at, faults[rng() % std::size(faults)]);
    }
    dir.write("f.txt", file);
    for (int encoding : {ENC_AUTO, ENC_UTF8}) {
      SCOPED_TRACE(encoding);
      const Read direct = read_file(dir.dos("f.txt"), encoding, false, static_cast<unsigned>(round));
      const Read threaded = read_file(dir.dos("f.txt"), encoding, true, static_cast<unsigned>(round) + 7);
      expect_same(direct, threaded);
      // A file just written is read with the hash of its bytes, which a
      // later check of the file goes by (a file a little older, without).
      if (threaded.stamp.hash_known) {
        EXPECT_EQ(threaded.stamp.hash, hash_of(file));
        EXPECT_EQ(threaded.stamp.hash_length, file.size());
      }
      if (round % 2 == 1) {
        EXPECT_EQ(direct.fault, FORM_OK);
      } else {
        EXPECT_TRUE(direct.fault != FORM_OK || direct.guess_failed);
      }
    }
  }
}

TEST(FormPipe, EucJpFilesReadThroughTheThreadAsInTheCallersThread) {
  WorkingTempDir dir;
  std::mt19937 rng(27);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::string file;
    while (file.size() < 4 * PIPE_PART + 1000) {
      const unsigned pick = rng() % 8;
      if (pick < 5) {
        // A kanji of the first level: always kept.
        file += static_cast<char>(0xB0 + rng() % 0x20);
        file += static_cast<char>(0xA1 + rng() % 0x5E);
      } else if (pick == 5) {
        file += "\x8E";
        file += static_cast<char>(0xB1 + rng() % 0x2F);
      } else if (pick == 6) {
        file += "x";
      } else {
        file += "\n";
      }
    }
    // A lead byte without its second byte.
    if (round % 2 == 0) file.insert(PIPE_PART * (1 + rng() % 3) + rng() % 3, "\xB0" "a");
    dir.write("f.txt", file);
    const Read direct = read_file(dir.dos("f.txt"), ENC_EUC_JP, false, static_cast<unsigned>(round));
    const Read threaded = read_file(dir.dos("f.txt"), ENC_EUC_JP, true, static_cast<unsigned>(round) + 3);
    expect_same(direct, threaded);
    EXPECT_EQ(direct.fault != FORM_OK, round % 2 == 0);
  }
}

int answer = CRITICAL_RETRY;
int questions = 0;
int retries_left = 0;  // RETRY answers before FAIL
int answer_question(const CriticalError&) {
  ++questions;
  if (answer == CRITICAL_RETRY && retries_left-- > 0) return CRITICAL_RETRY;
  return answer == CRITICAL_RETRY && retries_left < 0 ? CRITICAL_FAIL : answer;
}

TEST(FormPipe, AFailedReadOfTheThreadIsReadAgainByTheStreamAndAskedAboutWhenItStays) {
  WorkingTempDir dir;
  std::mt19937 rng(30);
  const std::string file = random_utf8(rng, 6 * PIPE_PART, false);
  dir.write("f.txt", file);
  set_critical_handler(answer_question);
  const struct {
    const char* what;
    int count;    // reads that fail
    int retries;  // "retry" answers before "fail"
    bool whole;   // the file is read to its end
  } cases[] = {
      {"one failed read, retried", 1, 1, true},
      {"two failed reads, retried", 2, 2, true},
      {"a read that keeps failing, given up", -1, 0, false},
      {"a read that keeps failing, retried twice, then given up", -1, 2, false},
  };
  for (const auto& c : cases) {
    for (int skip : {0, 1, 3, 6}) {
      SCOPED_TRACE(testing::Message() << c.what << ", reads before the fault " << skip);
      Read r[2];
      int asked[2];
      for (bool threaded : {false, true}) {
        answer = CRITICAL_RETRY;
        retries_left = c.retries;
        questions = 0;
        host_fault_fail(HOST_READ, skip, EIO, c.count);
        r[threaded] = read_file(dir.dos("f.txt"), ENC_AUTO, threaded, 9);
        host_fault_clear();
        asked[threaded] = questions;
      }
      if (c.whole) {
        expect_same(r[0], r[1]);
        EXPECT_EQ(r[1].error, 0);
        // Whether the hash is taken depends on how recent the file still
        // is; when it is, it is the file's.
        if (r[1].stamp.hash_known) {
          EXPECT_EQ(r[1].stamp.hash, hash_of(file));
        }
      } else {
        // The thread reads parts of its own size: the text is that of
        // the whole parts read before the failed one, but a character
        // cut at their end.
        std::string before = file.substr(0, static_cast<std::size_t>(skip) * PIPE_PART);
        std::size_t lead = before.size();
        while (lead > 0 && (static_cast<unsigned char>(before[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
          const unsigned char b = static_cast<unsigned char>(before[lead - 1]);
          const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
          if (before.size() - (lead - 1) < length) before.resize(lead - 1);
        }
        dir.write("before.txt", before);
        const Read want = read_file(dir.dos("before.txt"), ENC_AUTO, false, 9);
        EXPECT_EQ(r[1].text.size(), want.text.size());
        EXPECT_TRUE(r[1].text == want.text);
        EXPECT_NE(r[1].error, 0);
        EXPECT_FALSE(r[1].stamp.hash_known);
      }
      // The thread's own failed read is tried once more before the
      // question; the question comes only for a fault that stays.
      EXPECT_LE(asked[1], asked[0]);
      EXPECT_EQ(asked[1] > 0, c.count != 1);
    }
  }
  set_critical_handler(nullptr);
}

struct Written {
  int rc;        // 0 saved, -1 failed on the way
  int fault;
  long fault_line;
  std::string bytes;  // the file afterwards
  bool stamp_right;   // saved: the stamp's hash is the file's, and the file is taken as unchanged
};

// Saves the Shift-JIS text (LF line ends) as g.txt in form f, in random
// parts as the writer hands them on.
Written write_text(const WorkingTempDir& dir, const std::string& text, const FileForm& f, bool threaded, unsigned seed) {
  ThreadFrom from(threaded);
  std::mt19937 rng(seed);
  Written w{-1, FORM_OK, 0, "", false};
  TextStream* s = stream_open_save(dir.dos("g.txt").c_str(), BACKUP_NONE);
  EXPECT_NE(s, nullptr);
  if (!s) return w;
  stream_write_as(s, f);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  bool failed = false;
  while (at < text.size() && !failed) {
    const std::size_t want = std::min<std::size_t>(text.size() - at, 1 + rng() % (rng() % 2 ? 70000 : 5));
    const long k = stream_write_part(s, bytes + at, want);
    if (k < 0) failed = true;
    else at += static_cast<std::size_t>(k);
  }
  if (!failed && stream_end_text(s) != 0) failed = true;
  w.fault = stream_form_fault(s);
  w.fault_line = stream_fault_line(s);
  FileStamp stamp;
  if (failed)
    stream_close(s);
  else
    w.rc = stream_commit_save(s, &stamp);
  w.bytes = dir.read("g.txt");
  if (w.rc == 0)
    w.stamp_right = stamp.hash_known && stamp.hash == hash_of(w.bytes) && stamp.hash_length == w.bytes.size() &&
                    file_changed_since(dir.dos("g.txt").c_str(), &stamp) == 0;
  return w;
}

void expect_same(const Written& a, const Written& b) {
  EXPECT_EQ(a.rc, b.rc);
  EXPECT_EQ(a.stamp_right, a.rc == 0);
  EXPECT_EQ(b.stamp_right, b.rc == 0);
  EXPECT_EQ(a.fault, b.fault);
  EXPECT_EQ(a.fault_line, b.fault_line);
  EXPECT_EQ(a.bytes.size(), b.bytes.size());
  EXPECT_TRUE(a.bytes == b.bytes);
}

// The directory's entries other than the file saved: what a save left.
std::vector<std::string> left_over(const WorkingTempDir& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.path.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    const std::string n = e->d_name;
    if (n != "." && n != ".." && n != "g.txt" && n != "f.txt" && n[0] != '.') names.push_back(n);
  }
  if (d) closedir(d);
  return names;
}

TEST(FormPipe, TextsWrittenThroughTheThreadAreTheSameBytes) {
  WorkingTempDir dir;
  std::mt19937 rng(28);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    const bool crlf = round % 2 == 1;
    std::string file = random_utf8(rng, 3 * PIPE_PART + rng() % PIPE_PART, crlf);
    if (round % 4 == 2) file = "\xEF\xBB\xBF" + file;
    dir.write("f.txt", file);
    const Read text = read_file(dir.dos("f.txt"), ENC_AUTO, false, 1);
    ASSERT_EQ(text.fault, FORM_OK);
    FileForm form = text.form;
    std::string sjis = text.text;
    if (round % 4 == 3) {
      // A code without a Unicode character, at a part's end or anywhere.
      ASSERT_EQ(cp932_char(0x85, 0x40), 0u);
      const std::size_t at = round % 8 == 3 ? PIPE_PART - 1 : rng() % sjis.size();
      std::size_t cut = 0;
      for (std::size_t i = 0; i < at;) {
        cut = i;
        i += is_sjis_lead(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
      }
      sjis.insert(cut, "\x85\x40");
    }
    // EUC-JP has a form for every code: only UTF-8 refuses one.
    if (round % 3 == 0 && round % 4 != 3) {
      form = new_file_form(ENC_EUC_JP);
      form.lf_only = static_cast<int8_t>(!crlf);
    }
    dir.write("g.txt", "old\n");
    const Written direct = write_text(dir, sjis, form, false, static_cast<unsigned>(round));
    dir.write("g.txt", "old\n");
    const Written threaded = write_text(dir, sjis, form, true, static_cast<unsigned>(round) + 5);
    expect_same(direct, threaded);
    if (round % 4 == 3) {
      EXPECT_EQ(threaded.rc, -1);
      EXPECT_EQ(threaded.fault, FORM_NO_SJIS);
      EXPECT_TRUE(threaded.bytes == "old\n");
    } else {
      EXPECT_EQ(threaded.rc, 0);
      if (form.encoding == ENC_UTF8) {
        EXPECT_TRUE(threaded.bytes == file);
      }
    }
    EXPECT_TRUE(left_over(dir).empty());
  }
}

TEST(FormPipe, AFailedWriteOfTheThreadsBytesIsRetriedOrEndsTheSave) {
  WorkingTempDir dir;
  std::mt19937 rng(29);
  // Six parts or so of Shift-JIS: six writes through the thread.
  const std::string file = random_utf8(rng, 8 * PIPE_PART, false);
  dir.write("f.txt", file);
  const Read text = read_file(dir.dos("f.txt"), ENC_AUTO, false, 1);
  ASSERT_EQ(text.fault, FORM_OK);
  set_critical_handler(answer_question);
  for (int answered : {CRITICAL_RETRY, CRITICAL_FAIL}) {
    for (int skip : {0, 1, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "answer " << answered << ", writes before the fault " << skip);
      answer = answered;
      retries_left = 1 << 20;
      Written w[2];
      for (bool threaded : {false, true}) {
        dir.write("g.txt", "old\n");
        questions = 0;
        host_fault_fail(HOST_WRITE, skip, EIO, 1);
        w[threaded] = write_text(dir, text.text, text.form, threaded, 3);
        host_fault_clear();
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(left_over(dir).empty());
      }
      if (answered == CRITICAL_RETRY) {
        EXPECT_EQ(w[1].rc, 0);
        EXPECT_TRUE(w[1].bytes == file);
      } else {
        EXPECT_EQ(w[1].rc, -1);
        EXPECT_TRUE(w[1].bytes == "old\n");
      }
      expect_same(w[0], w[1]);
    }
  }
  set_critical_handler(nullptr);
}

}  // namespace
