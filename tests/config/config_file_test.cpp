/*
 * Checks how the configuration file is found, read and reported on, first by calling the reader
 * inside the test process and then by running the whole editor. The in-process tests go through
 * global state: the settings are reset before each reading, and the table tests also catch the
 * output in one string. Expected reports are built from a line number and a message, so a case
 * fixes the wording, the line and the error count at once. The fixture in the middle covers the
 * search through the SEKIRA environment variable, with a working directory that has no file of its
 * own at the start.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "support/program_copy.h"
#include "support/program_state.h"
#include "system/host_fixture.h"
#include "system/locale_text.h"
#include "system/std_output.h"
#include "system/text_stream.h"

namespace {

// Global because the sink is a plain function with no parameter for a destination; each ConfigRun
// empties it before reading.
std::string captured;
void capture(const char* s, size_t n) { captured.append(s, n); }

// Reads `cfg` as SEKIRA.CFG of the working directory; the Shift-JIS output
// lands in `captured`.
struct ConfigRun {
  WorkingTempDir dir;
  int rc = -1;
  // With write false no file is made at all, which differs from an empty cfg: that one still
  // writes an empty file.
  explicit ConfigRun(const std::string& cfg, bool write = true) {
    if (write) dir.write("SEKIRA.CFG", cfg);
    run();
  }
  void run() {
    // The settings outlive a run, so without the reset a value read by the case before could pass
    // for one read now.
    reset_settings();
    captured.clear();
    set_stdout_sink(capture);
    rc = read_config_file_status();
    // The sink is taken away right after the reading, so that output of later code does not land
    // in captured.
    set_stdout_sink(nullptr);
  }
};

// The messages stand in this source as UTF-8 and are converted here, because the captured output
// is compared byte for byte in Shift-JIS.
std::string sjis(const char* utf8) {
  std::string out;
  utf8_to_sjis(utf8, std::strlen(utf8), out);
  return out;
}

// Begins with a line break and ends without one, so reports of several errors can simply be joined
// and total added behind them.
std::string report(int line, const char* message_utf8) {
  return "\nError in line " + std::to_string(line) + " of SEKIRA.CFG ( " + sjis(message_utf8) + " )";
}
// The wording stays "Errors" for a count of 1 too.
std::string total(int n) { return "\n\n" + std::to_string(n) + " Errors found\n"; }

const char* const M_NO_KEYWORD = "行頭は予約語でなければならない";
const char* const M_UNKNOWN = "未定義の予約語を用いている";
const char* const M_NO_EQUALS = "イコール = がない";
const char* const M_NO_NUMBER = "整数がない";
const char* const M_NO_SEMICOLON = "セミコロン ; がない";
const char* const M_BAD_CHAR = "予約語は英小文字で構成される";
const char* const M_ON_OFF = "モードの設定値は on または off でなければならない";
const char* const M_KEY = "キー割り当ては英字一字または @ で指定する";
const char* const M_TAB = "タブ幅は 1 から 80 までの整数でなければならない";
const char* const M_BACKUP = "バックアップの設定値は dos、full または off でなければならない";
const char* const M_ENCODING = "文字コードの設定値は auto、shift_jis、utf-8 または euc-jp でなければならない";

TEST(ConfigFile, DefaultsWithoutFile) {
  // A directory named by this variable would be searched as well and could supply a file, and the
  // defaults would not show.
  unsetenv("SEKIRA");
  ConfigRun r("", false);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(captured, "");
  EXPECT_EQ(settings.txtcolor, 0xC1);
  EXPECT_EQ(settings.infcolor, 0x65);
  EXPECT_EQ(settings.barcolor, 0x65);
  EXPECT_EQ(settings.wincolor, 0x81);
  EXPECT_EQ(settings.insmode, 1);
  EXPECT_EQ(settings.indmode, 1);
  EXPECT_EQ(settings.fremode, 0);
  EXPECT_EQ(settings.tabsize, 8);
  // The cursor keys are stored as control codes, the letter's place in the alphabet: 0x05 is e,
  // 0x13 (19) is s, 0x18 (24) is x and 0x04 is d.
  EXPECT_EQ(settings.lineup, 0x05);
  EXPECT_EQ(settings.charleft, 0x13);
  EXPECT_EQ(settings.linedown, 0x18);
  EXPECT_EQ(settings.charright, 0x04);
  EXPECT_EQ(settings.delchar, 0x07);
  EXPECT_EQ(settings.pageup, 0x12);
  EXPECT_EQ(settings.pagedown, 0x03);
  EXPECT_EQ(settings.insline, 0x0E);
  EXPECT_EQ(settings.delline, 0x19);
  EXPECT_EQ(settings.crchar, 0x1F);
  EXPECT_EQ(settings.title, 1);
  EXPECT_EQ(settings.undo, 1);
  EXPECT_EQ(settings.copywait, 2);
}

// The pointer goes to a field of the global settings, so it can be taken once in the table and
// read after each run.
struct ValueCase {
  const char* cfg;
  int16_t* setting;
  int expected;
};

TEST(ConfigFile, ValuesThatAreRead) {
  // Numbers are kept in 16 bits: 65537 is 0x10001 and leaves 1, and 0x12345 leaves 0x2345. A
  // leading zero does not mean octal, so 010 is 10. A key letter counts from a = 1 to z = 26 in
  // either case, and @ gives 0. Of two statements for one setting the later wins, and 0x1A bytes
  // after the last statement are no error.
  const ValueCase cases[] = {
      {"", &settings.tabsize, 8},
      {" \n\t\r\n\v\f ", &settings.tabsize, 8},
      {"tabsize=4;insmode=off;", &settings.tabsize, 4},
      {"tabsize=4;insmode=off;", &settings.insmode, 0},
      {"txtcolor = 0xC5;", &settings.txtcolor, 0xC5},
      {"txtcolor = 0xc5;", &settings.txtcolor, 0xC5},
      {"crchar = 010;", &settings.crchar, 10},
      {"txtcolor = 65537;", &settings.txtcolor, 1},
      {"infcolor = 0x12345;", &settings.infcolor, 0x2345},
      {"wincolor=0;", &settings.wincolor, 0},
      {"barcolor\n=\n7\n;", &settings.barcolor, 7},
      {"lineup = e;", &settings.lineup, 0x05},
      {"lineup = E;", &settings.lineup, 0x05},
      {"lineup = @;", &settings.lineup, 0},
      {"delline = z;", &settings.delline, 26},
      {"charleft=a;", &settings.charleft, 1},
      {"title = off;", &settings.title, 0},
      {"undo = off;", &settings.undo, 0},
      {"undo = off; undo = on;", &settings.undo, 1},
      {"copywait = 0;", &settings.copywait, 0},
      {"copywait = 10;", &settings.copywait, 10},
      {"backup = full;", &settings.backup, BACKUP_WHOLE_NAME},
      {"backup = off;", &settings.backup, BACKUP_NONE},
      {"backup = off; backup = dos;", &settings.backup, BACKUP_DOS},
      {"", &settings.encoding, ENC_AUTO},
      {"encoding = utf-8;", &settings.encoding, ENC_UTF8},
      {"encoding=euc-jp;", &settings.encoding, ENC_EUC_JP},
      {"encoding =\n shift_jis\n;", &settings.encoding, ENC_SHIFT_JIS},
      {"encoding = utf-8; encoding = auto;", &settings.encoding, ENC_AUTO},
      {"fremode = on;", &settings.fremode, 1},
      {"indmode = off; indmode = on;", &settings.indmode, 1},
      {"tabsize = 1;", &settings.tabsize, 1},
      {"tabsize = 80;", &settings.tabsize, 80},
      {"tabsize = 4;\x1A\x1A", &settings.tabsize, 4},
      {"tabsize = 4;\r\n", &settings.tabsize, 4},
  };
  for (const auto& c : cases) {
    ConfigRun r(c.cfg);
    EXPECT_EQ(r.rc, 0) << c.cfg;
    EXPECT_EQ(captured, "") << c.cfg;
    EXPECT_EQ(*c.setting, c.expected) << c.cfg;
  }
}

struct ErrorCase {
  const char* cfg;
  std::string output;
};

TEST(ConfigFile, ErrorsAreReportedWithLineAndCount) {
  const ErrorCase cases[] = {
      {"TXTCOLOR = 1;", report(1, M_UNKNOWN) + total(1)},
      {"txtcolor = 0XC5;", report(1, M_NO_SEMICOLON) + total(1)},
      {"lineup = ee;", report(1, M_KEY) + total(1)},
      {"lineup = 5;", report(1, M_KEY) + total(1)},
      {"insmode = ON;", report(1, M_ON_OFF) + total(1)},
      {"insmode = 1;", report(1, M_ON_OFF) + total(1)},
      {"txtcolor = on;", report(1, M_NO_NUMBER) + total(1)},
      {"txtcolor 5;", report(1, M_NO_EQUALS) + total(1)},
      {"= 5;", report(1, M_NO_KEYWORD) + total(1)},
      // A word after the keyword replaces it in the buffer and is looked up;
      // its operation then finds no "=".
      {"txtcolor insmode = off;", report(1, M_NO_EQUALS) + total(1)},
      {"tabsizeeeeeeeeeeeeeee = 4;", report(1, M_UNKNOWN) + total(1)},
      {"\n\ntabsize = 4\ninsmode = off;\n", report(4, M_NO_SEMICOLON) + total(1)},
      {"# \xE8\xA8\xAD\xE5\xAE\x9A\ntabsize = 4;\n", report(1, M_BAD_CHAR) + total(1)},
      {"tabsize = 0;", report(1, M_TAB) + total(1)},
      {"tabsize = 81;", report(1, M_TAB) + total(1)},
      {"tabsize = 0x10000;", report(1, M_TAB) + total(1)},
      {"backup = on;", report(1, M_BACKUP) + total(1)},
      {"backup = DOS;", report(1, M_BACKUP) + total(1)},
      {"backup = 1;", report(1, M_BACKUP) + total(1)},
      {"encoding = UTF-8;", report(1, M_ENCODING) + total(1)},
      {"encoding = utf8;", report(1, M_ENCODING) + total(1)},
      {"encoding = ;", report(1, M_ENCODING) + total(1)},
      // "utf" takes the keyword's place, as any word after a keyword does.
      {"encoding utf-8;", report(1, M_UNKNOWN) + total(1)},
      {"\nencoding =\n sjis;\ntabsize = 0;", report(3, M_ENCODING) + report(4, M_TAB) + total(2)},
      {"TXTCOLOR = 1;\ninsmode = yes;\nlineup = 12;\n",
       report(1, M_UNKNOWN) + report(2, M_ON_OFF) + report(3, M_KEY) + total(3)},
      // An error at the very end: the skip runs to the end of the file.
      {"tabsize = 4", report(1, M_NO_SEMICOLON) + total(1)},
  };
  for (const auto& c : cases) {
    ConfigRun r(c.cfg);
    EXPECT_EQ(r.rc, 1) << c.cfg;
    EXPECT_EQ(captured, c.output) << c.cfg;
  }
}

TEST(ConfigFile, StatementsBeforeAnErrorStayStored) {
  ConfigRun r("tabsize = 4;\ntabsize = 3\ninsmode = off;\ntitle = off;");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(captured, report(3, M_NO_SEMICOLON) + total(1));
  EXPECT_EQ(settings.tabsize, 3) << "stored before the missing semicolon was found";
  EXPECT_EQ(settings.insmode, 1) << "skipped with the statement before it";
  EXPECT_EQ(settings.title, 0);
}

TEST(ConfigFile, NameIsFoundCaseBlind) {
  WorkingTempDir dir;
  // The value 2 differs from the default 8, so it can only come from the file with the lower-case
  // name.
  dir.write("sekira.cfg", "tabsize = 2;");
  reset_settings();
  EXPECT_EQ(read_config_file_status(), 0);
  EXPECT_EQ(settings.tabsize, 2);
}

// The file with tab width 6 lies in cfg while the tests run in work, so 6 shows that SEKIRA was
// followed and 8 that no file was found.
class ConfigFromEnvironment : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  void SetUp() override {
    dir.mkdir("cfg");
    dir.mkdir("work");
    dir.write("cfg/SEKIRA.CFG", "tabsize = 6;");
    ASSERT_EQ(chdir(dir.host("work").c_str()), 0);
  }
  // The variable belongs to the whole process and would otherwise steer the tests that run later.
  void TearDown() override {
    unsetenv("SEKIRA");
    reset_program_state();
  }
  // Expects status 0 as well, so a test that gets the default width also proves that a missing
  // file is not reported as an error.
  int16_t tab_after_reading() {
    reset_settings();
    EXPECT_EQ(read_config_file_status(), 0);
    return settings.tabsize;
  }
};

TEST_F(ConfigFromEnvironment, DosFormLowerCaseIsUpperCasedAndFound) {
  std::string dos = dir.dos("cfg");
  // The cast matters for bytes above 0x7F: tolower is undefined for negative values other than
  // EOF.
  for (char& ch : dos) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  setenv("SEKIRA", dos.c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 6);
  // A separator already at the end must lead to the same file as none.
  setenv("SEKIRA", (dos + "\\").c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 6);
}

TEST_F(ConfigFromEnvironment, HostFormPath) {
  setenv("SEKIRA", dir.host("cfg").c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 6);
  setenv("SEKIRA", (dir.host("cfg") + "/").c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 6);
}

// Only single-byte letters are upper-cased, and a 0x5C that is the second
// byte of a character is no separator at the end of the path.
TEST_F(ConfigFromEnvironment, DoubleByteDirectoryNamesStayWhole) {
  // ャ is 0x83 0x62 (second byte "b"), 表 is 0x95 0x5C.
  for (const char* name : {"cfg\xE3\x83\xA3", "\xE8\xA1\xA8"}) {
    // Upper-casing 0x62 would turn the first name into another character. Taking the 0x5C for a
    // separator would join the file name directly to the second directory name. The width 5 keeps
    // these files apart from the one in cfg.
    dir.mkdir(name);
    dir.write(std::string(name) + "/SEKIRA.CFG", "tabsize = 5;");
    setenv("SEKIRA", dir.host(name).c_str(), 1);
    EXPECT_EQ(tab_after_reading(), 5) << name;
    setenv("SEKIRA", (dir.host(name) + "/").c_str(), 1);
    EXPECT_EQ(tab_after_reading(), 5) << name;
  }
}

TEST_F(ConfigFromEnvironment, CurrentDirectoryComesFirst) {
  // Both places now hold a file, 3 here and 6 in cfg, so the result tells which was read.
  dir.write("work/SEKIRA.CFG", "tabsize = 3;");
  setenv("SEKIRA", dir.host("cfg").c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 3);
}

TEST_F(ConfigFromEnvironment, MissingDirectoryGivesDefaults) {
  setenv("SEKIRA", dir.host("nowhere").c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 8);
  // A value this long must also end in the defaults with status 0.
  std::string too_long(2000, 'x');
  setenv("SEKIRA", too_long.c_str(), 1);
  EXPECT_EQ(tab_after_reading(), 8);
}

TEST(ConfigProcess, ErrorsEndTheProgramWithCodeOne) {
  WorkingTempDir dir;
  dir.write("SEKIRA.CFG", "tabsize = 4\ninsmode = off;\nTITLE = off;\n");
  RunResult r = run_program(dir.path, {"--keys=/dev/null", "a.txt"});
  EXPECT_EQ(r.exit_code, 1);
  // The process gives UTF-8 here, unlike the Shift-JIS the sink receives in the tests above.
  EXPECT_EQ(r.out,
            "\nError in line 2 of SEKIRA.CFG ( セミコロン ; がない )"
            "\nError in line 3 of SEKIRA.CFG ( 未定義の予約語を用いている )"
            "\n\n2 Errors found\n");
}

TEST(ConfigProcess, ShiftJisLocaleGetsShiftJisBytes) {
  WorkingTempDir dir;
  dir.write("SEKIRA.CFG", "insmode = ON;");
  // With this locale the bytes arrive as Shift-JIS, so the same report and total helpers fit.
  RunResult r = run_program(dir.path, {"--keys=/dev/null"}, {"LC_ALL=ja_JP.SJIS"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, report(1, M_ON_OFF) + total(1));
}

TEST(ConfigProcess, FileThatCannotBeOpened) {
  // Root may read a file whatever its mode, so the editor has to run under another user id, and
  // only root can switch to one.
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the editor as another user";
  ProgramCopyForUser program(65534);
  if (!program.ok()) GTEST_SKIP() << program.why_not;
  WorkingTempDir dir;
  dir.write("SEKIRA.CFG", "tabsize = 4;");
  // The other user must be able to enter the directory, so that the file's own mode 0 is what
  // stops the open.
  chmod(dir.path.c_str(), 0755);
  chmod(dir.host("SEKIRA.CFG").c_str(), 0);
  RunResult r = run_program(dir.path, {"--keys=/dev/null"}, {}, 65534);
  EXPECT_EQ(r.exit_code, 1);
  // This failure has neither a line number nor an error count, yet ends with the same exit code 1.
  EXPECT_EQ(r.out, "\nSEKIRA.CFG がオープンできません\n");
}

}  // namespace
