// The save question before a modified text is closed, replaced or left.
#include "frame/save_questions.h"

#include <gtest/gtest.h>

#include "frame/command_fixture.h"

namespace {

// ask_save_if_modified gives 0 when the caller may go on, whether the text was saved or declined,
// SAVE_QUESTION_CANCELLED when the user backed out, and 1 when the save or the question itself
// failed, with the reason in error_code.
class SaveQuestion : public CommandFixture {};

TEST_F(SaveQuestion, SaveQuestionOnlyForAModifiedText) {
  open_one({"abc"});
  EXPECT_EQ(ask_save_if_modified(0), 0);  // reads no key
  EXPECT_EQ(popup_stack.count, 1);
  struct stat st;
  EXPECT_NE(stat(host_file("ONLY.TXT").c_str(), &st), 0);
}

TEST_F(SaveQuestion, SaveQuestionAnswers) {
  // RETURN takes the selected answer, at first yes; DOWN moves to no. ESC cancels from either one.
  // Declining leaves the modified flag set.
  struct Case {
    const char* keys;
    int saved;
    int result;
  } cases[] = {{"Y", 1, 0},    {"y", 1, 0},          {"<CR>", 1, 0},
               {"N", 0, 0},    {"<DOWN><CR>", 0, 0}, {"<ESC>", 0, SAVE_QUESTION_CANCELLED},
               {"<DOWN><ESC>", 0, SAVE_QUESTION_CANCELLED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    open_one({"abc", "def"});
    slots[0].modified = 1;
    // A file from an earlier round would look like a save, while an empty read here has to mean
    // that nothing was written.
    unlink(host_file("ONLY.TXT").c_str());
    keys(c.keys);
    EXPECT_EQ(ask_save_if_modified(0), c.result);
    EXPECT_EQ(slots[0].modified, c.saved ? 0 : 1);
    EXPECT_EQ(read_file(host_file("ONLY.TXT")), c.saved ? "abc\r\ndef" : "");
    EXPECT_EQ(popup_stack.count, 1);
    expect_keys_used();
    free_slot_lines(0);
  }
}

TEST_F(SaveQuestion, SaveQuestionGivesAFailedSaveBack) {
  open_one({"abc"});
  // The directory is missing, so the save cannot open its file.
  set_text_path(&slots[0], dos_file("NODIR\\ONLY.TXT").c_str());
  slots[0].modified = 1;
  keys("Y");
  EXPECT_EQ(ask_save_if_modified(0), 1);
  EXPECT_EQ(error_code, ERR_OPEN);
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(popup_stack.count, 1);  // the writing notice is closed again
  EXPECT_EQ(console_take_bells(), 0);  // reporting is the caller's
  expect_keys_used();
}

TEST_F(SaveQuestion, SaveQuestionNamesTheTextInItsWindow) {
  open_one({"abc"});
  slots[0].modified = 1;
  const int attr = settings.wincolor & 0xFF;
  queue_keys("\x1B");
  EXPECT_EQ(ask_save_if_modified(0), SAVE_QUESTION_CANCELLED);
  stop_recording();
  ASSERT_EQ(windows_seen().size(), 1u);
  // The first window is the question, 44 cells by 2 rows at column 18, row 5; the second holds the
  // two answers.
  EXPECT_EQ(windows_seen()[0], (std::vector<WindowSeen>{{18, 5, 44, 2, attr}, {30, 10, 9, 2, attr}}));
  // The name takes a field of 12 cells; the view wraps the rest.
  EXPECT_EQ(snapshot_row(snapshots()[0], 5, 18, 44), padded("テキスト : ONLY.TXT     が修正されています。", 44));
  EXPECT_EQ(snapshot_row(snapshots()[0], 6, 18, 44), padded("セーブしますか？", 44));
  EXPECT_EQ(slots[0].modified, 1);
}

// A question that cannot be shown must not let the text be dropped unasked.
TEST_F(SaveQuestion, SaveQuestionWithoutAWindowIsAMemoryError) {
  open_one({"abc"});
  slots[0].modified = 1;
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(1, 1, 2, 1, settings.wincolor), 0);
  // The popup stack is full by now. Clearing the code first proves that the call below sets it.
  error_code = 0;
  EXPECT_EQ(ask_save_if_modified(0), 1);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(slots[0].modified, 1);
  // The failed attempt must neither add a window nor close one that it did not open.
  EXPECT_EQ(popup_stack.count, POPUP_LIMIT);
  while (popup_stack.count > 1) popup_close_framed();
  struct stat st;
  EXPECT_NE(stat(host_file("ONLY.TXT").c_str(), &st), 0);
}

}  // namespace
