#include "text/history.h"

#include "support/history_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "frame/command_loop.h"
#include "frame/region_commands.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "search/replacing.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/temp_dir.h"
#include "support/text_build.h"
#include "system/far_heap.h"
#include "system/hold_file.h"
#include "system/keys.h"
#include "text/regions.h"
#include "text/tab_width.h"
#include "text/typing.h"

namespace {

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!popup_stack.base_view) {
      ASSERT_EQ(screen_setup(), 0);
    }
    reset_program_state();
  }
  void TearDown() override {
    reset_program_state();
    EXPECT_TRUE(dir_.empty()) << "a file left in " << dir_.path;
  }
  // The hold file goes into a directory of the test's own.
  WorkingTempDir dir_{"history"};
};

TEST_F(History, UndoAndRedoAgreeWithThePlainModelOfTheSteps) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    std::string failure = run_history(seed, 1500);
    ASSERT_EQ(failure, "") << "seed " << seed;
  }
}

std::string typed(const std::string& bytes) {
  for (unsigned char b : bytes) press({b}, 0);
  return render_text(*current_slot);
}

TEST_F(History, TypedCharactersOnOneLineAreOneStepBrokenByAMoveOrAnotherCommand) {
  build_text(0, "abc$|def");
  current_slot->modified = 0;
  typed("xyz");
  EXPECT_EQ(history_undo_steps(0), 1);
  press({static_cast<unsigned char>(settings.charright)}, 1);
  typed("12");
  EXPECT_EQ(history_undo_steps(0), 2);
  press({KEY_TAB}, 0);
  typed("q");
  EXPECT_EQ(history_undo_steps(0), 4);
  EXPECT_EQ(render_text(*current_slot), "xyza12~~qbc$|def");
  press(code(KEY_F7), 0);
  press(code(KEY_F7), 0);
  EXPECT_EQ(render_text(*current_slot), "xyza12bc$|def");
  EXPECT_EQ(cursor_of(*current_slot), (Cursor{7, 1}));
  press(code(KEY_F7), 0);
  press(code(KEY_F7), 0);
  EXPECT_EQ(render_text(*current_slot), "abc$|def");
  EXPECT_EQ(cursor_of(*current_slot), (Cursor{1, 1}));
  EXPECT_EQ(current_slot->modified, 0) << "back at the saved state";
  press(code(KEY_SHIFT_F7), 0);
  EXPECT_EQ(render_text(*current_slot), "xyzabc$|def");
  EXPECT_EQ(current_slot->modified, 1);
  // A new change drops what could be redone.
  typed("!");
  EXPECT_EQ(history_redo_steps(0), 0);
}

TEST_F(History, ModifiedFollowsTheSavedState) {
  struct Case {
    const char* name;
    std::vector<std::string> actions;  // "t<x>" type, "u" undo, "r" redo, "s" save, "m" move
    int modified;
  };
  const Case cases[] = {
      {"undo back to the loaded text", {"ta", "m", "tb", "u", "u"}, 0},
      {"undo past the save", {"ta", "m", "tb", "s", "u"}, 1},
      {"undo then redo back to the save", {"ta", "s", "u", "r"}, 0},
      {"typing after a save is a step of its own", {"ta", "s", "tb", "u"}, 0},
      {"save after an undo, redo away", {"ta", "m", "tb", "u", "s", "r"}, 1},
      {"saved state dropped with the redo steps", {"ta", "s", "u", "m", "tc", "u"}, 1},
      {"a move alone changes nothing", {"m", "u"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build_text(0, "abc$|def$|ghi");
    current_slot->modified = 0;
    for (const std::string& a : c.actions) {
      if (a[0] == 't') typed(a.substr(1));
      else if (a == "u") press(code(KEY_F7), 0);
      else if (a == "r") press(code(KEY_SHIFT_F7), 0);
      else if (a == "s") current_slot->modified = 0;
      else if (a == "m") press(code(KEY_DOWN), 0);
    }
    EXPECT_EQ(current_slot->modified, c.modified);
  }
}

TEST_F(History, CtrlYOnALongLineThenF7PutsTheRecordsBack) {
  std::string text = "top$|";
  for (int i = 0; i < 5; ++i) text += rep(80, static_cast<char>('a' + i)) + "+|";
  text += "end$|last";
  build_text(0, text);
  place_cursor(3, 5);
  const unsigned long long in_use = far_heap_budget() - far_heap_free();
  for (int i = 0; i < 3; ++i) press({static_cast<unsigned char>(settings.delline)}, 1);
  EXPECT_LT(far_heap_budget() - far_heap_free(), in_use) << "deleted records no longer count";
  for (int i = 0; i < 3; ++i) press(code(KEY_F7), 0);
  EXPECT_EQ(render_text(*current_slot), text);
  EXPECT_EQ(cursor_of(*current_slot), (Cursor{5, 3}));
  EXPECT_EQ(far_heap_budget() - far_heap_free(), in_use);
  EXPECT_SLOT_OK(*current_slot);
}

// At the program's end the records of both texts and those the undo
// history keeps go back at once; the history's own clean-up at exit, which
// runs after, finds nothing left to touch.
TEST_F(History, AtTheEndEveryRecordGoesBackAtOnce) {
  build_text(0, "top$|" + rep(80, 'a') + "+|" + rep(80, 'b') + "+|end$|last");
  place_cursor(2, 1);
  for (int i = 0; i < 2; ++i) press({static_cast<unsigned char>(settings.delline)}, 1);
  ASSERT_GT(history_undo_steps(0), 0);
  EXPECT_EXIT(
      {
        free_all_line_records();
        const bool emptied = slots[0].first == nullptr && slots[1].first == nullptr && history_undo_steps(0) == 0 &&
                             history_bytes() == 0;
        std::exit(emptied ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(History, ReplaceAllOverABigTextIsOneStep) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "the cat and the <88A0>dog sat$|";
  text += "end";
  build_text(0, text);
  const unsigned long long in_use = far_heap_budget() - far_heap_free();
  long count = 0;
  history_begin(0, STEP_COMMAND);
  ASSERT_EQ(replace_all("the", "a longer word", &count), 0);
  history_end();
  EXPECT_EQ(count, 6000);
  const std::string after = render_text(*current_slot);
  ASSERT_NE(after, text);
  EXPECT_EQ(history_undo_steps(0), 1);
  ASSERT_EQ(history_undo(0), 0);
  EXPECT_EQ(render_text(*current_slot), text);
  EXPECT_EQ(cursor_of(*current_slot), (Cursor{1, 1}));
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(far_heap_budget() - far_heap_free(), in_use);
  ASSERT_EQ(history_redo(0), 0);
  EXPECT_EQ(render_text(*current_slot), after);
  EXPECT_SLOT_OK(*current_slot);
}

// Along a line of many records the replacements are made at once; undoing
// them is still one step, and gives back every record as it was, also those
// the line gained or gave up.
TEST_F(History, ReplaceAllAlongALongLineIsOneStep) {
  std::string text = "top$|";
  for (int i = 0; i < 40; ++i)
    text += "the cat and the dog the cat and the dog the cat and the dog the cat and the dog +|";
  text += "the end$|last";
  for (const char* replacement : {"a longer word", "a"}) {
    SCOPED_TRACE(replacement);
    build_text(0, text);
    const unsigned long long in_use = far_heap_budget() - far_heap_free();
    long count = 0;
    history_begin(0, STEP_COMMAND);
    ASSERT_EQ(replace_all("the", replacement, &count), 0);
    history_end();
    EXPECT_EQ(count, 40 * 8 + 1);
    const std::string after = render_text(*current_slot);
    EXPECT_NE(current_slot->line_count, 43);
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(history_undo_steps(0), 1);
    ASSERT_EQ(history_undo(0), 0);
    EXPECT_EQ(render_text(*current_slot), text);
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(far_heap_budget() - far_heap_free(), in_use);
    ASSERT_EQ(history_redo(0), 0);
    EXPECT_EQ(render_text(*current_slot), after);
    EXPECT_SLOT_OK(*current_slot);
  }
}

// A replace-all that runs out of memory along a long line keeps the first
// replacements, made at once; undoing them is one step too.
TEST_F(History, ReplaceAllStoppedForMemoryAlongALongLineIsOneStep) {
  std::string text = "top$|";
  for (int i = 0; i < 40; ++i)
    text += "the cat and the dog the cat and the dog the cat and the dog the cat and the dog +|";
  text += "the end$|last";
  build_text(0, text);
  const unsigned long long budget = far_heap_budget();
  const unsigned long long in_use = budget - far_heap_free();
  // Room for ten more records: far fewer than the line would gain.
  set_far_heap_budget(in_use + LINE_REC_RESERVE + 10 * sizeof(LineRec));
  error_code = 0;
  long count = 0;
  history_begin(0, STEP_COMMAND);
  EXPECT_EQ(replace_all("the", "a longer word", &count), 1);
  history_end();
  set_far_heap_budget(budget);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_GT(count, 0);
  EXPECT_LT(count, 40 * 8 + 1);
  const std::string after = render_text(*current_slot);
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(history_undo_steps(0), 1);
  ASSERT_EQ(history_undo(0), 0);
  EXPECT_EQ(render_text(*current_slot), text);
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(far_heap_budget() - far_heap_free(), in_use);
  ASSERT_EQ(history_redo(0), 0);
  EXPECT_EQ(render_text(*current_slot), after);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(History, TheLimitDropsTheOldestStepsFirst) {
  build_text(0, "abc$|def$|ghi");
  set_history_limit(2000);
  for (int i = 0; i < 40; ++i) press({KEY_TAB}, 0);
  long kept = history_undo_steps(0);
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 40);
  EXPECT_LE(history_bytes(), 2000u);
  const std::string text = render_text(*current_slot);
  for (long i = 0; i < kept; ++i) ASSERT_EQ(history_undo(0), 0);
  EXPECT_EQ(history_undo(0), 1);
  // What is left is the text with the oldest tabs still in it.
  EXPECT_NE(render_text(*current_slot), "abc$|def$|ghi");
  EXPECT_SLOT_OK(*current_slot);
  // A single step larger than the limit forgets the history and still edits.
  set_history_limit(100);
  press({static_cast<unsigned char>(settings.delline)}, 1);
  EXPECT_EQ(history_undo_steps(0), 0);
  EXPECT_EQ(history_bytes(), 0u);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(History, UndoWithoutRoomInTheFarHeapChangesNothing) {
  build_text(0, "one$|two$|three$|four");
  const unsigned long long budget = far_heap_budget();
  press({static_cast<unsigned char>(settings.delline)}, 1);
  press({static_cast<unsigned char>(settings.delline)}, 1);
  const std::string text = render_text(*current_slot);
  set_far_heap_budget(budget - far_heap_free());
  EXPECT_EQ(history_undo(0), 2);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(render_text(*current_slot), text);
  set_far_heap_budget(budget);
  EXPECT_EQ(history_undo(0), 0);
  EXPECT_EQ(render_text(*current_slot), "two$|three$|four");
}

TEST_F(History, EachTextHasItsOwnHistoryAndAChangeOutsideAStepForgetsIt) {
  build_text(1, "second");
  build_text(0, "first");
  typed("x");
  current_text = 1;
  current_slot = &slots[1];
  typed("y");
  EXPECT_EQ(history_undo_steps(0), 1);
  EXPECT_EQ(history_undo_steps(1), 1);
  press(code(KEY_F7), 0);
  EXPECT_EQ(render_text(slots[1]), "second");
  EXPECT_EQ(render_text(slots[0]), "xfirst");
  // The text changed behind the history's back cannot be undone across.
  current_text = 0;
  current_slot = &slots[0];
  type_byte('z');
  EXPECT_EQ(history_undo_steps(0), 0);
  EXPECT_EQ(history_undo(0), 1);
  EXPECT_EQ(render_text(slots[0]), "xzfirst");
}

TEST_F(History, OffRecordsNothing) {
  history_enabled = false;
  build_text(0, "abc");
  typed("x");
  EXPECT_EQ(history_undo_steps(0), 0);
  press(code(KEY_F7), 0);
  EXPECT_EQ(render_text(*current_slot), "xabc");
  history_enabled = true;
}

}  // namespace
