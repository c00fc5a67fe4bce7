// The region keys' commands and the tab width command on texts built in
// memory, with the hold file in a directory of the test's own.
#include "frame/region_commands.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings.h"
#include "frame/tab_width_command.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/screen_snapshot.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/console.h"
#include "system/host_fixture.h"
#include "system/keys.h"
#include "text/text_store.h"

namespace {

// Queues the bytes as if they had been typed. The commands under test wait for their keys inside
// the call, so the keys have to be queued before the command is called.
void keys(const std::string& bytes) {
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
}

// Names in `dir` beginning with ".sekira-hold-".
std::vector<std::string> hold_files(const std::string& dir) {
  // An empty result has two causes: no name with the prefix, or a directory that cannot be opened.
  // The names come back bare, so a caller outside `dir` has to put the path in front.
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(".sekira-hold-", 0) == 0) found.push_back(e->d_name);
    closedir(d);
  }
  return found;
}

// The commands work on global state (slots, popup stack, key queue, bell count), so the state is
// reset both before and after a test. The screen is set up only when there is no base view yet. A
// popup count of 1 in the tests means that the base view alone is left, with the menus and notices
// closed.
class RegionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    if (!popup_stack.base_view) {
      ASSERT_EQ(screen_setup(), 0);
    }
    // Drops bells rung so far, so that the counts checked later are the test's own.
    console_take_bells();
  }
  void TearDown() override {
    // Keys a failed test left unread would otherwise answer the next test's questions.
    sys_clear_key_queue();
    reset_program_state();
  }

  void mark(LineNo a, LineNo b) {
    clear_region(current_slot);
    place_cursor(a, 1);
    mark_start_command();
    place_cursor(b, 1);
    mark_end_command();
  }

  WorkingTempDir dir_{"regions"};
};

}  // namespace

TEST_F(RegionCommands, MarkingAnEmptyTextOnlyTellsTheUser) {
  build_text(0, "");
  start_snapshots();
  // The notice waits for a key. Without one queued beforehand the command would have nothing to
  // read.
  keys("q");
  mark_start_command();
  keys("q");
  mark_end_command();
  stop_snapshots();
  EXPECT_EQ(console_take_bells(), 2);
  EXPECT_EQ(current_slot->region_start_line, 0);
  ASSERT_EQ(snapshots().size(), 2u);
  EXPECT_EQ(snapshot_row(snapshots()[0], 10, 20, 40), sj("テキストがないときは領域指定はできません"));
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(RegionCommands, NoticesWithoutARegionAndWithNothingHeld) {
  build_text(0, "a$|b");
  start_snapshots();
  keys("q");
  region_menu();
  keys("q");
  paste_region();
  stop_snapshots();
  EXPECT_EQ(console_take_bells(), 2);
  ASSERT_EQ(snapshots().size(), 2u);
  EXPECT_EQ(snapshot_row(snapshots()[0], 10, 27, 26), sj("領域が指定されていません。"));
  EXPECT_EQ(snapshot_row(snapshots()[0], 11, 27, 26), sj("何かキーを押してください。"));
  // The window is as wide as its longest row. This message has 14 characters of two cells, 28 in
  // all, while the key prompt has 13 and fills 26, hence the two spaces after it in the next
  // check.
  EXPECT_EQ(snapshot_row(snapshots()[1], 10, 26, 28), sj("保存された領域はありません。"));
  EXPECT_EQ(snapshot_row(snapshots()[1], 11, 26, 28), sj("何かキーを押してください。") + "  ");
  EXPECT_EQ(render_text(*current_slot), "a$|b");
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(RegionCommands, MenuItemsByLetter) {
  const struct {
    const char* what;
    std::string key;
    std::string after;
    LineNo start;  // the region afterwards
  } cases[] = {
      {"R clears", "R", "a$|b$|c$|d", 0},
      {"C copies before the cursor", "C", "a$|b$|c$|b$|c$|d", 2},
      {"D deletes", "D", "a$|d", 0},
      {"ESC does nothing", "\x1B", "a$|b$|c$|d", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because C and D change the text.
    build_text(0, "a$|b$|c$|d");
    mark(2, 3);
    place_cursor(4, 1);
    keys(c.key);
    region_menu();
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_EQ(current_slot->region_start_line, c.start);
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(console_take_bells(), 0);
  }
}

TEST_F(RegionCommands, HoldAndPasteIntoTheOtherTextWithItsOwnTabWidth) {
  build_text(1, "x$|y", 4);
  // The tab after "a" fills columns 2 to 8 at width 8. Pasted into the text of width 4 it fills
  // only columns 2 to 4, giving "a~~~b", so the hold must keep the tab itself and not its cells.
  build_text(0, "a~~~~~~~b$|c$|d", 8);
  text_count = 2;
  mark(1, 2);
  keys("H");
  region_menu();
  ASSERT_NE(hold_file[0], '\0');
  std::vector<std::string> files = hold_files(dir_.path);
  ASSERT_EQ(files.size(), 1u);
  struct stat st;
  // The bare name works because the test's directory is the current one. lstat does not follow a
  // link, so the regular file check is about the entry itself.
  ASSERT_EQ(lstat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The region stays; the held lines survive its deletion.
  EXPECT_EQ(current_slot->region_start_line, 1);
  keys("D");
  region_menu();
  EXPECT_EQ(render_text(slots[0]), "d");
  // The current text is known both by number and by pointer, and the two have to be changed
  // together.
  current_text = 1;
  current_slot = &slots[1];
  place_cursor(2, 1);
  paste_region();
  EXPECT_EQ(render_text(slots[1]), "x$|a~~~b$|c$|y");
  EXPECT_EQ(slots[1].cursor_line, 2);
  EXPECT_EQ(slots[1].modified, 1);
  EXPECT_SLOT_OK(slots[1]);
  // Pasted again, above a region of that text, which shifts down.
  mark(4, 4);
  place_cursor(1, 1);
  paste_region();
  EXPECT_EQ(render_text(slots[1]), "a~~~b$|c$|x$|a~~~b$|c$|y");
  EXPECT_EQ(slots[1].region_start_line, 6);
  EXPECT_EQ(render_record(slots[1].region_start), "y");
  EXPECT_SLOT_OK(slots[1]);
  EXPECT_EQ(console_take_bells(), 0);
}

TEST_F(RegionCommands, HoldingTwiceReplacesTheHoldFile) {
  build_text(0, "one$|two$|three$|");
  mark(1, 1);
  ASSERT_EQ(hold_region(), 0);
  // A copy of the name is needed, as the second hold overwrites hold_file.
  std::string first = hold_file;
  mark(2, 3);
  ASSERT_EQ(hold_region(), 0);
  // The new hold gets a new name, and the single file left in the directory shows that the first
  // one was deleted.
  EXPECT_NE(first, hold_file);
  EXPECT_EQ(hold_files(dir_.path).size(), 1u);
  place_cursor(4, 1);
  paste_region();
  EXPECT_EQ(render_text(*current_slot), "one$|two$|three$|two$|three$|");
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(RegionCommands, AnEmptyHeldRegionPastesNothing) {
  // The text's empty end is no line: held, it is an empty file.
  build_text(0, "a$|");
  mark(2, 2);
  ASSERT_EQ(hold_region(), 0);
  place_cursor(1, 1);
  paste_region();
  EXPECT_EQ(render_text(*current_slot), "a$|");
  EXPECT_EQ(current_slot->modified, 0);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(RegionCommands, TheHoldFileGoesToTheTemporaryDirectoryWhenTheCurrentOneTakesNone) {
  std::string tmp = dir_.host("tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  std::string work = dir_.host("work");
  // Mode 0500 lets the directory be entered and listed, but takes no new file.
  ASSERT_EQ(mkdir(work.c_str(), 0500), 0);
  ASSERT_EQ(chdir(work.c_str()), 0);
  // The superuser writes into a read-only directory; a removed one takes
  // no file from anyone.
  if (geteuid() == 0) {
    ASSERT_EQ(rmdir(work.c_str()), 0);
  }
  {
    // The variable is set for the hold alone. The paste further down has to find the file through
    // the name kept in hold_file.
    EnvValue tmpdir("TMPDIR", tmp.c_str());
    build_text(0, "a$|b");
    mark(1, 1);
    EXPECT_EQ(hold_region(), 0);
  }
  // This holds for the removed directory too, since hold_files gives an empty list when opendir
  // fails.
  EXPECT_EQ(hold_files(work).size(), 0u);
  EXPECT_EQ(hold_files(tmp).size(), 1u);
  place_cursor(2, 1);
  paste_region();
  EXPECT_EQ(render_text(*current_slot), "a$|a$|b");
  // Deleted by the test's own end.
  for (const std::string& f : hold_files(tmp)) unlink((tmp + "/" + f).c_str());
  // The file is already unlinked, so its name must not stay behind as if something were still
  // held.
  hold_file[0] = '\0';
  ASSERT_EQ(chdir(dir_.path.c_str()), 0);
}

TEST_F(RegionCommands, TabWidthAnswers) {
  // With width 5 the tab after "a" fills columns 2 to 5, four cells. A refused answer rings once
  // and keeps width 8, yet the command still returns 0.
  const struct {
    const char* what;
    std::string answer;
    int want_width;
    int bells;
    std::string after;
  } cases[] = {
      {"5 gives width 5", "5\r", 5, 0, "a~~~~b$|"},
      {"x beeps", "x\r", 8, 1, "a~~~~~~~b$|"},
      {"0 beeps", "0\r", 8, 1, "a~~~~~~~b$|"},
      {"an empty answer does nothing", "\r", 8, 0, "a~~~~~~~b$|"},
      {"ESC does nothing", "\x1B", 8, 0, "a~~~~~~~b$|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves width 5 behind, so the text is built again at 8.
    build_text(0, "a~~~~~~~b$|", 8);
    keys(c.answer);
    EXPECT_EQ(change_tab_width(), 0);
    EXPECT_EQ(current_slot->tab_width, c.want_width);
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_EQ(console_take_bells(), c.bells);
    // A new width changes how the tabs are laid out, not what the text holds.
    EXPECT_EQ(current_slot->modified, 0);
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_SLOT_OK(*current_slot);
  }
}

// The whole program: a hold file made during the run is gone after it,
// whether the user left with the exit command or the keys ran out.
TEST(HoldFileLifetime, GoneWhenTheProgramEnds) {
  const char* bin = std::getenv("SEKIRA_BIN");
  if (!bin) GTEST_SKIP() << "SEKIRA_BIN is not set";
  const struct {
    const char* what;
    const char* keys;
    int rc;
  } cases[] = {
      // Held, pasted and saved, so the hold file was there.
      {"the exit command", "<F9><F8>H<F6><F2>SY<F5>E", 0},
      {"the keys running out", "<F9><F8>H", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir temp("holdend");
    const std::string& dir = temp.path;
    // The && chain stops at the first step that fails, and that step's status is then compared
    // with rc. The first printf turns \r\n into the two bytes, while '%s' writes the key script as
    // it stands.
    std::string cmd = "cd '" + dir + "' && printf 'abc\\r\\n' > a.txt && printf '%s' '" + c.keys +
                      "' > keys && env -u COMSPEC HOME='" + dir + "' SEKIRA='" + dir + "' '" + bin +
                      "' --keys=keys -s a.txt > /dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.rc);
    EXPECT_EQ(hold_files(dir).size(), 0u);
    // Only the first script saves. Its single line was held and pasted once, so the file holds it
    // twice.
    if (c.rc == 0) {
      std::ifstream in(dir + "/a.txt", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "abc\r\nabc\r\n");
    }
  }
}
