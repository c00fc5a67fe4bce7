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
