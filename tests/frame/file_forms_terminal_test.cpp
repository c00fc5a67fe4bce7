// A UTF-8 text in a real terminal: keys typed through the terminal, a
// hangup, and the copy it leaves taken back at the next start. Needs tmux.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string BOM = "\xEF\xBB\xBF";
const std::string WAVE_DASH = "\xE3\x80\x9C";        // U+301C
const std::string FULLWIDTH_TILDE = "\xEF\xBD\x9E";  // U+FF5E
const std::string YEN = "\xC2\xA5";
const std::string KAN = "\xE6\xBC\xA2";        // 漢
const std::string NIHONGO = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
const std::string LAST_LABEL = "\xE9\xA0\x98\xE5\x9F\x9F\xE7\xB5\x82";  // 領域終, the end of a frame

class FileFormsInTerminal : public TmuxTest {
 protected:
  // The editor on `file` in session `target`, its process id in dir/pid;
  // the shell after it shows the exit code.
  void start_with_pid(const std::string& file) {
    std::string inner = "echo $$ > pid; exec " + shell_quoted(binary) + " -s " + file;
    std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) +
                         " SEKIRA=" + shell_quoted(dir.string()) + " sh -c " + shell_quoted(inner) +
                         "; echo END-RC=$?; sleep 60";
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  }
  int editor_pid() {
    int pid = 0;
    std::ifstream(dir / "pid") >> pid;
    return pid;
  }
};

// The file uses WAVE DASH and YEN SIGN for the two shared codes; the user
// types FULLWIDTH TILDE (the terminal's other character for the same code)
// and a backslash. The hangup copy holds the file's own bytes: BOM, LF,
// the file's members; the next start offers it, and the save after taking
// it writes the same bytes to the file.
TEST_F(FileFormsInTerminal, AHangupKeepsAUtf8TextInItsFormAndTheNextStartTakesItBack) {
  const std::string original = BOM + YEN + "1 " + NIHONGO + WAVE_DASH + "\nabc\n";
  const std::string edited = BOM + "X" + WAVE_DASH + YEN + KAN + YEN + "1 " + NIHONGO + WAVE_DASH + "\nabc\n";
  std::ofstream(dir / "a.txt", std::ios::binary) << original;
  target = "first";
  start_with_pid("a.txt");
  ASSERT_TRUE(wait_for_all({"abc", "U8LF", LAST_LABEL})) << screen();
  keys("X");
  keys("-l " + shell_quoted(FULLWIDTH_TILDE));
  keys("-l " + shell_quoted("\\"));
  keys("-l " + shell_quoted(KAN));
  ASSERT_TRUE(wait_for(KAN + "\\1 ")) << screen();
  kill(editor_pid(), SIGHUP);
  ASSERT_TRUE(wait_for("END-RC=129")) << screen();
  EXPECT_EQ(slurp(dir / "a.txt.save"), edited) << "the copy in the file's form";
  EXPECT_EQ(slurp(dir / "a.txt"), original) << "the file itself is not touched";

  target = "again";
  start_with_pid("a.txt");
  const std::string question = "\xE3\x81\xAB\xE6\x8E\xA7\xE3\x81\x88\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE"
                               "\xE3\x81\x99";  // に控えがあります
  ASSERT_TRUE(wait_for_all({question, "a.txt.save", "N/"})) << screen();
  keys("y");
  ASSERT_TRUE(wait_for_all({KAN + "\\1 ", "U8LF"})) << screen();
  keys("F2");
  ASSERT_TRUE(wait_for("S/")) << screen();
  keys("s");
  ASSERT_TRUE(wait_for("Y/")) << screen();
  keys("y");
  EXPECT_EQ(wait_for_file(dir / "a.txt", edited), edited);
  EXPECT_EQ(slurp(dir / "a.BAK"), original);
  for (int i = 0; i < 300 && fs::exists(dir / "a.txt.save"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir / "a.txt.save")) << "the copy goes with the save";
  keys("F5");
  ASSERT_TRUE(wait_for("E/")) << screen();
  keys("e");
  EXPECT_TRUE(wait_for("END-RC=0")) << screen();
}

}  // namespace
