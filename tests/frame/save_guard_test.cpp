// A save never writes over what the editor has not seen: a file changed by
// someone else since it was loaded or saved, the same file open in both
// windows, and a save-as or region save onto the file of an open text each
// ask first. Driven by keys through the command loop, as the user meets it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/command_loop.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/fresh_screen.h"
#include "support/program_state.h"
#include "support/screen_snapshot.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/console.h"
#include "system/dos_path.h"
#include "system/host_fixture.h"
#include "system/keys.h"
#include "system/std_output.h"
#include "text/text_store.h"

namespace {

constexpr char SENTINEL = 0x7E;
const std::string CR = "\r";
const std::string ESC = "\x1B";
const std::string F1 = "\x1C\x21", F2 = "\x1C\x22", F5 = "\x1C\x25", F8 = "\x1C\x28", F9 = "\x1C\x29";
const std::string DOWN = "\x1C\x3C";

// The pattern as offered, 名前入力, the name and RETURN.
std::string typed(const std::string& name) { return CR + CR + name + CR; }

// The three answers to a question, and what each leaves.
struct Answer {
  const char* what;
  std::string key;
  bool yes;
};
const Answer ANSWERS[] = {{"Y", "Y", true}, {"N", "N", false}, {"ESC", ESC, false}};

// The question's two rows as the window shows them: "テキスト : ", the
// name in 12 cells, then the tail, 44 cells a row.
std::vector<std::string> question_rows(const std::string& name, const std::string& tail) {
  std::string all = sj("テキスト : ") + name + std::string(12 - name.size(), ' ') + sj(tail);
  all.resize(88, ' ');
  return {all.substr(0, 44), all.substr(44)};
}

bool some_snapshot_shows(int column, int row, const std::vector<std::string>& rows) {
  for (const ScreenSnapshot& s : snapshots()) {
    bool all = true;
    for (std::size_t i = 0; i < rows.size() && all; ++i)
      all = snapshot_row(s, row + static_cast<int>(i), column, static_cast<int>(rows[i].size())) == rows[i];
    if (all) return true;
  }
  return false;
}

const char CHANGED_TAIL[] = " のファイルが外部で変更されています。上書きしますか？";
const char OPEN_TAIL[] = " で編集中のファイルです。上書きしますか？";

class SaveGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    dos_reset_drives();
    ASSERT_EQ(dos_map_drive(2, dir.path.c_str()), 0);  // C: is the test's directory
    split_display = 1;
    console_take_bells();
  }
  void TearDown() override {
    stop_snapshots();
    sys_clear_key_queue();
    reset_program_state();
    dos_reset_drives();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // Runs the command loop on `keys`; with `ends` the loop must end with the
  // exit right after them, else it runs until they are gone.
  void loop(const std::string& keys, bool ends = true) {
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
    if (ends) sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(&SENTINEL), 1, 0);
    start_snapshots();
    command_loop();
    stop_snapshots();
    if (ends) {
      EXPECT_EQ(read_key(), SENTINEL) << "the loop did not end right after its keys";
    }
    sys_clear_key_queue();
    EXPECT_EQ(popup_stack.count, 1) << "a window was left open";
    for (int i = 0; i < text_count; ++i) EXPECT_SLOT_OK(slots[i]);
  }

  // Starts afresh: no texts, the directory emptied.
  void reset() {
    free_text(0);
    free_text(1);
    text_count = 0;
    std::system(("rm -rf '" + dir.path + "'/*").c_str());
  }

  WorkingTempDir dir;
};

// The same file in both windows: the second save asks, since the first one
// changed the file under it.
TEST_F(SaveGuard, TheSameFileInBothWindows) {
  for (const Answer& a : ANSWERS) {
    SCOPED_TRACE(a.what);
    reset();
    dir.write("c.txt", "c\r\n");
    // Opened twice (the notice says so and takes a key), typed into and
    // saved above, then typed into below and saved there.
    std::string keys = typed("c.txt") + F1 + "O" + typed("c.txt") + "k";
    keys += F1 + "M" + "u" + F2 + "SY";
    keys += F1 + "M" + "l" + F2 + "SY" + a.key;
    // Whichever text stays modified is declined at the exit.
    loop(keys + F5 + "EN");
    EXPECT_TRUE(some_snapshot_shows(18, 10, {sj("このファイルは他のウインドウでも編集中です。"),
                                             sj("何かキーを押してください。") + std::string(18, ' ')}));
    EXPECT_TRUE(some_snapshot_shows(18, 5, question_rows("c.txt", CHANGED_TAIL)));
    EXPECT_EQ(dir.read("c.txt"), a.yes ? "lc\r\n" : "uc\r\n");
    EXPECT_EQ(dir.read("c.BAK"), a.yes ? "uc\r\n" : "c\r\n");
  }
}

// Each way of opening the file the other window shows tells so, and any key
// goes on; a file of its own tells nothing.
TEST_F(SaveGuard, OpeningTheOtherWindowsFileShowsANotice) {
  const std::vector<std::string> notice_rows = {sj("このファイルは他のウインドウでも編集中です。"),
                                                sj("何かキーを押してください。") + std::string(18, ' ')};
  const struct {
    const char* what;
    std::string keys;  // after c.txt is open above
    bool notice;
  } cases[] = {
      {"F1 O", F1 + "O" + typed("c.txt") + "k", true},
      {"F2 L below", F1 + "O" + typed("o.txt") + F2 + "L" + typed("c.txt") + "k", true},
      {"F2 L above, onto the file below", F1 + "O" + typed("o.txt") + F1 + "M" + F2 + "L" + typed("o.txt") + "k", true},
      {"another file", F1 + "O" + typed("o.txt"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    dir.write("c.txt", "c\r\n");
    dir.write("o.txt", "o\r\n");
    loop(typed("c.txt") + c.keys + F5 + "E");
    EXPECT_EQ(some_snapshot_shows(18, 10, notice_rows), c.notice);
  }
}

// A file changed by someone else while it is open, met by every way a text
// is saved under its own name.
TEST_F(SaveGuard, AFileChangedElsewhereIsNotWrittenOverUnasked) {
  const std::string appended = "x\r\nshell appended\r\n";
  struct Way {
    const char* what;
    bool two_texts;  // other.txt open below, the changed text above
    std::string keys_before_answer, keys_after_yes, tail_after_yes, tail_after_no;
  } ways[] = {
      {"F2 S", false, F2 + "SY", "", "", F5 + "EN"},
      {"F2 U", false, F2 + "U", "", "", F5 + "EN"},
      // N and ESC at the exit's second question cancel the exit.
      {"the exit", false, F5 + "EY", "", "-", F5 + "EN"},
      {"the window close", true, F1 + "CY", "", "", F5 + "EN"},
      {"the load's save question", false, F2 + "LY", typed("other.txt"), "", F5 + "EN"},
  };
  for (const Way& w : ways) {
    for (const Answer& a : ANSWERS) {
      SCOPED_TRACE(std::string(w.what) + ", " + a.what);
      reset();
      dir.write("ext.txt", "x\r\n");
      dir.write("other.txt", "o\r\n");
      std::string open = typed("ext.txt");
      if (w.two_texts) open += F1 + "O" + typed("other.txt") + F1 + "M";
      loop(open + "a", false);
      ASSERT_EQ(slots[0].modified, 1);
      dir.write("ext.txt", appended);
      std::string keys = w.keys_before_answer + a.key;
      if (a.yes) {
        keys += w.keys_after_yes;
        if (w.tail_after_yes != "-") keys += w.tail_after_yes + F5 + "E";
      } else {
        keys += w.tail_after_no;
      }
      loop(keys);
      EXPECT_TRUE(some_snapshot_shows(18, 5, question_rows("ext.txt", CHANGED_TAIL)));
      EXPECT_EQ(dir.read("ext.txt"), a.yes ? "ax\r\n" : appended);
      if (a.yes) {
        EXPECT_EQ(dir.read("ext.BAK"), appended) << "the backup as usual";
      } else {
        EXPECT_FALSE(dir.exists("ext.BAK"));
      }
    }
  }
}

// The ways a file can differ from what the text remembers, each asked
// about at F2 S; a file that is as it was asks nothing, also right after
// the text's own saves.
TEST_F(SaveGuard, EveryKindOfChangeAsks) {
  struct Change {
    const char* what;
    void (*change)(const TempDir& d);
    bool asks;
    bool save_fails = false;  // after yes: reported (a key), the text still modified
  } changes[] = {
      {"none", [](const TempDir&) {}, false},
      {"appended to", [](const TempDir& d) { d.write("f.txt", "f\r\nmore\r\n"); }, true},
      // Same size, within the same moment: only the bytes tell.
      {"rewritten, same size and time",
       [](const TempDir& d) {
         struct stat st;
         stat(d.host("f.txt").c_str(), &st);
         d.write("f.txt", "F\r\n");
         struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
         utimensat(AT_FDCWD, d.host("f.txt").c_str(), times, 0);
       },
       true},
      {"replaced",
       [](const TempDir& d) {
         d.write("g.txt", "f\r\n");
         std::rename(d.host("g.txt").c_str(), d.host("f.txt").c_str());
       },
       true},
      {"removed", [](const TempDir& d) { unlink(d.host("f.txt").c_str()); }, true},
      // A name that cannot be looked at counts as changed; the save that
      // yes asks for then fails as any save there would.
      {"no longer to be examined (a loop of links)",
       [](const TempDir& d) {
         unlink(d.host("f.txt").c_str());
         symlink("f.txt", d.host("f.txt").c_str());
       },
       true, true},
  };
  for (const Change& c : changes) {
    for (const Answer& a : ANSWERS) {
      SCOPED_TRACE(std::string(c.what) + ", " + a.what);
      reset();
      dir.write("f.txt", "f\r\n");
      // Saved twice at once: the text's own saves ask nothing.
      loop(typed("f.txt") + "1" + F2 + "SY" + "2" + F2 + "SY" + "3", false);
      ASSERT_EQ(dir.read("f.txt"), "12f\r\n");
      c.change(dir);
      const std::string changed = dir.exists("f.txt") ? dir.read("f.txt") : "(none)";
      if (!c.asks) {
        if (!a.yes) continue;
        loop(F2 + "SY" + F5 + "E");
        EXPECT_FALSE(some_snapshot_shows(18, 5, question_rows("f.txt", CHANGED_TAIL)));
        EXPECT_EQ(dir.read("f.txt"), "123f\r\n");
        continue;
      }
      const bool saved = a.yes && !c.save_fails;
      loop(F2 + "SY" + a.key + (a.yes && c.save_fails ? "k" : "") + F5 + "E" + (saved ? "" : "N"));
      EXPECT_TRUE(some_snapshot_shows(18, 5, question_rows("f.txt", CHANGED_TAIL)));
      EXPECT_EQ(dir.exists("f.txt") ? dir.read("f.txt") : "(none)", saved ? "123f\r\n" : changed);
      if (a.yes && c.save_fails) {
        EXPECT_TRUE(some_snapshot_shows(26, 13, {sj("ファイルがオープンできません")})) << "reported as ever";
      }
    }
  }
}

// A save-as or region save onto the file of an open text asks; after yes
// that text is modified, and its own save asks in turn.
TEST_F(SaveGuard, ASaveAsOrRegionSaveOntoAnOpenTextsFile) {
  const std::string abc = "a\r\nb\r\nc\r\n";
  struct Way {
    const char* what;
    bool from_other;      // b.txt opened below and saved from there
    std::string keys;
    std::string written;  // a.txt after yes
    std::string own;      // a.txt once its text is saved
    int16_t modified_if_not;
  } ways[] = {
      {"a region save onto its own file", false, DOWN + F9 + F8 + "S" + typed("a.txt"), "b\r\n", abc, 0},
      {"a save-as onto its own file", false, "x" + F2 + "T" + typed("a.txt"), "xa\r\nb\r\nc\r\n",
       "xa\r\nb\r\nc\r\n", 1},
      {"a save-as onto the other window's file", true, F1 + "M" + F2 + "T" + typed("a.txt"), "bee\r\n", abc, 0},
      {"a region save onto the other window's file", true, F1 + "M" + F9 + F8 + "S" + typed("a.txt"), "bee\r\n",
       abc, 0},
  };
  for (const Way& w : ways) {
    for (const Answer& a : ANSWERS) {
      SCOPED_TRACE(std::string(w.what) + ", " + a.what);
      reset();
      dir.write("a.txt", abc);
      dir.write("b.txt", "bee\r\n");
      std::string open = typed("a.txt");
      if (w.from_other) open += F1 + "O" + typed("b.txt");
      loop(open, false);
      loop(w.keys + a.key, false);
      EXPECT_TRUE(some_snapshot_shows(18, 5, question_rows("a.txt", OPEN_TAIL)));
      EXPECT_EQ(dir.read("a.txt"), a.yes ? w.written : abc);
      EXPECT_EQ(dir.exists("a.BAK"), a.yes);
      EXPECT_EQ(slots[0].modified, a.yes ? 1 : w.modified_if_not);
      if (w.from_other) {
        EXPECT_EQ(slots[1].modified, 0);
      }
      if (!a.yes) continue;
      // The text of a.txt still holds its lines: its save asks, and yes
      // writes them back.
      loop(F2 + "SY" + "Y" + F5 + "E");
      EXPECT_TRUE(some_snapshot_shows(18, 5, question_rows("a.txt", CHANGED_TAIL)));
      EXPECT_EQ(dir.read("a.txt"), w.own);
      EXPECT_EQ(dir.read("a.BAK"), w.written);
    }
  }
}

}  // namespace
