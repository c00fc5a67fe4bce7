#include "system/text_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

#include "system/critical.h"
#include "system/dos_files.h"
#include "system/host_fault.h"
#include "system/host_fixture.h"

namespace {

std::string read_all(TextStream* s) {
  std::string out;
  for (int c; (c = stream_getc(s)) >= 0;) out += static_cast<char>(c);
  return out;
}

TEST(TextStream, ReadingTurnsLineEndsAndEndsAtTheEndMark) {
  WorkingTempDir dir;
  const std::string big(70000, 'y');  // longer than a buffer
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\nb\n"},                  // no LF at all: each CR ends a line
      {"a\rb\r\n", "ab\n"},                  // with an LF a stray CR vanishes
      {"a\r\r\nb", "a\nb"},
      {"\r\r\r", "\n\n\n"},
      {"ab\x1A" "cd", "ab\x1A" "cd"},         // data after it: an ordinary byte
      {"ab\x1A\x1A" "c\x1A", "ab\x1A\x1A" "c"},
      {"ab\x1A\r\n", "ab\x1A\n"},
      {"\x1A", ""},
      {"\x1A\x1A\x1A", "\x1A\x1A"},  // the last is the end mark
      {"", ""},
      {std::string(70000, '\r') + "x\n" + big, "x\n" + big},
      {std::string(70000, '\r') + "x" + big, std::string(70000, '\n') + "x" + big},
      // The only LF lies beyond the first buffer, or before the first CR.
      {"a\rb" + big + "\n", "ab" + big + "\n"},
      {"\n" + big + "\rz", "\n" + big + "z"},
      // Ctrl-Z runs that reach past a buffer's end.
      {std::string(65536, 'z') + "\x1A" "tail", std::string(65536, 'z') + "\x1A" "tail"},
      {std::string(65530, 'z') + std::string(10, '\x1A') + "tail",
       std::string(65530, 'z') + std::string(10, '\x1A') + "tail"},
      {std::string(65530, 'z') + std::string(10, '\x1A'), std::string(65530, 'z') + std::string(9, '\x1A')},
      {std::string(65535, 'z') + "\x1A", std::string(65535, 'z')},
      {std::string(65535, 'z') + "\x1A\x1A", std::string(65535, 'z') + "\x1A"},
      {std::string(200000, '\x1A') + "x", std::string(200000, '\x1A') + "x"},
      {"x" + std::string(200000, '\x1A'), "x" + std::string(199999, '\x1A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    dir.write("t", c.bytes);
    TextStream* s = stream_open_read(dir.dos("t").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_all(s), c.text);
    EXPECT_EQ(stream_getc(s), -1) << "the end stays the end";
    EXPECT_EQ(stream_error(s), 0);
    EXPECT_EQ(stream_close(s), 0);
  }
}

// What reading gives, as plainly as it can be said: a Ctrl-Z that ends the
// file goes; a CR is a line end in a file without LF, else nothing.
std::string model_read(const std::string& bytes) {
  std::size_t end = bytes.size();
  if (end > 0 && bytes[end - 1] == '\x1A') --end;
  const bool has_lf = bytes.find('\n') != std::string::npos;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] != '\r') out += bytes[i];
    else if (!has_lf) out += '\n';
  }
  return out;
}

// A random file of long and short runs of CR, LF, Ctrl-Z and text, so that
// every kind of byte falls on the buffer boundaries; now and then one
// without LF.
std::string random_file(std::mt19937& rng) {
  const char kinds[] = {'a', '\r', '\n', '\x1A', '\x82'};
  std::string bytes;
  const std::size_t size = rng() % 3 == 0 ? rng() % 200 : rng() % 200000;
  const bool lf_free = rng() % 3 == 0;
  while (bytes.size() < size) {
    char k = kinds[rng() % 5];
    if (lf_free && k == '\n') k = 'b';
    std::size_t run = rng() % 4 == 0 ? rng() % 70000 : rng() % 4 + 1;
    bytes.append(run, k);
  }
  return bytes;
}

// What was read from a file of `bytes`, against the plain model.
void expect_read_as_the_model_says(const std::string& got, const std::string& bytes) {
  const std::string expected = model_read(bytes);
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_TRUE(got == expected) << "first difference at "
                               << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
}

// Random files read with bytes given back now and then as the loader does.
TEST(TextStream, ReadingAgreesWithAPlainModel) {
  WorkingTempDir dir;
  std::mt19937 rng(8);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = random_file(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) + " bytes");
    dir.write("t", bytes);
    TextStream* s = stream_open_read(dir.dos("t").c_str());
    ASSERT_NE(s, nullptr);
    std::string got;
    for (int c; (c = stream_getc(s)) >= 0;) {
      if (rng() % 50 == 0) {
        stream_ungetc(s, c);
        c = stream_getc(s);
      }
      got += static_cast<char>(c);
    }
    EXPECT_EQ(stream_error(s), 0);
    stream_close(s);
    expect_read_as_the_model_says(got, bytes);
  }
}

// The same files read as the loader reads them: random parts of the plain
// runs taken at once, the rest byte by byte, now and then a byte given back.
TEST(TextStream, PlainRunsGiveWhatReadingByteByByteGives) {
  WorkingTempDir dir;
  std::mt19937 rng(9);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = random_file(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) + " bytes");
    dir.write("t", bytes);
    TextStream* s = stream_open_read(dir.dos("t").c_str());
    ASSERT_NE(s, nullptr);
    std::string got;
    for (;;) {
      const unsigned char* run;
      std::size_t n = stream_plain_run(s, &run);
      if (n > 0 && rng() % 4 != 0) {
        std::size_t take = rng() % 2 ? n : rng() % (n + 1);
        for (std::size_t i = 0; i < take; ++i) {
          ASSERT_NE(run[i], '\r');
          got += static_cast<char>(run[i]);
        }
        stream_take(s, take);
        continue;
      }
      int c = stream_getc(s);
      if (c < 0) break;
      if (rng() % 50 == 0) {
        stream_ungetc(s, c);
        ASSERT_EQ(stream_plain_run(s, &run), 0u) << "a byte given back comes before the run";
        c = stream_getc(s);
      }
      got += static_cast<char>(c);
    }
    EXPECT_EQ(stream_error(s), 0);
    stream_close(s);
    expect_read_as_the_model_says(got, bytes);
  }
}

TEST(TextStream, OnlyRegularFilesAreRead) {
  WorkingTempDir dir;
  dir.mkdir("d");
  dir.write("f", "x");
  ASSERT_EQ(mkfifo(dir.host("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("f", dir.host("link").c_str()), 0);
  // A named pipe without a writer would hold the open forever.
  for (const char* name : {"d", "pipe", "f\\", "f\\."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stream_open_read((dir.dos("") + "\\" + name).c_str()), nullptr);
  }
  EXPECT_EQ(stream_open_read("A:\\DEV\\NULL"), nullptr);
  TextStream* s = stream_open_read(dir.dos("link").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_getc(s), 'x');
  stream_close(s);
}

TEST(TextStream, UngetGivesTheByteBack) {
  WorkingTempDir dir;
  dir.write("t", "ab");
  TextStream* s = stream_open_read(dir.dos("t").c_str());
  ASSERT_NE(s, nullptr);
  int c = stream_getc(s);
  stream_ungetc(s, c);
  EXPECT_EQ(read_all(s), "ab");
  stream_close(s);
}

TEST(TextStream, OpeningFails) {
  WorkingTempDir dir;
  dir.mkdir("d");
  EXPECT_EQ(stream_open_read(dir.dos("none").c_str()), nullptr);
  EXPECT_EQ(stream_open_read(dir.dos("d").c_str()), nullptr) << "a directory is not a file";
  EXPECT_EQ(stream_open_write(dir.dos("d").c_str()), nullptr);
  EXPECT_EQ(stream_open_write(dir.dos("none/x").c_str()), nullptr);
}

TEST(TextStream, WritingTurnsLfIntoCrLf) {
  WorkingTempDir dir;
  dir.write("t", "old contents, longer");
  TextStream* s = stream_open_write(dir.dos("t").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_putc(s, 'a'), 'a');
  EXPECT_EQ(stream_putc(s, '\n'), '\n');
  EXPECT_EQ(stream_write(s, "\r\x1A\x95\x5C\n", 5), 0);
  std::string big(100000, 'q');
  EXPECT_EQ(stream_write(s, big.data(), big.size()), 0);
  EXPECT_EQ(stream_close(s), 0);
  EXPECT_EQ(dir.read("t"), "a\r\n\r\x1A\x95\x5C\r\n" + big);
}

TEST(TextStream, ExclusiveCreation) {
  WorkingTempDir dir;
  TextStream* s = stream_open_new(dir.dos("h").c_str());
  ASSERT_NE(s, nullptr);
  stream_putc(s, 'x');
  EXPECT_EQ(stream_close(s), 0);
  EXPECT_EQ(stream_open_new(dir.dos("h").c_str()), nullptr);
  EXPECT_EQ(dir.read("h"), "x");
}

TEST(TextStream, FailedFlushIsAFailure) {
  // /dev/full refuses every write with ENOSPC: an ordinary write error.
  TextStream* s = stream_open_write("A:\\DEV\\FULL");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_putc(s, 'x'), 'x') << "still in the buffer";
  EXPECT_EQ(stream_close(s), -1);

  s = stream_open_write("A:\\dev\\full");
  ASSERT_NE(s, nullptr);
  std::string big(200000, 'x');
  EXPECT_EQ(stream_write(s, big.data(), big.size()), -1);
  EXPECT_NE(stream_error(s), 0);
  EXPECT_EQ(stream_putc(s, 'y'), -1);
  stream_close(s);
}

std::vector<CriticalError> raised;
int answer = CRITICAL_FAIL;
int record(const CriticalError& e) {
  raised.push_back(e);
  int a = answer;
  answer = CRITICAL_FAIL;  // retry once at most
  return a;
}

TEST(HostFault, CodesAndAnswers) {
  EXPECT_EQ(host_fault_code(EROFS), 0);
  EXPECT_EQ(host_fault_code(ENOMEDIUM), 2);
  EXPECT_EQ(host_fault_code(EIO), 12);
  EXPECT_EQ(host_fault_code(ENOSPC), -1);
  EXPECT_EQ(host_fault_code(ENOENT), -1);

  set_critical_handler(record);
  raised.clear();
  answer = CRITICAL_RETRY;
  EXPECT_TRUE(host_fault_retry(EIO, 3));
  EXPECT_FALSE(host_fault_retry(EROFS, 0));
  EXPECT_FALSE(host_fault_retry(ENOSPC, 0)) << "no critical error";
  set_critical_handler(nullptr);
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0].code, 12);
  EXPECT_EQ(raised[0].drive, 3);
  EXPECT_EQ(raised[0].char_device, 0);
  EXPECT_EQ(raised[1].code, 0);
  EXPECT_FALSE(host_fault_retry(EIO, 0)) << "without a handler DOS fails the call";
}

}  // namespace

#include <sys/mount.h>

namespace {

// A read-only file system holding the file "f", where the host allows
// mounting one (root in a private enough environment); skipped elsewhere.
struct ReadOnlyDisk {
  WorkingTempDir dir;
  bool mounted = false;
  ReadOnlyDisk() {
    dir.mkdir("ro");
    if (mount("tmpfs", dir.host("ro").c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted = true;
    dir.write("ro/f", "x");
    if (mount(nullptr, dir.host("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      umount(dir.host("ro").c_str());
      mounted = false;
    }
  }
  ~ReadOnlyDisk() {
    if (mounted) umount(dir.host("ro").c_str());
  }
};

TEST(HostFault, WriteProtectedDiskRaisesBeforeTheCallFails) {
  ReadOnlyDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a read-only file system here";
  set_critical_handler(record);
  raised.clear();
  answer = CRITICAL_RETRY;
  EXPECT_EQ(stream_open_write(disk.dir.dos("ro/new").c_str()), nullptr);
  ASSERT_EQ(raised.size(), 2u) << "raised, retried once, raised again, failed";
  EXPECT_EQ(raised[0].code, 0);
  EXPECT_EQ(raised[1].code, 0);
  raised.clear();
  EXPECT_EQ(stream_open_new(disk.dir.dos("ro/new").c_str()), nullptr);
  EXPECT_EQ(raised.size(), 1u);
  raised.clear();
  EXPECT_NE(dos_delete(disk.dir.dos("ro/f").c_str()), 0);
  EXPECT_NE(dos_rename(disk.dir.dos("ro/f").c_str(), disk.dir.dos("ro/g").c_str()), 0);
  EXPECT_EQ(raised.size(), 2u);
  for (const auto& e : raised) EXPECT_EQ(e.code, 0);
  // Reading stays possible.
  TextStream* s = stream_open_read(disk.dir.dos("ro/f").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_getc(s), 'x');
  stream_close(s);
  set_critical_handler(nullptr);
  EXPECT_EQ(disk.dir.read("ro/f"), "x");
}

}  // namespace
