/*
 * Checks how text and settings pass between the host and the program's Shift-JIS side: conversion
 * in both directions, the choice of the locale's encoding, standard output, environment values and
 * command-line options. Much of what is tested is state of the whole process, such as the chosen
 * encoding, the output sink, the drives and host_options. The fixtures therefore reset it around
 * each test, and tests without a fixture undo their own output settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "system/dos_path.h"
#include "system/environment.h"
#include "system/far_heap.h"
#include "system/host_fixture.h"
#include "system/host_options.h"
#include "system/jis_unicode.h"
#include "system/locale_text.h"
#include "system/std_output.h"

namespace {

// Drops the converter's return value, so that result is checked separately with direct calls.
std::string to_utf8(const std::string& sjis, char bad = '?') {
  std::string out;
  sjis_to_utf8(sjis.data(), sjis.size(), out, bad);
  return out;
}

TEST(LocaleText, ShiftJisToUtf8) {
  // The literal for 0x80 followed by 'a' is written in two pieces because a \x escape takes in
  // every hex digit after it, and 'a' is one.
  const struct {
    std::string sjis, utf8;
  } cases[] = {
      {"abc\\~", "abc\\~"},
      {"\x95\x5C", "表"},
      {"\xB1\xDF", "ｱﾟ"},
      {"\x81\x60", "～"},
      {"\x87\x40", "①"},
      {"a\x82", "a?"},         // a lone lead byte at the end
      {"\x80" "a", "?a"},      // no character
      {"\x85\x40z", "?z"},     // an unassigned code costs one replacement
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8(c.sjis), c.utf8) << c.utf8;
  std::string out;
  // With a replacement of 0, a lead byte cut off at the end makes the conversion report failure.
  EXPECT_FALSE(sjis_to_utf8("a\x82", 2, out, 0));
  EXPECT_TRUE(sjis_to_utf8("a", 1, out, 0));
}

// Several Unicode characters share one code, so a round trip need not return the same one: both
// wave forms become 0x81 0x60, which converts back to the full-width tilde.
TEST(LocaleText, Utf8ToShiftJisWithJisTwins) {
  const struct {
    const char* utf8;
    std::string sjis;
  } cases[] = {
      {"表示", "\x95\x5C\x8E\xA6"}, {"ｱ", "\xB1"},        {"〜", "\x81\x60"}, {"～", "\x81\x60"},
      {"‖", "\x81\x61"},          {"−", "\x81\x7C"},    {"¢", "\x81\x91"},  {"£", "\x81\x92"},
      {"¬", "\x81\xCA"},          {"—", "\x81\x5C"},    {"¦", "\xFA\x55"},  {"x/y", "x/y"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(utf8_to_sjis(c.utf8, std::strlen(c.utf8), out)) << c.utf8;
    EXPECT_EQ(out, c.sjis) << c.utf8;
  }
  std::string out;
  EXPECT_FALSE(utf8_to_sjis("\xF0\x9F\x98\x80", 4, out)) << "no CP932 form";
  out.clear();
  EXPECT_FALSE(utf8_to_sjis("\x95\x5C", 2, out)) << "not UTF-8";
  out.clear();
  // 0xC0 0xAF would decode to '/', but UTF-8 allows only the shortest form, the single byte 0x2F.
  EXPECT_FALSE(utf8_to_sjis("\xC0\xAF", 2, out)) << "overlong form";
  unsigned char b[2];
  EXPECT_EQ(unicode_to_cp932(U'表', b), 2);
  // The second byte of this character equals the ASCII backslash. That makes it a good probe
  // throughout these tests, since code that goes byte by byte would take it for a path separator.
  EXPECT_EQ(b[1], 0x5C);
  EXPECT_EQ(unicode_to_cp932(0x1F600, b), 0);
}

// Setting the encoding to -1 drops a fixed choice and lets the environment decide again. It is
// done on both sides of each test, so no choice leaks in or out.
class LocaleEnv : public ::testing::Test {
 protected:
  void SetUp() override { set_locale_encoding(-1); }
  void TearDown() override {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
    set_locale_encoding(-1);
  }
};

TEST_F(LocaleEnv, EncodingFromTheLocaleName) {
  const struct {
    const char* lc_all;
    const char* lang;
    LocaleEncoding enc;
  } cases[] = {
      {"", "ja_JP.UTF-8", LOCALE_UTF8}, {"", "ja_JP.SJIS", LOCALE_SJIS},   {"", "ja_JP.Shift_JIS", LOCALE_SJIS},
      {"", "ja_JP.eucJP", LOCALE_EUCJP}, {"", "ja_JP.EUC-JP", LOCALE_EUCJP}, {"", "C", LOCALE_UTF8},
      {"", "ja_JP", LOCALE_UTF8},       {"ja_JP.sjis", "ja_JP.UTF-8", LOCALE_SJIS},
  };
  // An empty LC_ALL counts as not set and LANG decides; in the last case LC_ALL has a value and
  // wins. Nothing is reset between the rounds, so the names must be looked up again on each call.
  for (const auto& c : cases) {
    setenv("LC_ALL", c.lc_all, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(locale_encoding(), c.enc) << c.lc_all << " " << c.lang;
  }
}

TEST_F(LocaleEnv, OutputInEachEncoding) {
  std::string out;
  set_locale_encoding(LOCALE_EUCJP);
  // In EUC-JP the character is row 41, cell 29, each plus 0xA0: 0xC9 0xBD. The length of 3 takes
  // in the 'a' after it.
  sjis_to_locale("\x95\x5C" "a", 3, out);
  EXPECT_EQ(out, "\xC9\xBD" "a");
  out.clear();
  EXPECT_TRUE(locale_to_sjis("\xC9\xBD", 2, out));
  EXPECT_EQ(out, "\x95\x5C");
  out.clear();
  set_locale_encoding(LOCALE_SJIS);
  // The lone lead byte at the end also stays, where UTF-8 output would replace it.
  sjis_to_locale("\x95\x5C\x82", 3, out);
  EXPECT_EQ(out, "\x95\x5C\x82") << "Shift-JIS passes unchanged";
  out.clear();
  set_locale_encoding(LOCALE_UTF8);
  sjis_to_locale("\x95\x5C", 2, out);
  EXPECT_EQ(out, "表");
}

std::string sunk;
void sink(const char* s, size_t n) { sunk.append(s, n); }

// Standard output redirected into a file while `f` runs.
template <typename F>
std::string stdout_of(F f) {
  WorkingTempDir dir;
  // Text that stdio still holds goes to the real output first; otherwise it could end up in the
  // file.
  fflush(stdout);
  int saved = dup(1);
  int fd = open(dir.host("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, 1);
  close(fd);
  f();
  // Nothing is flushed between the end of `f` and this line, so `f` must flush whatever it wants
  // to see in the file.
  dup2(saved, 1);
  close(saved);
  return dir.read("out");
}

TEST(StdOutput, ConvertedToTheLocaleAndKeptWhole) {
  set_locale_encoding(LOCALE_UTF8);
  std::string out = stdout_of([] {
    dos_write_stdout("a\x95", 2);  // a character split over two writes
    dos_write_stdout("\x5C\n", 2);
    dos_printf("%d %s\n", 12, "\x95\x5C");
    dos_write_stdout("\x82", 1);
    // The 0x95 of the first write waited for its second byte, but no byte follows this 0x82, so
    // the flush gives it up as '?'.
    dos_flush_stdout();
  });
  set_locale_encoding(-1);
  EXPECT_EQ(out, "a表\n12 表\n?");
}

TEST(StdOutput, SinkTakesTheBytesUnconverted) {
  sunk.clear();
  set_stdout_sink(sink);
  // The sink gets the Shift-JIS bytes and the escape sequence as they are, and nothing reaches
  // descriptor 1.
  std::string out = stdout_of([] { dos_puts("\x1B[>5h\x95\x5C"); });
  set_stdout_sink(nullptr);
  EXPECT_EQ(sunk, "\x1B[>5h\x95\x5C");
  EXPECT_EQ(out, "");
}

// COMSPEC comes first whenever it is set, even to nothing; only when it is unset does SHELL count,
// and after that /bin/sh. The DOS form changes the path and keeps the arguments behind it.
TEST(Environment, ComspecRules) {
  const char* old_shell = std::getenv("SHELL");
  // The value is copied because changing the variable may invalidate the pointer from getenv;
  // later the pointer is only tested for null.
  std::string saved = old_shell ? old_shell : "";
  setenv("COMSPEC", "/usr/bin/zsh -f", 1);
  EXPECT_STREQ(host_comspec(), "/usr/bin/zsh -f");
  EXPECT_STREQ(dos_getenv("COMSPEC"), "A:\\usr\\bin\\zsh -f");
  setenv("COMSPEC", "", 1);
  EXPECT_STREQ(host_comspec(), "") << "an empty value runs nothing";
  unsetenv("COMSPEC");
  setenv("SHELL", "/bin/bash", 1);
  EXPECT_STREQ(host_comspec(), "/bin/bash");
  unsetenv("SHELL");
  EXPECT_STREQ(host_comspec(), "/bin/sh");
  EXPECT_STREQ(dos_getenv("COMSPEC"), "A:\\bin\\sh");
  if (old_shell) setenv("SHELL", saved.c_str(), 1);
}

// A host path gets a drive, backslashes and Shift-JIS bytes; a value already in DOS form passes
// unchanged, and an unset name gives null.
TEST(Environment, ValuesInDosForm) {
  setenv("SEKIRA", "/opt/\xE8\xA1\xA8", 1);
  EXPECT_STREQ(dos_getenv("SEKIRA"), "A:\\opt\\\x95\x5C");
  setenv("SEKIRA", "b:\\cfg", 1);
  EXPECT_STREQ(dos_getenv("SEKIRA"), "b:\\cfg");
  unsetenv("SEKIRA");
  EXPECT_EQ(dos_getenv("SEKIRA"), nullptr);
}

class HostOptionsTest : public ::testing::Test {
 protected:
  std::vector<std::string> words;
  void TearDown() override {
    host_options = HostOptions();
    dos_reset_drives();
    set_far_heap_budget(DEFAULT_FAR_HEAP);
  }
  // The program name goes in before the pointers are collected, since inserting can move the
  // strings. A result of -1 means the program may go on; any other value is its exit code.
  int take(std::vector<std::string> args) {
    args.insert(args.begin(), "sekira");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return take_host_options(static_cast<int>(argv.size()), argv.data(), words);
  }
};

TEST_F(HostOptionsTest, OptionsAreTakenOutAndWordsConverted) {
  WorkingTempDir dir;
  // Covers each fate of a word: host options are taken out, the program's own options stay, and
  // names turn into DOS form. The temporary directory is drive C:, so a file in it becomes
  // C:\a.txt, while /etc/x falls to A:. After "--" a word is kept even if it looks like an option.
  ASSERT_EQ(take({"-s", "--keys=k.txt", "--screen=s.txt", "--vram=v.bin", "--heap=64k", "--printer=|cat",
                  "--drive=c:" + dir.path, "-t4", "dir/\xE8\xA1\xA8.txt", dir.host("a.txt"), "/etc/x", "--",
                  "--not-an-option"}),
            -1);
  EXPECT_EQ(host_options.keys_file, "k.txt");
  EXPECT_TRUE(headless_mode());
  EXPECT_EQ(host_options.screen_file, "s.txt");
  EXPECT_EQ(host_options.vram_file, "v.bin");
  EXPECT_EQ(host_options.printer, "|cat");
  EXPECT_TRUE(host_options.printer_given);
  EXPECT_EQ(far_heap_budget(), 64u * 1024);
  EXPECT_EQ(dos_drive_count(), 3);
  const std::vector<std::string> expected = {"-s", "-t4", "dir\\\x95\x5C.txt", "C:\\a.txt", "A:\\etc\\x",
                                             "--not-an-option"};
  EXPECT_EQ(words, expected);
}

TEST_F(HostOptionsTest, RelativeNameOutsideEveryDriveIsRefused) {
  WorkingTempDir dir;  // the working directory
  dir.mkdir("elsewhere");
  // A: no longer holds the working directory: a relative name has no DOS form.
  EXPECT_EQ(take({"--drive=A:" + dir.host("elsewhere"), "-s", "a.txt"}), 1);
  dos_reset_drives();
  host_options = HostOptions();
  // Options and absolute names on a drive still pass.
  EXPECT_EQ(take({"--drive=A:" + dir.host("elsewhere"), "-s", "-t4", dir.host("elsewhere/b.txt")}), -1);
  // The absolute name lies under the directory given to A:, so only b.txt remains of it. The list
  // holds nothing from the refused call before.
  const std::vector<std::string> expected = {"-s", "-t4", "A:\\b.txt"};
  EXPECT_EQ(words, expected);
}

// Zero is a real amount and leaves nothing to allocate, unlike an option with no number, which is
// refused.
TEST_F(HostOptionsTest, HeapOfNoBytesIsABudgetToo) {
  ASSERT_EQ(take({"--heap=0"}), -1);
  EXPECT_EQ(far_heap_budget(), 0u);
  EXPECT_EQ(far_heap_free(), 0u);
}

TEST_F(HostOptionsTest, RowsFromTwentyFiveToAHundred) {
  struct Case {
    const char* word;
    int rc, rows;
  };
  // Both limits are included. A refused word leaves the default of 25 rows, and the k suffix that
  // the heap option takes is not accepted here.
  for (Case c : {Case{"--rows=25", -1, 25}, Case{"--rows=60", -1, 60}, Case{"--rows=100", -1, 100},
                 Case{"--rows=24", 1, 25}, Case{"--rows=101", 1, 25}, Case{"--rows=0", 1, 25},
                 Case{"--rows=40k", 1, 25}, Case{"--rows=-40", 1, 25}, Case{"--rows=", 1, 25},
                 Case{"--rows", 1, 25}}) {
    SCOPED_TRACE(c.word);
    host_options = HostOptions();
    EXPECT_EQ(take({c.word}), c.rc);
    EXPECT_EQ(host_options.rows, c.rows);
  }
}

TEST_F(HostOptionsTest, MalformedOptionsEndWithCodeOne) {
  // Unknown names, missing or empty values, bad numbers, a drive that is not a letter, a directory
  // that does not exist and a value where none belongs must all be refused alike.
  for (const char* bad : {"--bogus", "--keys", "--keys=", "--heap=", "--heap=12q", "--heap=x", "--drive=1:/tmp",
                          "--drive=B", "--drive=B:/no/such/dir", "--help=x"}) {
    host_options = HostOptions();
    EXPECT_EQ(take({bad}), 1) << bad;
  }
}

}  // namespace
