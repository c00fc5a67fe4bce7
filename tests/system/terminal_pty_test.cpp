// The editor on a pseudo-terminal driven by the test: the end of the
// terminal's input, and signals that come while a dialog waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "system/host_fixture.h"

namespace {

class TerminalOnAPty : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  int master = -1;
  pid_t pid = -1;
  std::string output;  // what the editor sent so far
  bool answered = false;

  void SetUp() override {
    if (!std::getenv("SEKIRA_BIN")) GTEST_SKIP() << "SEKIRA_BIN is not set";
  }
  void TearDown() override {
    if (master >= 0) close(master);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Starts the editor on a new terminal of 80 x 25. The terminal is not its
  // controlling terminal, so closing it is only the end of the input.
  void start(const std::string& args_word) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    struct winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
    const char* bin = std::getenv("SEKIRA_BIN");
    std::string err = dir.host(".stderr");
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || e < 0 || chdir(dir.path.c_str()) != 0) _exit(126);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(e, 2);
      close(master);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      setenv("HOME", dir.path.c_str(), 1);
      setenv("SEKIRA", dir.path.c_str(), 1);
      execl(bin, bin, "-s", args_word.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Reads what the editor sends until `text` has come (30 seconds at most
  // on a loaded machine), answering its question for the cursor position.
  bool read_until(const std::string& text) {
    for (int waited = 0; waited < 30000; waited += 100) {
      if (output.find(text) != std::string::npos) return true;
      struct pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        output.append(buf, static_cast<std::size_t>(n));
        if (!answered && output.find("\x1b[6n") != std::string::npos) {
          answered = true;
          send("\x1b[1;2R");  // a frame line is one column wide
        }
      }
    }
    return output.find(text) != std::string::npos;
  }
  void send(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

  // Waits for the editor to end, reading (and dropping) what it still sends.
  int wait_status() {
    int status = 0;
    for (;;) {
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) break;
      if (master >= 0) {
        struct pollfd pfd{master, POLLIN, 0};
        char buf[4096];
        if (poll(&pfd, 1, 100) > 0 && read(master, buf, sizeof buf) <= 0) {
          close(master);
          master = -1;
        }
      } else {
        usleep(100000);
      }
    }
    pid = -1;
    return status;
  }
};

const char* const first_frame_end = "\xe9\xa0\x98\xe5\x9f\x9f\xe7\xb5\x82";  // 領域終

TEST_F(TerminalOnAPty, TheEndOfTheInputKeepsTheModifiedTextAndEndsWith129) {
  dir.write("a.txt", "abc\r\n");
  start("a.txt");
  ASSERT_TRUE(read_until(first_frame_end)) << output;
  send("XY");
  send("\x1bOQ");  // F2: the text menu, which waits for a key
  ASSERT_TRUE(read_until("\xe5\x8d\xb0\xe5\x88\xb7")) << output;  // 印刷, its last item
  close(master);
  master = -1;
  int status = wait_status();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 129);
  EXPECT_EQ(dir.read("a.txt.save"), "XYabc\r\n");
  EXPECT_EQ(dir.read("a.txt"), "abc\r\n");
  EXPECT_EQ(dir.read(".stderr"),
            "sekira: the modified text of " + dir.host("a.txt") + " is saved in " + dir.host("a.txt.save") + "\n");
}

TEST_F(TerminalOnAPty, SignalsAtTheExitQuestionKeepTheTextOnce) {
  dir.write("a.txt", "abc\r\n");
  start("a.txt");
  ASSERT_TRUE(read_until(first_frame_end)) << output;
  send("Q");
  send("\x1b[15~e");  // F5, E: the exit asks whether to save
  ASSERT_TRUE(read_until("\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88")) << output;  // いいえ
  // A second signal, even while the first is being handled, changes nothing.
  kill(pid, SIGHUP);
  kill(pid, SIGTERM);
  kill(pid, SIGHUP);
  int status = wait_status();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
  EXPECT_EQ(dir.read("a.txt.save"), "Qabc\r\n");
  EXPECT_FALSE(dir.exists("a.txt.save.1"));
  EXPECT_EQ(dir.read("a.txt"), "abc\r\n") << "the question was not answered";
  EXPECT_FALSE(dir.exists("a.BAK"));
  EXPECT_EQ(dir.read(".stderr"),
            "sekira: the modified text of " + dir.host("a.txt") + " is saved in " + dir.host("a.txt.save") + "\n");
}

TEST_F(TerminalOnAPty, AnUnmodifiedTextNeedsNoCopy) {
  dir.write("a.txt", "abc\r\n");
  start("a.txt");
  ASSERT_TRUE(read_until(first_frame_end)) << output;
  kill(pid, SIGTERM);
  int status = wait_status();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(dir.exists("a.txt.save"));
  EXPECT_EQ(dir.read(".stderr"), "");
}

}  // namespace
