// The window commands on texts built in memory: switch, open, close, split display.
#include "frame/window_commands.h"

#include <gtest/gtest.h>

#include "frame/command_fixture.h"

namespace {

class WindowCommands : public CommandFixture {};

TEST_F(WindowCommands, WindowAndSplitCommandsOnlyBeepWithOneText) {
  open_one({"abc", "def"});
  using Command = void (*)();
  // The three commands run one after another on the same text, so each must leave everything as it
  // found it for the next pass to hold. One bell is expected per pass, which also means that
  // taking the bells clears their count.
  for (Command command : {window_switch, window_close, split_display_command}) {
    command();
    EXPECT_EQ(console_take_bells(), 1);
    EXPECT_EQ(text_count, 1);
    EXPECT_EQ(current_text, 0);
    EXPECT_EQ(split_display, 1);
    // The split flag is on, yet the height is the full 24: the flag halves the window only when
    // two texts are open.
    EXPECT_EQ(window_height, 24);
    EXPECT_NE(slots[0].first, nullptr);
    EXPECT_SLOT_OK(slots[0]);
  }
}

TEST_F(WindowCommands, OpeningAThirdTextOnlyBeeps) {
  open_two();
  EXPECT_EQ(window_open(), 0);
  EXPECT_EQ(console_take_bells(), 1);
  EXPECT_EQ(text_count, 2);
  EXPECT_EQ(current_text, 0);
}

TEST_F(WindowCommands, ClosingTextZeroMovesTextOneIntoSlotZero) {
  open_two(3, 5);
  // The record's address is kept to show below that closing hands text 1's own lines to slot 0
  // rather than building new ones.
  LineRec* second_first = slots[1].first;
  window_close();
  EXPECT_EQ(text_count, 1);
  EXPECT_EQ(current_text, 0);
  EXPECT_EQ(current_slot, &slots[0]);
  EXPECT_EQ(slots[0].first, second_first);
  EXPECT_EQ(slots[0].line_count, 5);
  EXPECT_EQ(slots[1].first, nullptr);
  // base_name points into the path buffer of its own slot. Moving a slot member by member would
  // leave it pointing into slots[1].path, so these two checks bound it to slot 0's buffer before
  // the name itself is compared.
  EXPECT_GE(slots[0].base_name, slots[0].path);
  EXPECT_LT(slots[0].base_name, slots[0].path + PATH_CAPACITY);
  EXPECT_STREQ(slots[0].base_name, "SECOND.TXT");
  EXPECT_EQ(window_height, 24);
  EXPECT_SLOT_OK(slots[0]);
  // Its own name on the status row, now at the top of the screen.
  EXPECT_EQ(screen_text(0, 66, 13), "SECOND.TXT   ");
  EXPECT_EQ(console_take_bells(), 0);
}

TEST_F(WindowCommands, ClosingTextOneLeavesTextZeroCurrent) {
  open_two(3, 5);
  LineRec* first_first = slots[0].first;
  // The index and the pointer name the same text and have to be changed together.
  current_text = 1;
  current_slot = &slots[1];
  window_close();
  EXPECT_EQ(text_count, 1);
  EXPECT_EQ(current_text, 0);
  EXPECT_EQ(current_slot, &slots[0]);
  EXPECT_EQ(slots[0].first, first_first);
  EXPECT_EQ(slots[1].first, nullptr);
  EXPECT_EQ(window_height, 24);
  EXPECT_EQ(screen_text(0, 66, 13), "FIRST.TXT    ");
}

TEST_F(WindowCommands, ClosingWithSplitDisplayOffKeepsTheFullWindow) {
  // Set before the texts are opened, so that both get the full window from the start.
  split_display = 0;
  open_two();
  window_close();
  EXPECT_EQ(split_display, 0);
  EXPECT_EQ(window_height, 24);
  EXPECT_EQ(text_count, 1);
}

TEST_F(WindowCommands, SplitDisplayOnFitsTheCursorToTheLastTextRow) {
  split_display = 0;
  open_two(30, 3);
  put_cursor(slots[0], 20, 1);
  split_display_command();
  EXPECT_EQ(split_display, 1);
  EXPECT_EQ(window_height, 12);
  EXPECT_EQ(slots[0].top_line, 10);
  // The top line's number and its record describe the same place, so a scroll has to move both.
  EXPECT_EQ(slots[0].top_record, record_at(slots[0], 10));
  EXPECT_EQ(slots[0].cursor_line, 20);
  EXPECT_SLOT_OK(slots[0]);
  // Both status rows are drawn: text 1's begins row 12.
  EXPECT_EQ(screen_text(0, 66, 9), "FIRST.TXT");
  EXPECT_EQ(screen_text(12, 66, 10), "SECOND.TXT");
}

TEST_F(WindowCommands, SplitDisplayOnLeavesAVisibleCursorAlone) {
  split_display = 0;
  open_two(30, 3);
  put_cursor(slots[0], 11, 1);
  split_display_command();
  EXPECT_EQ(slots[0].top_line, 1);
  EXPECT_EQ(slots[0].top_record, slots[0].first);
}

TEST_F(WindowCommands, SplitDisplayOffGivesTheCurrentTextTheWholeScreen) {
  open_two(3, 3);
  current_text = 1;
  current_slot = &slots[1];
  split_display_command();
  EXPECT_EQ(split_display, 0);
  EXPECT_EQ(window_height, 24);
  // Text 1's status row now stands on row 0, with its number.
  EXPECT_EQ(screen_text(0, 66, 10), "SECOND.TXT");
  // Texts are numbered from 1 on the screen, so current_text 1 shows as 2.
  EXPECT_EQ(screen_text(0, 39, 1), "2");
}

TEST_F(WindowCommands, SwitchingFitsTheOtherTextsWindow) {
  split_display = 0;
  open_two(3, 40);
  // Text 1's cursor was placed while its window had 23 rows.
  put_cursor(slots[1], 20, 1);
  // Text 0 is current here. Only its window is fitted to the new height, and text 1 keeps its old
  // top line until window_switch makes it current.
  split_display_command();
  EXPECT_EQ(slots[1].top_line, 1);  // not current: not fitted yet
  window_switch();
  EXPECT_EQ(current_text, 1);
  EXPECT_EQ(current_slot, &slots[1]);
  EXPECT_EQ(slots[1].top_line, 10);
  EXPECT_EQ(slots[1].top_record, record_at(slots[1], 10));
  EXPECT_SLOT_OK(slots[1]);
  window_switch();
  EXPECT_EQ(current_text, 0);
  EXPECT_EQ(slots[0].top_line, 1);
  EXPECT_EQ(console_take_bells(), 0);
}

TEST_F(WindowCommands, ClosingAModifiedTextAsksFirst) {
  // Both texts exist only in memory, so a FIRST.TXT on disk after the close could only come from a
  // save that "N" should have prevented.
  open_two(2, 2);
  slots[0].modified = 1;
  keys("N");
  window_close();
  EXPECT_EQ(text_count, 1);
  EXPECT_STREQ(slots[0].base_name, "SECOND.TXT");
  struct stat st;
  EXPECT_NE(stat(host_file("FIRST.TXT").c_str(), &st), 0);
  expect_keys_used();
}

TEST_F(WindowCommands, EscAtTheCloseQuestionKeepsBothTexts) {
  // Both slots are tried because closing text 0 would also move text 1 down, while closing text 1
  // moves nothing. The record addresses and names show that neither happened.
  for (int closing : {0, 1}) {
    SCOPED_TRACE(closing);
    open_two(2, 3);
    current_text = static_cast<int16_t>(closing);
    current_slot = &slots[closing];
    slots[closing].modified = 1;
    LineRec* firsts[2] = {slots[0].first, slots[1].first};
    keys("<ESC>");
    window_close();
    EXPECT_EQ(text_count, 2);
    EXPECT_EQ(current_text, closing);
    EXPECT_EQ(slots[0].first, firsts[0]);
    EXPECT_EQ(slots[1].first, firsts[1]);
    EXPECT_STREQ(slots[0].base_name, "FIRST.TXT");
    EXPECT_STREQ(slots[1].base_name, "SECOND.TXT");
    EXPECT_EQ(slots[closing].modified, 1);
    EXPECT_EQ(slots[1 - closing].modified, 0);
    EXPECT_EQ(window_height, 12);
    EXPECT_EQ(console_take_bells(), 0);  // nothing to report
    // Only the main window is left on the stack, so the question's own window has been closed
    // again.
    EXPECT_EQ(popup_stack.count, 1);
    struct stat st;
    EXPECT_NE(stat(host_file(closing ? "SECOND.TXT" : "FIRST.TXT").c_str(), &st), 0) << "saved";
    expect_keys_used();
    // open_two fills the slots anew on the next pass, so the lines of this pass are released
    // first.
    for (int i = 0; i < SLOT_COUNT; ++i) free_slot_lines(i);
  }
}

TEST_F(WindowCommands, ClosingAModifiedTextSavesItOnYes) {
  open_two(2, 2);
  current_text = 1;
  current_slot = &slots[1];
  slots[1].modified = 1;
  keys("Y");
  window_close();
  EXPECT_EQ(text_count, 1);
  // CR LF stands between the lines and not after the last one.
  EXPECT_EQ(read_file(host_file("SECOND.TXT")), "line 1\r\nline 2");
  expect_keys_used();
}

TEST_F(WindowCommands, ATextWhoseSaveFailedIsNotClosed) {
  open_two(2, 2);
  // The path leads into a directory that this test does not create, which makes the save fail
  // after "Y".
  set_text_path(&slots[0], dos_file("NODIR\\FIRST.TXT").c_str());
  slots[0].modified = 1;
  LineRec* first = slots[0].first;
  keys("Y<CR>");
  window_close();
  EXPECT_EQ(text_count, 2);
  EXPECT_EQ(slots[0].first, first);
  // The text stays marked as modified, so a later close asks about it again.
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(console_take_bells(), 1);
  EXPECT_EQ(popup_stack.count, 1);
  expect_keys_used();
}

}  // namespace
