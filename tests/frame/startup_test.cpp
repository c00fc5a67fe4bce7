#include "frame/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "support/program_copy.h"
#include "support/program_state.h"
#include "support/text_build.h"
#include "system/host_fixture.h"
#include "system/std_output.h"

namespace {

std::string captured;
void capture(const char* s, size_t n) { captured.append(s, n); }

class CommandLine : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  int rc = -1;
  void SetUp() override {
    reset_program_state();
  }
  void TearDown() override { reset_program_state(); }
  void run(std::vector<const char*> words) {
    captured.clear();
    set_stdout_sink(capture);
    rc = read_command_line(static_cast<int>(words.size()), words.data());
    set_stdout_sink(nullptr);
  }
};

TEST_F(CommandLine, TabOptionsApplyToTheFilesAfterThem) {
  dir.write("a.txt", "\tx\n");
  dir.write("b.txt", "\tx\n");
  run({"-t4", "a.txt", "-t2", "b.txt"});
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(text_count, 2);
  EXPECT_EQ(slots[0].tab_width, 4);
  EXPECT_EQ(render_text(slots[0]), "~~~~x$|");
  EXPECT_EQ(slots[1].tab_width, 2);
  EXPECT_EQ(render_text(slots[1]), "~~x$|");
  EXPECT_EQ(settings.tabsize, 8) << "the setting itself is unchanged";
}

TEST_F(CommandLine, TabOptionAfterTheNameChangesNothing) {
  dir.write("a.txt", "x");
  settings.tabsize = 5;
  run({"a.txt", "-t4"});
  EXPECT_EQ(slots[0].tab_width, 5);
}

TEST_F(CommandLine, TabOptionValues) {
  struct Case {
    const char* word;
    int width;
  } cases[] = {
      {"-t12", 12}, {"-t7x", 7}, {"-t1", 1}, {"-t80", 80}, {"-t08", 8},
      // Widths that cannot be used keep the configured one (6 here).
      {"-t", 6}, {"-t0", 6}, {"-t81", 6}, {"-tx", 6}, {"-t99999999999", 6},
      // Only a lower-case letter right after the hyphen counts.
      {"-T4", 6}, {"--t4", 6},
  };
  dir.write("a.txt", "x");
  for (const auto& c : cases) {
    SetUp();
    settings.tabsize = 6;
    run({c.word, "a.txt"});
    ASSERT_EQ(rc, 0) << c.word;
    EXPECT_EQ(slots[0].tab_width, c.width) << c.word;
    TearDown();
  }
}

TEST_F(CommandLine, TitleSwitch) {
  const struct {
    const char* word;
    int title;
  } cases[] = {{"-s", 0}, {"-sx", 0}, {"-S", 1}, {"-x", 1}, {"-", 1}};
  for (const auto& c : cases) {
    reset_settings();
    run({c.word});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(settings.title, c.title) << c.word;
    EXPECT_EQ(text_count, 0) << c.word;
  }
}

TEST_F(CommandLine, OnlyTheFirstTwoNamesAreOpened) {
  dir.write("a.txt", "A\r\n");
  dir.write("b.txt", "B");
  dir.write("c.txt", "C");
  run({"a.txt", "b.txt", "c.txt"});
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(text_count, 2);
  EXPECT_EQ(render_text(slots[0]), "A$|") << "a final line break gives one more record";
  EXPECT_EQ(slots[0].line_count, 2);
  EXPECT_EQ(slots[0].last->prev, slots[0].first);
  EXPECT_EQ(render_text(slots[1]), "B") << "no final line break, no extra record";
  EXPECT_EQ(slots[1].line_count, 1);
  EXPECT_EQ(captured, "");
}

TEST_F(CommandLine, MissingFileIsAnEmptyTextWithItsName) {
  run({"new.txt"});
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(text_count, 1);
  const TextSlot& s = slots[0];
  EXPECT_EQ(render_text(s), "");
  EXPECT_EQ(s.line_count, 1);
  EXPECT_EQ(std::string(s.path), dir.dos("new.txt"));
  EXPECT_STREQ(s.base_name, "new.txt");
  EXPECT_EQ(captured, "");
  EXPECT_FALSE(dir.exists("new.txt")) << "the file comes only with the first save";
}

TEST_F(CommandLine, SlotStartValues) {
  dir.mkdir("sub");
  dir.write("sub/m.txt", "one\ntwo\n");
  settings.insmode = 0;
  settings.indmode = 0;
  settings.fremode = 1;
  run({"sub\\m.txt"});
  ASSERT_EQ(rc, 0);
  const TextSlot& s = slots[0];
  EXPECT_EQ(std::string(s.path), dir.dos("sub") + "\\m.txt");
  EXPECT_STREQ(s.base_name, "m.txt");
  EXPECT_EQ(s.line_count, 3);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_EQ(s.cursor_line, 1);
  EXPECT_EQ(s.left_column, 1);
  EXPECT_EQ(s.top_line, 1);
  EXPECT_EQ(s.top_record, s.first);
  EXPECT_EQ(s.current, s.first);
  EXPECT_EQ(s.region_start_line, 0);
  EXPECT_EQ(s.region_end_line, 0);
  EXPECT_EQ(s.insert_mode, 1);
  EXPECT_EQ(s.indent_mode, 1);
  EXPECT_EQ(s.free_mode, 0);
  EXPECT_EQ(s.modified, 0);
  EXPECT_EQ(s.tab_width, 8);
}

TEST_F(CommandLine, KanjiNameWithBackslashByte) {
  // 表.txt: the second byte of 表 is 0x5C.
  dir.write("\xE8\xA1\xA8.txt", "x");
  run({"\x95\x5C.txt"});
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(render_text(slots[0]), "x");
  EXPECT_STREQ(slots[0].base_name, "\x95\x5C.txt");
}

// Half-width katakana are single bytes: the backslash after one is a
// separator, not a second byte.
TEST_F(CommandLine, KanaDirectoryBeforeABackslash) {
  dir.mkdir("\xEF\xBD\xB1");  // ｱ
  dir.write("\xEF\xBD\xB1/m.txt", "x");
  run({"\xB1\\m.txt"});
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(render_text(slots[0]), "x");
  EXPECT_STREQ(slots[0].base_name, "m.txt");
}

TEST_F(CommandLine, NameTooLongForAPathIsRefused) {
  std::string name(PATH_CAPACITY, 'x');
  run({name.c_str()});
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(text_count, 0);
  EXPECT_NE(captured.find(name), std::string::npos);
}

// Names that do not name a regular file are refused like a file that
// cannot be loaded: opened as empty texts, their first save would write
// over the file before the slash, or into a pipe or device. A name with a
// wildcard names no one file: neither the first match nor a new text of
// that name, whose save would make a file named so.
TEST_F(CommandLine, NamesOfNoRegularFileAreRefused) {
  dir.write("a.txt", "x");
  dir.mkdir("dir");
  ASSERT_EQ(mkfifo(dir.host("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("missing", dir.host("dangling").c_str()), 0);
  ASSERT_EQ(symlink("dir", dir.host("to-dir").c_str()), 0);
  for (const char* name : {"a.txt\\", "a.txt\\\\", "a.txt\\.", ".", "..", "dir", "dir\\", "pipe", "dangling",
                           "to-dir", "A:\\DEV\\NULL", "A:\\", "*.txt", "a?txt", "*", "new*"}) {
    SCOPED_TRACE(name);
    run({name});
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(text_count, 0);
    EXPECT_EQ(captured, "\x83t\x83@\x83""C\x83\x8B " + std::string(name) +
                            " \x82\xF0\x83\x8D\x81[\x83h\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n");
  }
  EXPECT_EQ(dir.read("a.txt"), "x");
}

TEST_F(CommandLine, ALinkToAFileOpensTheFile) {
  dir.write("a.txt", "x\n");
  ASSERT_EQ(symlink("a.txt", dir.host("link").c_str()), 0);
  run({"link"});
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(render_text(slots[0]), "x$|");
  EXPECT_STREQ(slots[0].base_name, "link");
}

// The program as a whole: failures before the screen is taken over.
TEST(StartupProcess, MemoryCheck) {
  WorkingTempDir dir;
  RunResult r = run_program(dir.path, {"--keys=/dev/null", "--heap=30719", "a.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "メモリが全然足りません。\n");
}

// Without a file nothing is open; ending there is a normal end.
TEST(StartupProcess, NoFileNamedEndsNormally) {
  WorkingTempDir dir;
  for (const char* title_switch : {"-s", "-x"}) {
    // The title window takes a key of its own; ESC then cancels the file
    // selector offered for want of a text.
    dir.write("keys", title_switch[1] == 's' ? "<ESC>" : "<ESC><ESC>");
    RunResult r = run_program(dir.path, {"--keys=keys", title_switch});
    EXPECT_EQ(r.exit_code, 0) << title_switch;
    EXPECT_EQ(r.out, "") << title_switch;
  }
}

// A working directory deeper than a path buffer: neither the file selector
// nor a relative name may stand for another place (the drive's root).
TEST(StartupProcess, AWorkingDirectoryTooDeepEndsTheStart) {
  WorkingTempDir dir;
  const std::string part(250, 'd');
  const std::string deep = dir.mkdirs(part, 5);
  dir.write(deep + "/a.txt", "x\r\n");
  dir.write(deep + "/keys", "<ESC>");
  RunResult none = run_program(dir.host(deep), {"--keys=keys", "-s"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "ファイルがオープンできません\n");
  RunResult named = run_program(dir.host(deep), {"--keys=keys", "-s", "a.txt"});
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_EQ(named.out, "ファイル a.txt をロードできません\n");
  RunResult absolute = run_program(dir.host(deep), {"--keys=keys", "-s", dir.host("x.txt")});
  EXPECT_EQ(absolute.exit_code, 3) << "a name from the root needs no working directory";
  EXPECT_EQ(dir.read(deep + "/a.txt"), "x\r\n");
}

TEST(StartupProcess, FileThatCannotBeLoaded) {
  WorkingTempDir dir;
  // Enough for the start-up check, too little for this file's records.
  dir.write("big.txt", std::string(2000, '\n'));
  RunResult r = run_program(dir.path, {"--keys=/dev/null", "--heap=40000", "big.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ファイル big.txt をロードできません\n");
}

TEST(StartupProcess, SecondFileThatCannotBeLoadedNamedAsTyped) {
  WorkingTempDir dir;
  dir.write("a.txt", "x\n");
  dir.write("表.txt", std::string(2000, '\n'));
  RunResult r = run_program(dir.path, {"--keys=/dev/null", "--heap=40000", "a.txt", "./表.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ファイル .\\表.txt をロードできません\n");
}

TEST(StartupProcess, FileWithoutReadPermission) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the editor as another user";
  ProgramCopyForUser program(65534);
  if (!program.ok()) GTEST_SKIP() << program.why_not;
  WorkingTempDir dir;
  dir.write("a.txt", "x\n");
  chmod(dir.path.c_str(), 0755);
  chmod(dir.host("a.txt").c_str(), 0);
  RunResult r = run_program(dir.path, {"--keys=/dev/null", "a.txt"}, {}, 65534);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ファイル a.txt をロードできません\n");
}

TEST(StartupProcess, HostOptions) {
  WorkingTempDir dir;
  RunResult help = run_program(dir.path, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--drive=L:DIR"), std::string::npos);
  EXPECT_NE(help.out.find("version " SEKIRA_VERSION "."), std::string::npos) << help.out;
  RunResult ja = run_program(dir.path, {"--help"}, {"LANG=ja_JP.UTF-8"});
  EXPECT_NE(ja.out.find("使い方"), std::string::npos);
  EXPECT_NE(ja.out.find("バージョン " SEKIRA_VERSION), std::string::npos) << ja.out;
  RunResult version = run_program(dir.path, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "sekira " SEKIRA_VERSION "\n");
  RunResult unknown = run_program(dir.path, {"--bogus", "a.txt"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
  EXPECT_NE(unknown.err.find("--bogus"), std::string::npos);
  RunResult bad_heap = run_program(dir.path, {"--heap=lots"});
  EXPECT_EQ(bad_heap.exit_code, 1);
  RunResult bad_drive = run_program(dir.path, {"--drive=B:" + dir.host("none")});
  EXPECT_EQ(bad_drive.exit_code, 1);
}

// As typed in a shell: the slash of "a.txt/" reaches the editor as a
// backslash, the message shows it so. A named pipe must not hold the start.
TEST(StartupProcess, NamesOfNoRegularFileEndTheStart) {
  WorkingTempDir dir;
  dir.write("a.txt", "x\r\n");
  ASSERT_EQ(mkfifo(dir.host("pipe").c_str(), 0644), 0);
  const struct {
    const char* word;
    const char* shown;
  } cases[] = {{"a.txt/", "a.txt\\"}, {"a.txt//", "a.txt\\\\"}, {"a.txt/.", "a.txt\\."}, {"pipe", "pipe"},
               {"/dev/null", "A:\\dev\\null"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    RunResult r = run_program(dir.path, {"--keys=/dev/null", c.word});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, std::string("ファイル ") + c.shown + " をロードできません\n");
  }
  EXPECT_EQ(dir.read("a.txt"), "x\r\n");
}

}  // namespace

// A headless run tells the script that ran it of every error a command
// reported: one line each on standard error and an exit code of its own,
// whether the keys ran out or the exit command ended it.
TEST(StartupProcess, HeadlessExitCodeAfterAReportedError) {
  WorkingTempDir dir;
  dir.write("a.txt", "x\r\n");
  const std::string no_dir = "missing/b.txt";  // its save cannot open the file
  const struct {
    const char* what;
    std::string file, keys;
    int rc;
    std::string err;
  } cases[] = {
      {"the keys run out", "a.txt", "abc", 3, ""},
      {"the exit command", "a.txt", "abc<F5>EN", 0, ""},
      {"a save that works", "a.txt", "abc<F2>SY", 3, ""},
      {"a failed save", no_dir, "abc<F2>SY ", 4, "sekira: ファイルがオープンできません\n"},
      {"a failed save, then the exit command", no_dir, "abc<F2>SY <F5>EN", 4, "sekira: ファイルがオープンできません\n"},
      {"two failed saves", no_dir, "abc<F2>SY <F2>SY ", 4,
       "sekira: ファイルがオープンできません\nsekira: ファイルがオープンできません\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("keys", c.keys);
    RunResult r = run_program(dir.path, {"--keys=keys", "-s", c.file});
    EXPECT_EQ(r.exit_code, c.rc);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(dir.read("a.txt"), "abcx\r\n");
}

// A host option that is wrong is reported in the language and encoding of
// the user's locale, as --help is, on one line.
TEST(StartupProcess, HostOptionErrorsFollowTheLocale) {
  WorkingTempDir dir;
  const struct {
    const char* what;
    std::string option, lang, err;
  } cases[] = {
      {"unknown, English", "--bogus", "C.UTF-8", "sekira: unknown option '--bogus' (see sekira --help)\n"},
      {"unknown, Japanese", "--bogus", "ja_JP.UTF-8",
       "sekira: '--bogus' というオプションはありません (sekira --help を参照)\n"},
      {"unknown, Japanese in Shift-JIS", "--bogus", "ja_JP.SJIS",
       "sekira: '--bogus' \x82\xc6\x82\xa2\x82\xa4\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcd\x82\xa0\x82\xe8"
       "\x82\xdc\x82\xb9\x82\xf1 (sekira --help \x82\xf0\x8e\x51\x8f\xc6)\n"},
      {"a bad value, Japanese", "--heap=lots", "ja_JP.UTF-8",
       "sekira: --heap にはバイト数を指定してください ('lots' は使えません)\n"},
      {"a bad value, English", "--heap=lots", "C.UTF-8", "sekira: --heap needs a number of bytes, not 'lots'\n"},
      {"no value, Japanese", "--keys", "ja_JP.UTF-8", "sekira: オプション --keys には値が必要です (--keys=...)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = run_program(dir.path, {c.option, "a.txt"}, {"LANG=" + c.lang});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}
