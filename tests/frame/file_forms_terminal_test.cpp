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
  // The editor on `words` (options and a file) in session `target`, its
  // process id in dir/pid; the shell after it shows the exit code.
  void start_with_pid(const std::string& words) {
    std::string inner = "echo $$ > pid; exec " + shell_quoted(binary) + " -s " + words;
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

// The user types FULLWIDTH TILDE (the terminal's other character for the
// code of WAVE DASH), a backslash and a kanji, and the terminal hangs up.
// The copy holds the file's own bytes: its encoding, BOM and line ends,
// and its members of the shared codes; the next start offers it, and the
// save after taking it writes the same bytes to the file.
TEST_F(FileFormsInTerminal, AHangupKeepsTheTextInItsFilesFormAndTheNextStartTakesItBack) {
  const std::string euc_nihongo = "\xC6\xFC\xCB\xDC\xB8\xEC", euc_wave = "\xA1\xC1", euc_kan = "\xB4\xC1";
  const struct {
    const char* what;
    const char* option;  // before the file's name
    std::string original, edited;
    const char* mark;  // on the status row
  } cases[] = {
      {"UTF-8 with a BOM, LF, WAVE DASH and YEN SIGN", "", BOM + YEN + "1 " + NIHONGO + WAVE_DASH + "\nabc\n",
       BOM + "X" + WAVE_DASH + YEN + KAN + YEN + "1 " + NIHONGO + WAVE_DASH + "\nabc\n", "U8LF"},
      {"UTF-8 with CR LF, FULLWIDTH TILDE and backslash", "", "\\1 " + NIHONGO + FULLWIDTH_TILDE + "\r\nabc\r\n",
       "X" + FULLWIDTH_TILDE + "\\" + KAN + "\\1 " + NIHONGO + FULLWIDTH_TILDE + "\r\nabc\r\n", "UTF8"},
      {"EUC-JP with LF", "--encoding=euc-jp ", "\\1 " + euc_nihongo + euc_wave + "\nabc\n",
       "X" + euc_wave + "\\" + euc_kan + "\\1 " + euc_nihongo + euc_wave + "\nabc\n", "EULF"},
  };
  const std::string question = "\xE3\x81\xAB\xE6\x8E\xA7\xE3\x81\x88\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE"
                               "\xE3\x81\x99";  // に控えがあります
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "t" + std::to_string(++n);
    const fs::path file = dir / (name + ".txt");
    std::ofstream(file, std::ios::binary) << c.original;
    target = name + "-first";
    start_with_pid(c.option + name + ".txt");
    ASSERT_TRUE(wait_for_all({"abc", c.mark, LAST_LABEL})) << screen();
    keys("X");
    keys("-l " + shell_quoted(FULLWIDTH_TILDE));
    keys("-l " + shell_quoted("\\"));
    keys("-l " + shell_quoted(KAN));
    ASSERT_TRUE(wait_for(KAN + "\\1 ")) << screen();
    kill(editor_pid(), SIGHUP);
    ASSERT_TRUE(wait_for("END-RC=129")) << screen();
    const fs::path copy = dir / (name + ".txt.save");
    EXPECT_EQ(slurp(copy), c.edited) << "the copy in the file's form";
    EXPECT_EQ(slurp(file), c.original) << "the file itself is not touched";

    target = name + "-again";
    start_with_pid(c.option + name + ".txt");
    ASSERT_TRUE(wait_for_all({question, name + ".txt.save", "N/"})) << screen();
    keys("y");
    ASSERT_TRUE(wait_for_all({KAN + "\\1 ", c.mark})) << screen();
    keys("F2");
    ASSERT_TRUE(wait_for("S/")) << screen();
    keys("s");
    ASSERT_TRUE(wait_for("Y/")) << screen();
    keys("y");
    EXPECT_EQ(wait_for_file(file, c.edited), c.edited);
    EXPECT_EQ(slurp(dir / (name + ".BAK")), c.original);
    for (int i = 0; i < 300 && fs::exists(copy); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(copy)) << "the copy goes with the save";
    keys("F5");
    ASSERT_TRUE(wait_for("E/")) << screen();
    keys("e");
    EXPECT_TRUE(wait_for("END-RC=0")) << screen();
  }
}

}  // namespace
