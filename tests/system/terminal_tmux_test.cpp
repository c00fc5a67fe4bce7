// The editor in a real terminal: tmux at 80 x 25 in UTF-8, the screen read
// back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

using TerminalInTmux = TmuxTest;

TEST_F(TerminalInTmux, ShowsTheEditorAndGivesTheTerminalBack) {
  // 日本語のテキスト in Shift-JIS.
  std::ofstream(dir / "a.txt", std::ios::binary)
      << "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\r\nabc\r\n";
  std::string script = "cd " + shell_quoted(dir.string()) + " && printf 'BEFORE-MARK\\n' && read x && HOME=" +
                       shell_quoted(dir.string()) + " SEKIRA=" + shell_quoted(dir.string()) + " " + shell_quoted(binary) +
                       " a.txt; echo END-RC=$?; sleep 60";
  run(tmux + "new-session -d -s t -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  ASSERT_TRUE(wait_for("BEFORE-MARK")) << screen();
  keys("Enter");

  // The key labels end the first frame (領域終 is the last); the title
  // window and its frame come before them.
  const std::string title = "\xe3\x80\x8cSEKIRA\xe3\x80\x8d";   // 「SEKIRA」
  const std::string last_label = "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82";  // 領域終
  ASSERT_TRUE(wait_for_all({title, "\xe2\x94\x8c\xe2\x94\x80", last_label})) << "no title window:\n" << screen();
  std::string shown = screen();
  EXPECT_EQ(shown.find("BEFORE-MARK"), std::string::npos) << "not on the alternate screen";
  EXPECT_NE(shown.find("\xe2\x94\x8c\xe2\x94\x80"), std::string::npos) << "frame line";  // ┌─
  // The key labels on the bottom row.
  std::string last_row = shown.substr(shown.rfind('\n', shown.size() - 2) + 1);
  EXPECT_NE(last_row.find("\xef\xbe\x83\xef\xbd\xb7\xef\xbd\xbd\xef\xbe\x84"), std::string::npos)  // ﾃｷｽﾄ
      << "key labels: " << last_row;

  keys("Space");
  const std::string kanji =
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88";  // 日本語のテキスト
  for (int i = 0; i < 300; ++i) {
    shown = screen();
    if (shown.find(kanji) != std::string::npos || shown.find("END-RC=") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(shown.find(kanji), std::string::npos) << "the text's kanji:\n" << shown;

  keys("F5");
  keys("E");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
  shown = screen();
  EXPECT_EQ(shown.rfind("BEFORE-MARK\n", 0), 0u) << "the terminal's earlier contents:\n" << shown;
  EXPECT_EQ(shown.find("SEKIRA"), std::string::npos) << shown;
}

TEST_F(TerminalInTmux, AFatalSignalGivesTheTerminalBack) {
  std::ofstream(dir / "a.txt", std::ios::binary) << "abc\r\n";
  std::string inner = "echo $$ > pid; exec " + shell_quoted(binary) + " -s a.txt";
  std::string script = "cd " + shell_quoted(dir.string()) + " && printf 'BEFORE-MARK\\n' && HOME=" +
                       shell_quoted(dir.string()) + " SEKIRA=" + shell_quoted(dir.string()) + " sh -c " +
                       shell_quoted(inner) + "; echo END-RC=$?; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'; echo STTY-DONE; sleep 60";
  run(tmux + "new-session -d -s t -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  // The whole first frame is there (the last key label ends it): the
  // signal does not cut a frame short.
  ASSERT_TRUE(wait_for_all({"abc", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
  int pid = 0;
  std::ifstream(dir / "pid") >> pid;
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  // The stty line comes after the exit status: wait for all of it.
  ASSERT_TRUE(wait_for("STTY-DONE")) << screen();
  std::string shown = screen();
  EXPECT_NE(shown.find("END-RC=143"), std::string::npos) << shown;
  EXPECT_EQ(shown.rfind("BEFORE-MARK\n", 0), 0u) << "the main screen is back:\n" << shown;
  EXPECT_NE(shown.find("\nicanon\n"), std::string::npos) << "line editing is back:\n" << shown;
}

// The editor in `work` on `file`, its process id written to `work`/pid
// first; the shell after it shows the exit code and whether line editing
// is back.
std::string editor_script(const fs::path& work, const fs::path& home, const std::string& binary,
                          const std::string& file) {
  std::string inner = "echo $$ > pid; exec " + shell_quoted(binary) + " -s " + file;
  return "cd " + shell_quoted(work.string()) + " && printf 'BEFORE-MARK\\n' && HOME=" + shell_quoted(home.string()) +
         " SEKIRA=" + shell_quoted(home.string()) + " sh -c " + shell_quoted(inner) +
         "; echo END-RC=$?; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'; echo STTY-DONE; sleep 60";
}

int pid_in(const fs::path& work) {
  int pid = 0;
  std::ifstream(work / "pid") >> pid;
  return pid;
}

bool has_hold_file(const fs::path& work) {
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().filename().string().rfind(".sekira-hold-", 0) == 0) return true;
  return false;
}

// The copy kept while editing survives a kill that cannot be caught, holds
// what a save writes, and is offered at the next start: Y takes it (and a
// save then makes the file of it and removes it), N leaves file and copy.
TEST_F(TerminalInTmux, AKilledEditorLeavesTheCopyOfTheLastPauseForTheNextStart) {
  const std::string kept = "XY\x8a\xbf" "first\r\nsecond\r\n";  // XY漢first
  const std::string question = "\xe3\x81\xab\xe6\x8e\xa7\xe3\x81\x88\xe3\x81\x8c\xe3\x81\x82\xe3\x82\x8a\xe3\x81\xbe"
                               "\xe3\x81\x99";  // に控えがあります
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    fs::path work = dir / answer;
    fs::create_directory(work);
    std::ofstream(work / "a.txt", std::ios::binary) << "first\r\nsecond\r\n";
    target = std::string("first-") + answer;
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " +
        shell_quoted("sh -c " + shell_quoted(editor_script(work, dir, binary, "a.txt"))));
    ASSERT_TRUE(wait_for_all({"second", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
    EXPECT_FALSE(fs::exists(work / "a.txt.save")) << "no copy of an unmodified text";
    keys("XY");
    keys("-l " + shell_quoted("\xe6\xbc\xa2"));  // 漢
    ASSERT_TRUE(wait_for("XY\xe6\xbc\xa2" "first")) << screen();
    // The pause: the copy comes without another key.
    EXPECT_EQ(wait_for_file(work / "a.txt.save", kept), kept);
    struct stat st;
    ASSERT_EQ(stat((work / "a.txt.save").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    kill(pid_in(work), SIGKILL);
    ASSERT_TRUE(wait_for("END-RC=137")) << screen();
    EXPECT_EQ(slurp(work / "a.txt"), "first\r\nsecond\r\n");
    EXPECT_EQ(slurp(work / "a.txt.save"), kept);

    target = std::string("again-") + answer;
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " +
        shell_quoted("sh -c " + shell_quoted(editor_script(work, dir, binary, "a.txt"))));
    ASSERT_TRUE(wait_for_all({question, "a.txt.save", "N/"})) << screen();
    EXPECT_EQ(screen().find("second"), std::string::npos) << "asked before the text is shown:\n" << screen();
    keys(answer);
    if (std::string(answer) == "y") {
      ASSERT_TRUE(wait_for("XY\xe6\xbc\xa2" "first")) << screen();
      keys("F2");
      ASSERT_TRUE(wait_for("S/")) << screen();
      keys("s");
      ASSERT_TRUE(wait_for("Y/")) << screen();
      keys("y");
      // What the copy held is what the save writes.
      EXPECT_EQ(wait_for_file(work / "a.txt", kept), kept);
      for (int i = 0; i < 300 && fs::exists(work / "a.txt.save"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(fs::exists(work / "a.txt.save")) << "the copy goes with the save";
    } else {
      ASSERT_TRUE(wait_for("second")) << screen();
      EXPECT_EQ(screen().find("XY"), std::string::npos) << screen();
    }
    keys("F5");
    ASSERT_TRUE(wait_for("E/")) << screen();
    keys("e");
    ASSERT_TRUE(wait_for("END-RC=0")) << screen();
    if (std::string(answer) == "n") {
      EXPECT_EQ(slurp(work / "a.txt"), "first\r\nsecond\r\n") << "the file unchanged";
      EXPECT_EQ(slurp(work / "a.txt.save"), kept) << "the copy left for next time";
    }
  }
}

// A copy written while editing goes when the user leaves the text
// unsaved at the exit; a NAME.save of the user's own is never touched.
TEST_F(TerminalInTmux, NoAtTheExitRemovesTheCopyAndTheUsersOwnCopyStays) {
  std::ofstream(dir / "a.txt", std::ios::binary) << "text\r\n";
  std::ofstream(dir / "a.txt.save", std::ios::binary) << "mine\r\n";
  // Older than the file: not offered.
  fs::last_write_time(dir / "a.txt.save", fs::last_write_time(dir / "a.txt") - std::chrono::hours(1));
  run(tmux + "new-session -d -s t -x 80 -y 25 " +
      shell_quoted("sh -c " + shell_quoted(editor_script(dir, dir, binary, "a.txt"))));
  ASSERT_TRUE(wait_for_all({"text", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
  keys("Q");
  EXPECT_EQ(wait_for_file(dir / "a.txt.save.1", "Qtext\r\n"), "Qtext\r\n");
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("n");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
  EXPECT_FALSE(fs::exists(dir / "a.txt.save.1"));
  EXPECT_EQ(slurp(dir / "a.txt.save"), "mine\r\n");
  EXPECT_EQ(slurp(dir / "a.txt"), "text\r\n");
}

// During unbroken typing the copy comes all the same, at the latest after
// fifteen pauses' time (copywait = 1: 15 seconds); copywait = 0 writes none.
TEST_F(TerminalInTmux, UnbrokenTypingIsCopiedAndCopywaitZeroWritesNone) {
  for (const char* wait : {"1", "0"}) {
    SCOPED_TRACE(std::string("copywait = ") + wait);
    fs::path work = dir / (std::string("wait") + wait);
    fs::create_directory(work);
    std::ofstream(work / "a.txt", std::ios::binary) << "text\r\n";
    std::ofstream(work / "SEKIRA.CFG", std::ios::binary) << "copywait = " << wait << ";\r\n";
    target = std::string("wait") + wait;
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " +
        shell_quoted("sh -c " + shell_quoted(editor_script(work, work, binary, "a.txt"))));
    ASSERT_TRUE(wait_for_all({"text", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
    // A key every fifth of a second, well inside the pause, for up to 25
    // seconds (a few without copies).
    const int most = std::string(wait) == "1" ? 125 : 15;
    for (int typed = 0; typed < most && !fs::exists(work / "a.txt.save"); ++typed) {
      keys("a");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (std::string(wait) == "1") {
      ASSERT_TRUE(fs::exists(work / "a.txt.save")) << "no copy while the keys kept coming";
      std::string copy = slurp(work / "a.txt.save");
      EXPECT_EQ(copy.substr(copy.size() - 6), "text\r\n");
      EXPECT_EQ(copy.find_first_not_of('a'), copy.size() - 6) << copy;
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      EXPECT_FALSE(fs::exists(work / "a.txt.save")) << "a pause, and still no copy";
    }
    int pid = pid_in(work);
    kill(pid, SIGKILL);
    for (int i = 0; i < 300 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The other signals that end a program without a fault of its own are
// taken as SIGTERM is: the text kept, the hold file gone, the terminal
// given back, the signal's own status.
TEST_F(TerminalInTmux, TheOtherEndingSignalsAreTakenAsSigterm) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
               {"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ},     {"SIGVTALRM", SIGVTALRM},
               {"SIGPROF", SIGPROF}, {"SIGTRAP", SIGTRAP},     {"SIGSYS", SIGSYS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path work = dir / c.name;
    fs::create_directory(work);
    std::ofstream(work / "a.txt", std::ios::binary) << "abc\r\n";
    target = c.name;
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " +
        shell_quoted("sh -c " + shell_quoted(editor_script(work, dir, binary, "a.txt"))));
    ASSERT_TRUE(wait_for_all({"abc", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
    // A held region: the hold file is there.
    keys("F9");
    keys("F8");
    ASSERT_TRUE(wait_for("H/")) << screen();
    keys("h");
    for (int i = 0; i < 300 && !has_hold_file(work); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(has_hold_file(work));
    keys("Z");
    ASSERT_TRUE(wait_for("Zabc")) << screen();
    kill(pid_in(work), c.signal);
    ASSERT_TRUE(wait_for("STTY-DONE")) << screen();
    std::string shown = screen();
    EXPECT_NE(shown.find("END-RC=" + std::to_string(128 + c.signal)), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("BEFORE-MARK\n", 0), 0u) << "the main screen is back:\n" << shown;
    EXPECT_NE(shown.find("\nicanon\n"), std::string::npos) << "line editing is back:\n" << shown;
    EXPECT_FALSE(has_hold_file(work)) << "the hold file is gone";
    EXPECT_EQ(slurp(work / "a.txt.save"), "Zabc\r\n");
    EXPECT_EQ(slurp(work / "a.txt"), "abc\r\n");
  }
}

TEST_F(TerminalInTmux, TooSmallTerminalShowsANoticeUntilEnlarged) {
  std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) + " SEKIRA=" +
                       shell_quoted(dir.string()) + " " + shell_quoted(binary) + "; echo END-RC=$?; sleep 60";
  run(tmux + "new-session -d -s t -x 60 -y 20 " + shell_quoted("sh -c " + shell_quoted(script)));
  // The Japanese line is the notice's last; the size comes before it.
  ASSERT_TRUE(wait_for("\xe5\xba\x83\xe3\x81\x92\xe3\x81\xa6\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84"))  // 広げてください
      << screen();
  EXPECT_NE(screen().find("SEKIRA needs 80x25; this terminal is 60x20."), std::string::npos) << screen();
  run(tmux + "resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(wait_for("\xe3\x80\x8cSEKIRA\xe3\x80\x8d")) << "not redrawn after the resize:\n" << screen();
}

TEST_F(TerminalInTmux, HangupAndTermKeepTheModifiedTextBesideItsFile) {
  // 日本語 and 漢 in Shift-JIS.
  const std::string nihongo = "\x93\xfa\x96\x7b\x8c\xea", kan = "\x8a\xbf";
  const struct {
    const char* what;
    int signal;
    const char* status;  // as the shell reports it: 128 + the signal
  } cases[] = {{"hangup", SIGHUP, "END-RC=129"}, {"SIGTERM", SIGTERM, "END-RC=143"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path work = dir / c.what;
    fs::create_directory(work);
    std::ofstream(work / "a.txt", std::ios::binary) << nihongo << "\r\nabc\r\n";
    std::ofstream(work / "b.txt", std::ios::binary) << "unchanged\r\n";
    std::string inner = "echo $$ > pid; exec " + shell_quoted(binary) + " -s a.txt b.txt";
    std::string script = "cd " + shell_quoted(work.string()) + " && printf 'BEFORE-MARK\\n' && HOME=" +
                         shell_quoted(dir.string()) + " SEKIRA=" + shell_quoted(dir.string()) + " sh -c " +
                         shell_quoted(inner) + "; echo END-RC=$?; sleep 60";
    target = c.what;
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
    ASSERT_TRUE(wait_for_all({"abc", "unchanged", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
    // Typed: ASCII, and a kanji as an input method sends it (UTF-8).
    keys("XY");
    keys("-l " + shell_quoted("\xe6\xbc\xa2"));  // 漢
    ASSERT_TRUE(wait_for("XY\xe6\xbc\xa2\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")) << screen();  // XY漢日本語
    int pid = 0;
    std::ifstream(work / "pid") >> pid;
    ASSERT_GT(pid, 0);
    kill(pid, c.signal);
    ASSERT_TRUE(wait_for(c.status)) << screen();

    EXPECT_EQ(slurp(work / "a.txt.save"), "XY" + kan + nihongo + "\r\nabc\r\n");
    struct stat st;
    ASSERT_EQ(stat((work / "a.txt.save").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slurp(work / "a.txt"), nihongo + "\r\nabc\r\n") << "the file itself is not touched";
    EXPECT_FALSE(fs::exists(work / "b.txt.save")) << "an unmodified text needs no copy";
    std::string shown = joined_screen();
    EXPECT_EQ(shown.rfind("BEFORE-MARK\n", 0), 0u) << "the main screen is back:\n" << shown;
    EXPECT_NE(shown.find("sekira: the modified text of " + (work / "a.txt").string() + " is saved in " +
                         (work / "a.txt.save").string() + "\n"),
              std::string::npos)
        << shown;
  }
}

TEST_F(TerminalInTmux, KeysTypedWhileTheTerminalIsTooSmallAreDroppedWithABeep) {
  std::ofstream(dir / "a.txt", std::ios::binary) << "abc\r\n";
  std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) + " SEKIRA=" +
                       shell_quoted(dir.string()) + " " + shell_quoted(binary) + " -s a.txt; echo END-RC=$?; sleep 60";
  run(tmux + "new-session -d -s t -x 60 -y 20 " + shell_quoted("sh -c " + shell_quoted(script)));
  ASSERT_TRUE(wait_for("\xe5\xba\x83\xe3\x81\x92\xe3\x81\xa6\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84"))  // 広げてください
      << screen();
  // What the editor sends from now on.
  run(tmux + "pipe-pane -t t " + shell_quoted("cat >> " + shell_quoted((dir / "sent").string())));
  // A character, and the exit command: neither may reach the editor unseen.
  keys("x");
  keys("F5");
  keys("e");
  auto bells = [&] {
    std::string sent = slurp(dir / "sent");
    return std::count(sent.begin(), sent.end(), '\a');
  };
  for (int i = 0; i < 300 && bells() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(bells(), 3) << "a beep for each key";

  run(tmux + "resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(wait_for_all({"abc", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
  std::string shown = screen();
  EXPECT_EQ(shown.find("END-RC"), std::string::npos) << "the editor still runs:\n" << shown;
  EXPECT_NE(shown.find("\nabc"), std::string::npos) << "nothing was typed:\n" << shown;
  EXPECT_EQ(shown.find("xabc"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("S/ "), std::string::npos) << "no menu is open:\n" << shown;
  // The text is unmodified: the exit command ends it without a question.
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
}

// The bottom of a long text in one key press, from either PC key: the status
// row names the last record and the window shows it, then HOME/CLR (Home)
// goes back to the top.
TEST_F(TerminalInTmux, ShiftHomeAndCtrlEndReachTheLastLineOfALongText) {
  {
    std::ofstream out(dir / "a.txt", std::ios::binary);
    for (int i = 1; i <= 100000; ++i) out << "line " << i << "\r\n";
    out << "the very end";
  }
  std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) + " SEKIRA=" +
                       shell_quoted(dir.string()) + " " + shell_quoted(binary) + " -s a.txt; echo END-RC=$?; sleep 60";
  run(tmux + "new-session -d -s t -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  const std::string line = "\xe8\xa1\x8c";  // 行
  ASSERT_TRUE(wait_for_all({line + " 00001 ", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
  for (const char* key : {"S-Home", "C-End"}) {
    SCOPED_TRACE(key);
    keys(key);
    ASSERT_TRUE(wait_for_all({line + "100001 ", "line 99979", "the very end"})) << screen();
    EXPECT_EQ(screen().find("line 99978"), std::string::npos) << "the last record on the bottom row:\n" << screen();
    keys("Home");
    ASSERT_TRUE(wait_for_all({line + " 00001 ", "line 1\xe2\x86\x93"})) << screen();  // line 1↓
  }
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
}

TEST_F(TerminalInTmux, StartedWithoutAFileTheUserChoosesOneEditsAndSavesIt) {
  std::ofstream(dir / "notes.txt", std::ios::binary) << "first line\r\n";
  std::ofstream(dir / "zz.txt", std::ios::binary) << "other\r\n";
  std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) + " SEKIRA=" +
                       shell_quoted(dir.string()) + " " + shell_quoted(binary) + "; echo END-RC=$?; sleep 60";
  run(tmux + "new-session -d -s t -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  ASSERT_TRUE(wait_for("\xe3\x80\x8cSEKIRA\xe3\x80\x8d")) << screen();  // the title window
  keys("Space");
  // The pattern prompt, "*.*" offered.
  const std::string pattern_ask = "\xe6\xa4\x9c\xe7\xb4\xa2\xe5\xaf\xbe\xe8\xb1\xa1\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4"
                                  "\xe3\x83\xab\xe3\x82\x92\xe6\x8c\x87\xe7\xa4\xba";  // 検索対象ファイルを指示
  ASSERT_TRUE(wait_for_all({pattern_ask, "*.*"})) << screen();
  keys("Enter");
  // The listing: 名前入力 ドライブ変更 ..\ notes.txt zz.txt.
  ASSERT_TRUE(wait_for_all({"..\\", "notes.txt", "zz.txt"})) << screen();
  keys("Right");
  keys("Right");
  keys("Right");
  keys("Enter");
  ASSERT_TRUE(wait_for("first line")) << screen();
  EXPECT_NE(screen().find("notes.txt"), std::string::npos) << "the status row names the file:\n" << screen();
  keys("New-");
  ASSERT_TRUE(wait_for("New-first line")) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for("S/")) << screen();
  keys("s");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("y");
  for (int i = 0; i < 300 && slurp(dir / "notes.txt") != "New-first line\r\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(slurp(dir / "notes.txt"), "New-first line\r\n");
  EXPECT_EQ(slurp(dir / "notes.BAK"), "first line\r\n");
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
}

}  // namespace

namespace {

// Text pasted into the terminal (tmux's bracketed paste) in indent mode: the
// pasted lines keep their own indentation, a tab stays a tab, a character
// without a Shift-JIS form is left out; the file is saved byte for byte and
// one undo takes the whole paste back. After the editor the shell's pastes
// come unbracketed again.
TEST_F(TerminalInTmux, PastedIndentedLinesAreSavedAsPastedAndUndoneInOneStep) {
  std::ofstream(dir / "a.txt", std::ios::binary) << "    head\r\n    tail\r\n";
  std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) + " SEKIRA=" +
                       shell_quoted(dir.string()) + " " + shell_quoted(binary) +
                       " -s a.txt; echo END-RC=$?; stty -echo; cat -v";
  run(tmux + "new-session -d -s t -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  ASSERT_TRUE(wait_for_all({"    head", "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82"})) << screen();  // 領域終
  keys("End");
  // 漢 and an emoji (none in Shift-JIS), a tab, lines indented by 4 and 8
  const std::string pasted = "\n    one \xe6\xbc\xa2\xf0\x9f\x98\x80\n        two\n\tthree";
  run(tmux + "set-buffer -b p -- " + shell_quoted(pasted));
  run(tmux + "paste-buffer -p -b p -t t");
  ASSERT_TRUE(wait_for("three")) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for("S/")) << screen();
  keys("s");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("y");
  const std::string saved = "    head\r\n    one \x8a\xbf\r\n        two\r\n\tthree\r\n    tail\r\n";
  EXPECT_EQ(wait_for_file(dir / "a.txt", saved), saved);
  // F7 once: the text as it was loaded, saved again byte for byte.
  keys("F7");
  for (int i = 0; i < 300 && screen().find("three") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  keys("F2");
  ASSERT_TRUE(wait_for("S/")) << screen();
  keys("s");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("y");
  EXPECT_EQ(wait_for_file(dir / "a.txt", "    head\r\n    tail\r\n"), "    head\r\n    tail\r\n");
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  ASSERT_TRUE(wait_for("END-RC=0")) << screen();
  // The shell's cat sees a paste as plain text.
  run(tmux + "set-buffer -b q -- 'after-the-editor'");
  run(tmux + "paste-buffer -p -b q -t t");
  keys("Enter");
  ASSERT_TRUE(wait_for("after-the-editor")) << screen();
  EXPECT_EQ(screen().find("[200~"), std::string::npos) << "bracketed paste still on:\n" << screen();
}

}  // namespace
