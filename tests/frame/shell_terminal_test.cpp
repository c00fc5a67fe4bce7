// The shell command in a real terminal: the interpreter runs on the user's
// own screen and leaving it brings the editor back, redrawn, and a file it
// changed meanwhile is not written over unasked. Needs tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool have_tmux() { return std::system("command -v tmux > /dev/null 2>&1") == 0; }

class ShellInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const char* bin = std::getenv("SEKIRA_BIN");
    if (!bin) GTEST_SKIP() << "SEKIRA_BIN is not set";
    temp_ = std::make_unique<TempDir>("tmux");
    dir_ = temp_->path;
    socket_ = dir_ + "/tmux.sock";
    std::ofstream(dir_ + "/a.txt") << "alpha one\r\nalpha two\r\n";
    // A plain POSIX shell with a known prompt and no start-up files.
    // The editor's process id goes to the file "pid".
    std::string inner = "cd '" + dir_ + "' && env -u SEKIRA HOME='" + dir_ + "' ENV= PS1='sh-prompt$ ' COMSPEC=/bin/sh LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c 'echo \\$\\$ > pid; exec \\\"" +
                        bin + "\\\" -s a.txt'; echo editor-ended rc=\\$?; sleep 30";
    std::string cmd = tmux() + " -f /dev/null new-session -d -x 80 -y 25 \"" + inner + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    started_ = true;
  }

  void TearDown() override {
    if (started_) std::system((tmux() + " kill-server > /dev/null 2>&1").c_str());
  }

  std::string tmux() const { return "tmux -S '" + socket_ + "'"; }
  std::string screen() { return run(tmux() + " capture-pane -p"); }
  void send(const std::string& keys) { std::system((tmux() + " send-keys " + keys).c_str()); }

  // Waits up to 30 seconds (a loaded machine draws slowly) until the pane
  // shows every one of `texts`: a frame may reach the terminal in pieces, so
  // a check must wait for what it reads, not only for an earlier part.
  bool wait_for_all(std::initializer_list<std::string> texts, std::string* seen = nullptr) {
    std::string s;
    auto all_there = [&] {
      for (const std::string& t : texts)
        if (s.find(t) == std::string::npos) return false;
      return true;
    };
    for (int i = 0; i < 300; ++i) {
      s = screen();
      if (all_there()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (seen) *seen = s;
    return all_there();
  }
  bool wait_for(const std::string& text, std::string* seen = nullptr) { return wait_for_all({text}, seen); }

  // F2 S Y, up to the question whether to write over a.txt, changed since.
  bool save_and_meet_the_question(std::string* seen) {
    send("F2");
    if (!wait_for("S/", seen)) return false;
    send("s");
    if (!wait_for("本当にセーブ", seen)) return false;
    send("y");
    return wait_for_all({"テキスト : a.txt", "外部で変", "上書きしますか"}, seen);
  }

  // The bytes of the file `name` of the directory.
  std::string file(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Waits up to 30 seconds until the file holds `bytes`; what it holds.
  std::string wait_for_file(const std::string& name, const std::string& bytes) const {
    for (int i = 0; i < 300 && file(name) != bytes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return file(name);
  }

  // Once the editor shows a.txt: Q typed at its start, then F5 S opens the
  // shell. False, with the screen in `seen`, when a step did not show.
  bool type_and_open_the_shell(std::string* seen) {
    if (!wait_for_all({"alpha two", "a.txt", "ｼｽﾃﾑ"}, seen)) return false;
    send("Q");
    if (!wait_for("Qalpha one", seen)) return false;
    send("F5");
    if (!wait_for("S/", seen)) return false;
    send("s");
    return wait_for("sh-prompt$", seen);
  }

  std::unique_ptr<TempDir> temp_;
  std::string dir_, socket_;
  bool started_ = false;
};

TEST_F(ShellInTerminal, ShellRunsOnTheUsersScreenAndExitBringsTheEditorBack) {
  std::string s;
  ASSERT_TRUE(wait_for_all({"alpha two", "a.txt", "ｼｽﾃﾑ"}, &s)) << s;

  send("F5");
  ASSERT_TRUE(wait_for("S/", &s)) << s;
  send("s");
  ASSERT_TRUE(wait_for_all({"exit コマンドでエディタに戻ります", "sh-prompt$"}, &s)) << s;
  // The editor's screen is gone while the interpreter runs.
  EXPECT_EQ(s.find("alpha two"), std::string::npos) << s;

  send("'echo from-the-shell' Enter");
  ASSERT_TRUE(wait_for("from-the-shell", &s)) << s;
  send("exit Enter");
  // The text, its status row and the key-label line on the bottom row are back.
  ASSERT_TRUE(wait_for_all({"alpha two", "a.txt", "ｼｽﾃﾑ"}, &s)) << s;
  EXPECT_EQ(s.find("sh-prompt$"), std::string::npos) << s;

  // The editor still takes keys: it can be left normally.
  send("F5");
  ASSERT_TRUE(wait_for("E/", &s)) << s;
  send("e");
  ASSERT_TRUE(wait_for("editor-ended", &s)) << s;
}

TEST_F(ShellInTerminal, AHangupReachesTheRunningShellAndTheTextIsKept) {
  std::string s;
  ASSERT_TRUE(type_and_open_the_shell(&s)) << s;
  int pid = 0;
  std::ifstream(dir_ + "/pid") >> pid;
  ASSERT_GT(pid, 0);
  // Only the editor is told: the shell has to end for it to go on.
  kill(pid, SIGHUP);
  ASSERT_TRUE(wait_for("editor-ended rc=129", &s)) << s;
  std::ifstream in(dir_ + "/a.txt.save", std::ios::binary);
  std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copy, "Qalpha one\r\nalpha two\r\n");
}

// A file the shell changed while the editor waited: the save asks before
// it writes over it. N and ESC leave the file as the shell left it, the
// text still modified; Y saves, the shell's version kept as the backup.
TEST_F(ShellInTerminal, ASaveAfterTheShellAppendedToTheFileAsksFirst) {
  const std::string appended = "alpha one\r\nalpha two\r\nshell appended\r\n";
  auto question_gone = [&] {
    for (int i = 0; i < 300; ++i) {
      if (screen().find("外部で変") == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  std::string s;
  ASSERT_TRUE(type_and_open_the_shell(&s)) << s;
  send("-l 'printf \"shell appended\\r\\n\" >> a.txt'");
  send("Enter");
  send("exit Enter");
  ASSERT_TRUE(wait_for_all({"Qalpha one", "ｼｽﾃﾑ"}, &s)) << s;
  ASSERT_EQ(file("a.txt"), appended);

  for (const char* answer : {"n", "Escape", "y"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(save_and_meet_the_question(&s)) << s;
    send(answer);
    ASSERT_TRUE(question_gone()) << screen();
    if (std::string(answer) != "y") {
      EXPECT_EQ(file("a.txt"), appended);
      EXPECT_TRUE(wait_for("変更", &s)) << "the text is still marked modified\n" << s;
    }
  }
  EXPECT_EQ(wait_for_file("a.txt", "Qalpha one\r\nalpha two\r\n"), "Qalpha one\r\nalpha two\r\n");
  EXPECT_EQ(file("a.BAK"), appended) << "the shell's version is the backup";

  // Saved: the exit asks nothing more.
  send("F5");
  ASSERT_TRUE(wait_for("E/", &s)) << s;
  send("e");
  ASSERT_TRUE(wait_for("editor-ended rc=0", &s)) << s;
}

// Two editors on one file: a second one, run from the first one's shell,
// saves it; the first one's save then asks before it writes over that.
TEST_F(ShellInTerminal, TheSecondEditorsSaveIsNotWrittenOverUnasked) {
  std::string s;
  ASSERT_TRUE(type_and_open_the_shell(&s)) << s;
  send("-l \"'" + std::string(std::getenv("SEKIRA_BIN")) + "' -s a.txt\"");
  send("Enter");
  ASSERT_TRUE(wait_for_all({"alpha two", "ｼｽﾃﾑ"}, &s)) << s;
  send("Z");
  ASSERT_TRUE(wait_for("Zalpha one", &s)) << s;
  send("F2");
  ASSERT_TRUE(wait_for("S/", &s)) << s;
  send("s");
  ASSERT_TRUE(wait_for("本当にセーブ", &s)) << s;
  send("y");
  ASSERT_EQ(wait_for_file("a.txt", "Zalpha one\r\nalpha two\r\n"), "Zalpha one\r\nalpha two\r\n");
  send("F5");
  ASSERT_TRUE(wait_for("E/", &s)) << s;
  send("e");
  ASSERT_TRUE(wait_for("sh-prompt$", &s)) << s;
  send("exit Enter");
  ASSERT_TRUE(wait_for_all({"Qalpha one", "ｼｽﾃﾑ"}, &s)) << s;

  ASSERT_TRUE(save_and_meet_the_question(&s)) << s;
  send("y");
  EXPECT_EQ(wait_for_file("a.txt", "Qalpha one\r\nalpha two\r\n"), "Qalpha one\r\nalpha two\r\n");
  EXPECT_EQ(file("a.BAK"), "Zalpha one\r\nalpha two\r\n") << "the second editor's save is the backup";
  send("F5");
  ASSERT_TRUE(wait_for("E/", &s)) << s;
  send("e");
  ASSERT_TRUE(wait_for("editor-ended rc=0", &s)) << s;
}

}  // namespace
