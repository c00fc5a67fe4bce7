// The menus of F1 to F5 and the commands behind their items, on texts built
// in memory.
#include "frame/menu_commands.h"

#include <gtest/gtest.h>

#include "frame/command_fixture.h"
#include "frame/command_loop.h"
#include "frame/window_commands.h"
#include "system/printer.h"

namespace {

// Drives the menu commands with queued keys and checks what they leave behind: the text slots, the
// bytes saved or printed, the bells and the pop-up stack. The layout tests instead record the
// windows standing at each key read and compare places, sizes and attributes. Keys are queued
// before the call, because the command reads them itself, and a popup_stack.count of 1 afterwards
// means that its windows are closed again.
class MenuCommands : public CommandFixture {};

TEST_F(MenuCommands, WindowMenuItemsByLetter) {
  open_two(3, 4);
  keys("m");
  window_menu();
  EXPECT_EQ(current_text, 1);
  keys("<ESC>");
  window_menu();
  EXPECT_EQ(current_text, 1);
  EXPECT_EQ(text_count, 2);
  // With two texts open, O only rings the bell. It adds no text, since the single C that follows
  // brings the count from two to one.
  keys("O");
  window_menu();
  EXPECT_EQ(console_take_bells(), 1);
  keys("C");
  window_menu();
  EXPECT_EQ(text_count, 1);
  EXPECT_EQ(current_text, 0);
  EXPECT_EQ(slots[0].line_count, 3);  // text 1 was current and closed
  expect_keys_used();
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(MenuCommands, FunctionKeysOpenTheirMenus) {
  open_two();
  keys("b");
  function_key_menu(0x24);  // F4: mode menu, split display off
  EXPECT_EQ(split_display, 0);
  keys("s");
  function_key_menu(0x25);  // F5: system menu, the shell
  EXPECT_EQ(popup_stack.count, 1);
  function_key_menu(0x26);  // not a menu key: reads nothing
  expect_keys_used();
}

TEST_F(MenuCommands, ExitOnlySetsTheQuitFlag) {
  open_one({"abc"});
  slots[0].modified = 1;
  quit_flag = 0;
  keys("e");
  system_menu();
  EXPECT_EQ(quit_flag, 1);
  // The questions are the loop's, at the end of the pass.
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(popup_stack.count, 1);
  expect_keys_used();
  // quit_flag is global, so it is cleared here to keep this exit from reaching a later test.
  quit_flag = 0;
}

TEST_F(MenuCommands, ModeMenuSwitchesTheCurrentText) {
  open_two();
  current_text = 1;
  // current_text and current_slot name the same text in two ways, so they are moved together.
  current_slot = &slots[1];
  keys("S");
  mode_menu();
  keys("D");
  mode_menu();
  keys("J");
  mode_menu();
  EXPECT_EQ(slots[1].insert_mode, 0);
  EXPECT_EQ(slots[1].indent_mode, 0);
  EXPECT_EQ(slots[1].free_mode, 1);
  // The first text keeps its starting modes, which shows that the menu changed only the current
  // one.
  EXPECT_EQ(slots[0].insert_mode, 1);
  EXPECT_EQ(slots[0].free_mode, 0);
  expect_keys_used();
}

TEST_F(MenuCommands, SaveCurrentAskedYesSavesAndClearsModified) {
  open_two(2, 2);
  slots[0].modified = 1;
  keys("SY");
  text_menu();
  // CR LF stands between the lines and not after the last, so two lines give 6 + 2 + 6 = 14 bytes.
  EXPECT_EQ(read_file(host_file("FIRST.TXT")), "line 1\r\nline 2");
  EXPECT_EQ(slots[0].modified, 0);
  EXPECT_EQ(popup_stack.count, 1);
  expect_keys_used();
}

TEST_F(MenuCommands, SaveCurrentAnsweredNoOrEscSavesNothing) {
  open_two(2, 2);
  slots[0].modified = 1;
  for (const char* answer : {"N", "<ESC>"}) {
    SCOPED_TRACE(answer);
    keys(std::string("S") + answer);
    text_menu();
    struct stat st;
    // The text exists only in memory until it is saved, so a refused save must leave no file at
    // all.
    EXPECT_NE(stat(host_file("FIRST.TXT").c_str(), &st), 0);
    EXPECT_EQ(slots[0].modified, 1);
    EXPECT_EQ(popup_stack.count, 1);
    expect_keys_used();
  }
}

TEST_F(MenuCommands, AFailedSaveIsReportedAndKeepsModified) {
  open_one({"abc"});
  set_text_path(&slots[0], dos_file("NODIR\\ONLY.TXT").c_str());
  slots[0].modified = 1;
  keys("SY<CR>");  // the last key closes the error report
  text_menu();
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(error_code, ERR_OPEN);
  EXPECT_EQ(console_take_bells(), 1);
  EXPECT_EQ(popup_stack.count, 1);
  expect_keys_used();
}

TEST_F(MenuCommands, PrintSendsTheCurrentText) {
  open_two(2, 3);
  // The second text becomes current; its three lines in the output tell it from the first, which
  // has two.
  window_switch();
  std::string printer = host_file("printer.out");
  sys_printer_set_target(printer.c_str());
  keys("P");
  text_menu();
  sys_printer_set_target(nullptr);
  EXPECT_EQ(read_file(printer), "line 1\r\nline 2\r\nline 3");
  EXPECT_EQ(popup_stack.count, 1);
  expect_keys_used();
}

TEST_F(MenuCommands, EachMenuOpensUnderItsLabelWithItsItems) {
  open_one({"abc"});
  const int attr = settings.wincolor & 0xFF;
  struct Case {
    int code;
    int column;
    // In screen columns, set by the widest item, with kana and kanji taking two each: "M/ " is 3
    // and the seven characters after it 14, which gives 17.
    int width;
    std::vector<const char*> items;  // UTF-8
  } cases[] = {
      {0x21, 4, 17, {"M/ ウインドウ変更", "O/ ウインドウ開", "C/ ウインドウ閉"}},
      {0x22, 11, 29,
       {"S/ カレントテキストをセーブ", "T/ カレントテキストを別セーブ", "L/ カレントテキストにロード",
        "U/ 全テキストをセーブ", "A/ カレントテキストに追加", "I/ カレントテキストに挿入読",
        "P/ カレントテキストを印刷"}},
      {0x23, 18, 11, {"F/ 検    索", "R/ 連続置換", "S/ 確認置換"}},
      {0x24, 25, 11, {"B/ 分割表示", "S/ 挿入入力", "D/ 段付入力", "J/ 自由移動", "T/ タブ桁数"}},
      {0x25, 32, 9, {"S/ シェル", "E/ 終  了"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    queue_keys("\x1B");
    function_key_menu(c.code);
    stop_recording();
    const int n = static_cast<int>(c.items.size());
    // ESC is the only key read, so there is one recording, taken while the menu stood open.
    ASSERT_EQ(windows_seen().size(), 1u);
    EXPECT_EQ(windows_seen()[0], (std::vector<WindowSeen>{{c.column, 15, c.width, n, attr}}));
    const ScreenSnapshot& shown = snapshots()[0];
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(snapshot_row(shown, 15 + i, c.column, c.width), padded(c.items[i], c.width)) << "item " << i;
      // The first item starts out selected and shows the menu's attribute plus 4, kept within a
      // byte: 0xFE would become 0x02.
      EXPECT_EQ(shown.attr(c.column, 15 + i), i == 0 ? ((attr + 4) & 0xFF) : attr) << "item " << i;
    }
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(console_take_bells(), 0);
  }
}

TEST_F(MenuCommands, SaveItemAsksInItsWindowAboveTheYesNoPrompt) {
  open_one({"abc"});
  slots[0].modified = 1;
  const int attr = settings.wincolor & 0xFF;
  queue_keys("S\x1B");
  text_menu();
  stop_recording();
  ASSERT_EQ(windows_seen().size(), 2u);
  // The second recording is taken at the question's key. The menu's own window is no longer in it:
  // only the question and, four rows lower, the Y/N prompt.
  EXPECT_EQ(windows_seen()[1], (std::vector<WindowSeen>{{25, 13, 30, 1, attr}, {30, 17, 9, 2, attr}}));
  EXPECT_EQ(snapshot_row(snapshots()[1], 13, 25, 30), padded("本当にセーブしてもよいですか？", 30));
  EXPECT_EQ(snapshot_row(snapshots()[1], 17, 30, 9), padded("Y/ は  い", 9));
  EXPECT_EQ(slots[0].modified, 1);
}

// The report of a failing save or print comes while the notice is still open.
TEST_F(MenuCommands, WritingAndPrintingNoticesStandUnderTheErrorReport) {
  const int attr = settings.wincolor & 0xFF;
  open_one({"abc"});
  set_text_path(&slots[0], dos_file("NODIR\\ONLY.TXT").c_str());
  queue_keys("SYQ");
  text_menu();
  stop_recording();
  ASSERT_EQ(windows_seen().size(), 3u);
  // Recordings 0 and 1 belong to the menu and the question; Q is read by the report. The notice
  // comes first in the list because it was opened first, and both are centred on 80 columns: (80 -
  // 10) / 2 = 35 and (80 - 28) / 2 = 26.
  EXPECT_EQ(windows_seen()[2], (std::vector<WindowSeen>{{35, 13, 10, 1, attr}, {26, 13, 28, 1, attr}}));
  EXPECT_EQ(popup_stack.count, 1);

  std::string printer = host_file("NODIR/printer.out");
  sys_printer_set_target(printer.c_str());
  queue_keys("PQ");
  text_menu();
  stop_recording();
  sys_printer_set_target(nullptr);
  // Printing asks no question, so the report is already at the second key, one earlier than for
  // the save.
  ASSERT_EQ(windows_seen().size(), 2u);
  EXPECT_EQ(windows_seen()[1], (std::vector<WindowSeen>{{37, 13, 6, 1, attr}, {26, 13, 28, 1, attr}}));
  EXPECT_EQ(popup_stack.count, 1);
}

}  // namespace
