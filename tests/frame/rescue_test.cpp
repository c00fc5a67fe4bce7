// Keeping the modified texts when the terminal goes away: what each copy
// holds (what a save would write), which texts get one, where a copy goes
// when the text's own directory cannot take it, and what the user is told.
#include "frame/rescue.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "files/loaded_text.h"
#include "frame/command_loop.h"
#include "files/writer.h"
#include "frame/errors.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/critical.h"
#include "system/host_fixture.h"
#include "system/keys.h"
#include "text/text_store.h"

namespace {

// A test fills slots with text(), takes the expected bytes from saved_form(), then calls rescue()
// and compares the copies and `err`. The expected bytes come from the ordinary save, so a change
// to the writer's format needs no change here. The temporary directory lies inside the test's own,
// which lets the fallback copies be checked as well.
class Rescue : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  EnvValue tmpdir{"TMPDIR", nullptr};
  EnvValue lc_all{"LC_ALL", "C.UTF-8"};
  std::string err;  // standard error of the last rescue

  void SetUp() override {
    dir.mkdir("tmp");
    setenv("TMPDIR", dir.host("tmp").c_str(), 1);
    reset_program_state();
  }
  void TearDown() override {
    reset_program_state();
    // A rescue has already given the screen back, so it is restored only if a test ended while
    // still holding it.
    if (popup_stack.base_view) screen_restore();
    set_critical_handler(nullptr);
  }

  // Slot `slot` holds `desc` as the text of the host file `rel`.
  void text(int slot, const std::string& desc, const std::string& rel, int modified, int tab_width = 8) {
    build_text(slot, desc, tab_width);
    set_text_path(&slots[slot], dir.dos(rel).c_str());
    slots[slot].modified = static_cast<int16_t>(modified);
    // The count only grows here: filling slot 1 makes it 2, and filling slot 0 afterwards leaves
    // it at 2.
    if (slot + 1 > text_count) text_count = static_cast<int16_t>(slot + 1);
  }

  // Runs the rescue as the front end does, with the screen taken and the
  // critical-error handler installed, capturing standard error.
  void rescue() {
    // The rescue gives the screen back, so a test that calls this in a loop has to take it again
    // each time.
    if (!popup_stack.base_view) {
      ASSERT_EQ(screen_setup(), 0);
    }
    set_critical_handler(critical_error_handler);
    // Output still buffered from before must go to the real standard error, not into the captured
    // text.
    std::fflush(stderr);
    // Keeps the real standard error open under another descriptor, so that it can be put back
    // after the rescue.
    int saved = dup(2);
    std::string file = dir.host(".stderr");
    std::FILE* f = std::fopen(file.c_str(), "w+");
    dup2(fileno(f), 2);
    rescue_modified_texts();
    // The messages have to leave the buffer while descriptor 2 still leads to the file, or `err`
    // would miss them.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    err = dir.read(".stderr");
    unlink(file.c_str());
    EXPECT_EQ(popup_stack.base_view, nullptr) << "the screen is given back";
    EXPECT_EQ(critical_handler(), nullptr) << "nobody may be there to answer";
  }

  // What save_text_file writes for slot `slot`.
  std::string saved_form(int slot) {
    const TextSlot& s = slots[slot];
    // The model has a name of its own, so the file the text came from is left as the test wrote
    // it.
    std::string model = dir.dos("model.txt");
    EXPECT_EQ(save_text_file(s.first, s.line_count, model.c_str(), s.tab_width, SHIFT_JIS_FORM), 0);
    std::string bytes = dir.read("model.txt");
    // Both the model and a possible backup go, so the next call starts without them. Unlinking a
    // file that is not there does no harm.
    unlink(dir.host("model.txt").c_str());
    unlink(dir.host("model.BAK").c_str());
    return bytes;
  }
};

TEST_F(Rescue, ACopyHoldsWhatASaveWouldWrite) {
  // In the descriptions "$" is a line end and "|" separates records: "abc$|def" is saved without a
  // line end after "def".
  const struct {
    const char* what;
    const char* desc;
    int tab_width;
  } cases[] = {
      {"lines", "abc$|def$|", 8},
      {"no line end at the end", "abc$|def", 8},
      {"an empty text", "", 8},
      {"tabs of width 4", "a~~~~~~~~~~~b$|~~~~x$|", 4},
      {"kanji and kana", "<8ABF><8E9A><B1>$|", 8},
      {"a record continued", "0123456789012345678901234567890123456789012345678901234567890123456789012345678+|x$|", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a.txt", "the old version\r\n");
    text(0, c.desc, "a.txt", 1, c.tab_width);
    std::string want = saved_form(0);
    rescue();
    EXPECT_EQ(dir.read("a.txt.save"), want);
    EXPECT_EQ(dir.read("a.txt"), "the old version\r\n") << "the file itself is not touched";
    // An ordinary save leaves a backup of the old file. The rescue writes beside the file instead,
    // so none may appear.
    EXPECT_FALSE(dir.exists("a.BAK"));
    EXPECT_EQ(err, "sekira: the modified text of " + dir.host("a.txt") + " is saved in " + dir.host("a.txt.save") + "\n");
    // A copy left here would keep its name taken, and the next round's copy would have to go under
    // another one.
    unlink(dir.host("a.txt.save").c_str());
  }
}

// The model: the file a save writes. Random texts typed through the key
// dispatch, with every kind of byte the writer treats on its own.
TEST_F(Rescue, RandomTextsAreCopiedAsTheyWouldBeSaved) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated by its
  // number.
  std::mt19937 rng(8);
  int rich = 0;  // texts with tabs and kanji
  const std::string pieces[] = {"a", "Z", " ", "\t", "\r", "\x82\xA0", "\x88\x9F", "\xB1", "\x08", "\\"};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Widths run from 1 to 9, and the key count below from 0 to 399, so an empty text can occur
    // too.
    int width = 1 + static_cast<int>(rng() % 9);
    text(0, "", "r.txt", 0, width);
    slots[0].indent_mode = static_cast<int16_t>(rng() % 2);
    int keys = static_cast<int>(rng() % 400);
    for (int k = 0; k < keys; ++k) {
      const std::string& p = pieces[rng() % std::size(pieces)];
      // The whole piece is queued before the single read_key, so the second byte of a two-byte
      // character is already waiting when the first is dispatched.
      sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(p.data()), static_cast<int>(p.size()), 0);
      int b = read_key();
      dispatch_key(b, ctrl_held());
    }
    sys_clear_key_queue();
    ASSERT_SLOT_OK(slots[0]);
    // Set by hand, because a round that typed nothing would count as unmodified and get no copy.
    slots[0].modified = 1;
    std::string want = saved_form(0);
    // \x82 is the first byte of one of the two-byte pieces, so this counts texts that hold both it
    // and a tab as a byte.
    if (want.find('\t') != std::string::npos && want.find('\x82') != std::string::npos) ++rich;
    rescue();
    EXPECT_EQ(dir.read("r.txt.save"), want);
    unlink(dir.host("r.txt.save").c_str());
  }
  // Guards the test itself: if the keys stopped producing such texts, the comparisons would pass
  // while proving little.
  EXPECT_GT(rich, 10);
}

TEST_F(Rescue, OnlyModifiedTextsGetACopy) {
  const struct {
    int modified0, modified1;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.modified0) + std::to_string(c.modified1));
    text(0, "first$|", "a.txt", c.modified0);
    text(1, "second$|", "b.txt", c.modified1);
    rescue();
    EXPECT_EQ(dir.exists("a.txt.save"), c.modified0 == 1);
    EXPECT_EQ(dir.exists("b.txt.save"), c.modified1 == 1);
    // The messages come in slot order, one line for each modified text, and nothing is said of the
    // others.
    std::string want;
    if (c.modified0) want += "sekira: the modified text of " + dir.host("a.txt") + " is saved in " + dir.host("a.txt.save") + "\n";
    if (c.modified1) want += "sekira: the modified text of " + dir.host("b.txt") + " is saved in " + dir.host("b.txt.save") + "\n";
    EXPECT_EQ(err, want);
    unlink(dir.host("a.txt.save").c_str());
    unlink(dir.host("b.txt.save").c_str());
  }
}

TEST_F(Rescue, TwoNewTextsOfOneNameInMissingDirectoriesShareTheTemporaryDirectory) {
  // Neither directory exists, so no copy can be made beside the file. Both fall back to tmp under
  // the same base name, and the second gets ".1" rather than replacing the first.
  text(0, "one$|", "gone/a.txt", 1);
  text(1, "two$|", "lost/a.txt", 1);
  rescue();
  EXPECT_EQ(dir.read("tmp/a.txt.save"), "one\r\n");
  EXPECT_EQ(dir.read("tmp/a.txt.save.1"), "two\r\n");
  EXPECT_EQ(err, "sekira: the modified text of " + dir.host("gone/a.txt") + " is saved in " + dir.host("tmp/a.txt.save") +
                     "\nsekira: the modified text of " + dir.host("lost/a.txt") + " is saved in " +
                     dir.host("tmp/a.txt.save.1") + "\n");
}

TEST_F(Rescue, ACopyCutShortByAFullDiskGoesToTheTemporaryDirectory) {
  dir.mkdir("small");
  // Mounting needs privileges that a test run may lack, hence the skip.
  if (mount("tmpfs", dir.host("small").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  dir.write("small/a.txt", "old\r\n");
  // Far more than the disk holds.
  std::string desc;
  // A line is 46 characters and a line end of two bytes, so 2000 of them make 96,000 bytes against
  // the 65,536 of the disk.
  for (int i = 0; i < 2000; ++i) desc += "a line of text that takes its room on the disk$|";
  text(0, desc, "small/a.txt", 1);
  // The model is written in the test's main directory, outside the small file system, so it comes
  // out whole.
  std::string want = saved_form(0);
  rescue();
  // What lies on the small disk is gone once it is unmounted, so it is looked at first and checked
  // afterwards.
  bool partial_left = dir.exists("small/a.txt.save");
  std::string old = dir.read("small/a.txt");
  umount(dir.host("small").c_str());
  EXPECT_FALSE(partial_left) << "the cut copy is removed";
  EXPECT_EQ(old, "old\r\n");
  EXPECT_EQ(dir.read("tmp/a.txt.save"), want);
  EXPECT_EQ(err, "sekira: the modified text of " + dir.host("small/a.txt") + " is saved in " + dir.host("tmp/a.txt.save") + "\n");
}

TEST_F(Rescue, ATextNoPlaceTakesIsNamedAsLost) {
  // Replaces the directory chosen in SetUp by one that does not exist, which takes the fallback
  // away.
  setenv("TMPDIR", dir.host("no-such-dir").c_str(), 1);
  text(0, "one$|", "gone/a.txt", 1);
  // The second text can be saved in its own directory. The failure of the first must not stop the
  // loop before it gets there.
  text(1, "two$|", "b.txt", 1);
  rescue();
  EXPECT_EQ(dir.read("b.txt.save"), "two\r\n");
  EXPECT_EQ(err, "sekira: the modified text of " + dir.host("gone/a.txt") + " could not be saved\n" +
                     "sekira: the modified text of " + dir.host("b.txt") + " is saved in " + dir.host("b.txt.save") + "\n");
}

TEST_F(Rescue, TheHoldFileGoes) {
  dir.write("hold.$$$", "held");
  // hold_file takes the path in its DOS form. The text is unmodified, so the rescue has nothing to
  // report, but it must still delete the held file.
  std::snprintf(hold_file, PATH_CAPACITY, "%s", dir.dos("hold.$$$").c_str());
  text(0, "one$|", "a.txt", 0);
  rescue();
  EXPECT_FALSE(dir.exists("hold.$$$"));
  EXPECT_EQ(err, "");
}

}  // namespace
