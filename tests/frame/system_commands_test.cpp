// The system menu's shell command: the screen given back and drawn again.
#include "frame/system_commands.h"

#include <gtest/gtest.h>

#include "frame/command_fixture.h"

namespace {

class ShellCommand : public CommandFixture {
 protected:
  // The editor's screen as the shell command must leave it.
  void expect_redrawn() {
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(screen_text(0, 66, 9), "FIRST.TXT");
    EXPECT_EQ(screen_text(12, 66, 10), "SECOND.TXT");
    EXPECT_EQ(screen_text(1, 0, 6), "line 1");
    EXPECT_EQ(screen_text(13, 0, 6), "line 1");
    // The key-label line: F2's label " ﾃｷｽﾄ " from column 11, in barcolor.
    EXPECT_EQ(vram_char(24 * ROW_BYTES + 12 * 2), 0x00C3);
    EXPECT_EQ(vram_attr(24 * ROW_BYTES + 12 * 2) & 0xFF, settings.barcolor & 0xFF);
    EXPECT_FALSE(console_state().fkey_line_shown);
    EXPECT_FALSE(console_state().cursor_visible);
  }
};

TEST_F(ShellCommand, AnEmptyComspecRunsNothingAndRedraws) {
  open_two();
  set_env("COMSPEC", "");
  shell_command();
  expect_redrawn();
}

TEST_F(ShellCommand, AnInterpreterThatCannotStartRunsNothingAndRedraws) {
  open_two();
  set_env("COMSPEC", host_file("no-such-shell").c_str());
  shell_command();
  expect_redrawn();
}

TEST_F(ShellCommand, RunsComspecWithAnEmptyCommandLineAndRedraws) {
  open_two();
  std::string script = host_file("shell.sh");
  std::string marker = host_file("ran");
  {
    std::ofstream out(script);
    out << "#!/bin/sh\necho \"$#\" > '" << marker << "'\n";
  }
  chmod(script.c_str(), 0755);
  set_env("COMSPEC", script.c_str());
  shell_command();
  EXPECT_EQ(read_file(marker), "0\n");
  expect_redrawn();
}

}  // namespace
