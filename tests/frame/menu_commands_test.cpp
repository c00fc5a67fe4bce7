// The commands of the function-key menus on texts built in memory.
#include "frame/menu_commands.h"
#include "frame/command_loop.h"
#include "frame/file_commands.h"
#include "frame/mode_commands.h"
#include "frame/save_questions.h"
#include "frame/system_commands.h"
#include "frame/window_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/loaded_text.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/screen_snapshot.h"
#include "support/slot_check.h"
#include "support/temp_dir.h"
#include "system/console.h"
#include "system/dos_path.h"
#include "system/frontend.h"
#include "system/headless.h"
#include "system/host_options.h"
#include "system/keys.h"
#include "system/printer.h"
#include "system/std_output.h"
#include "system/video.h"
#include "text/text_store.h"

namespace {

// Builds a text of `lines` in slot `slot`: every line but the last ends
// with a CR, as the loader leaves a file without a final line break.
void make_text(int slot, const std::vector<std::string>& lines, const std::string& dos_path) {
  TextSlot& s = slots[slot];
  std::memset(&s, 0, sizeof s);
  LineRec* prev = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineRec* r = new_line_rec();
    ASSERT_NE(r, nullptr);
    std::string bytes = lines[i];
    if (i + 1 < lines.size()) bytes += '\r';
    ASSERT_LE(bytes.size(), 80u);
    std::memcpy(r->text, bytes.data(), bytes.size());
    r->length = static_cast<int16_t>(bytes.size());
    r->prev = prev;
    if (prev) prev->next = r;
    else s.first = r;
    prev = r;
  }
  s.last = prev;
  s.line_count = static_cast<LineNo>(lines.size());
  set_text_path(&s, dos_path.c_str());
  s.cursor_column = 1;
  s.cursor_line = 1;
  s.left_column = 1;
  s.top_line = 1;
  s.top_record = s.first;
  s.current = s.first;
  s.insert_mode = 1;
  s.indent_mode = 1;
  s.tab_width = 8;
}

std::vector<std::string> numbered_lines(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
  return v;
}

// Puts the cursor on record `line` without touching the window.
void put_cursor(TextSlot& s, LineNo line, int column) {
  LineRec* r = s.first;
  for (LineNo k = 1; k < line; ++k) r = r->next;
  s.current = r;
  s.cursor_line = line;
  s.cursor_column = static_cast<int16_t>(column);
}

LineRec* record_at(const TextSlot& s, LineNo line) {
  LineRec* r = s.first;
  for (LineNo k = 1; k < line; ++k) r = r->next;
  return r;
}

// The single-byte characters of a screen row from `column` on.
std::string screen_text(int row, int column, int count) {
  std::string out;
  for (int c = column; c < column + count; ++c) out += static_cast<char>(vram_char(row * ROW_BYTES + c * 2) & 0xFF);
  return out;
}

void set_env(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys for the dialogs, in the headless notation. Every key given must be
// read: expect_keys_used() checks that none is left over.
void feed_keys(const std::string& dir, const std::string& notation) {
  std::string file = dir + "/keys";
  {
    std::ofstream out(file);
    out << notation;
  }
  if (!frontend_headless()) {
    host_options.keys_file = file;
    ASSERT_EQ(frontend_start(), 0);
  } else {
    ASSERT_EQ(headless_start(file, "", ""), 0);
  }
}

void expect_keys_used() {
  KeyEvent ev;
  EXPECT_FALSE(headless_next_key(&ev)) << "a key was left unread";
}

class MenuCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    set_stdout_sink(console_write);
    console_reset();
    ASSERT_EQ(screen_setup(), 0);
    split_display = 1;
    ASSERT_EQ(host_to_dos_path(dir_.path.c_str(), dos_dir_), 0);
    console_take_bells();
    // No test may start the user's own interpreter.
    const char* old = std::getenv("COMSPEC");
    had_comspec_ = old != nullptr;
    if (old) old_comspec_ = old;
    set_env("COMSPEC", "");
  }

  void TearDown() override {
    set_env("COMSPEC", had_comspec_ ? old_comspec_.c_str() : nullptr);
    reset_program_state();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  void keys(const std::string& notation) { feed_keys(dir_.path, notation); }

  std::string dos_file(const std::string& name) const { return dos_dir_ + "\\" + name; }
  std::string host_file(const std::string& name) const { return dir_.host(name); }

  // Two texts as the command loop leaves them on entry.
  void open_two(int lines0 = 3, int lines1 = 3) {
    make_text(0, numbered_lines(lines0), dos_file("FIRST.TXT"));
    make_text(1, numbered_lines(lines1), dos_file("SECOND.TXT"));
    text_count = 2;
    current_text = 0;
    current_slot = &slots[0];
    window_height = split_display ? 12 : 24;
  }

  void open_one(const std::vector<std::string>& lines) {
    make_text(0, lines, dos_file("ONLY.TXT"));
    text_count = 1;
    current_text = 0;
    current_slot = &slots[0];
    window_height = 24;
  }

  TempDir dir_{"menus"};
  std::string dos_dir_;
  bool had_comspec_ = false;
  std::string old_comspec_;
};

TEST_F(MenuCommands, WindowAndSplitCommandsOnlyBeepWithOneText) {
  open_one({"abc", "def"});
  using Command = void (*)();
  for (Command command : {window_switch, window_close, split_display_command}) {
    command();
    EXPECT_EQ(console_take_bells(), 1);
    EXPECT_EQ(text_count, 1);
    EXPECT_EQ(current_text, 0);
    EXPECT_EQ(split_display, 1);
    EXPECT_EQ(window_height, 24);
    EXPECT_NE(slots[0].first, nullptr);
    EXPECT_SLOT_OK(slots[0]);
  }
}

TEST_F(MenuCommands, OpeningAThirdTextOnlyBeeps) {
  open_two();
  EXPECT_EQ(window_open(), 0);
  EXPECT_EQ(console_take_bells(), 1);
  EXPECT_EQ(text_count, 2);
  EXPECT_EQ(current_text, 0);
}

TEST_F(MenuCommands, ClosingTextZeroMovesTextOneIntoSlotZero) {
  open_two(3, 5);
  LineRec* second_first = slots[1].first;
  window_close();
  EXPECT_EQ(text_count, 1);
  EXPECT_EQ(current_text, 0);
  EXPECT_EQ(current_slot, &slots[0]);
  EXPECT_EQ(slots[0].first, second_first);
  EXPECT_EQ(slots[0].line_count, 5);
  EXPECT_EQ(slots[1].first, nullptr);
  EXPECT_GE(slots[0].base_name, slots[0].path);
  EXPECT_LT(slots[0].base_name, slots[0].path + PATH_CAPACITY);
  EXPECT_STREQ(slots[0].base_name, "SECOND.TXT");
  EXPECT_EQ(window_height, 24);
  EXPECT_SLOT_OK(slots[0]);
  // Its own name on the status row, now at the top of the screen.
  EXPECT_EQ(screen_text(0, 66, 13), "SECOND.TXT   ");
  EXPECT_EQ(console_take_bells(), 0);
}

TEST_F(MenuCommands, ClosingTextOneLeavesTextZeroCurrent) {
  open_two(3, 5);
  LineRec* first_first = slots[0].first;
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

TEST_F(MenuCommands, ClosingWithSplitDisplayOffKeepsTheFullWindow) {
  split_display = 0;
  open_two();
  window_close();
  EXPECT_EQ(split_display, 0);
  EXPECT_EQ(window_height, 24);
  EXPECT_EQ(text_count, 1);
}

TEST_F(MenuCommands, SplitDisplayOnFitsTheCursorToTheLastTextRow) {
  split_display = 0;
  open_two(30, 3);
  put_cursor(slots[0], 20, 1);
  split_display_command();
  EXPECT_EQ(split_display, 1);
  EXPECT_EQ(window_height, 12);
  EXPECT_EQ(slots[0].top_line, 10);
  EXPECT_EQ(slots[0].top_record, record_at(slots[0], 10));
  EXPECT_EQ(slots[0].cursor_line, 20);
  EXPECT_SLOT_OK(slots[0]);
  // Both status rows are drawn: text 1's begins row 12.
  EXPECT_EQ(screen_text(0, 66, 9), "FIRST.TXT");
  EXPECT_EQ(screen_text(12, 66, 10), "SECOND.TXT");
}

TEST_F(MenuCommands, SplitDisplayOnLeavesAVisibleCursorAlone) {
  split_display = 0;
  open_two(30, 3);
  put_cursor(slots[0], 11, 1);
  split_display_command();
  EXPECT_EQ(slots[0].top_line, 1);
  EXPECT_EQ(slots[0].top_record, slots[0].first);
}

TEST_F(MenuCommands, SplitDisplayOffGivesTheCurrentTextTheWholeScreen) {
  open_two(3, 3);
  current_text = 1;
  current_slot = &slots[1];
  split_display_command();
  EXPECT_EQ(split_display, 0);
  EXPECT_EQ(window_height, 24);
  // Text 1's status row now stands on row 0, with its number.
  EXPECT_EQ(screen_text(0, 66, 10), "SECOND.TXT");
  EXPECT_EQ(screen_text(0, 39, 1), "2");
}

TEST_F(MenuCommands, SwitchingFitsTheOtherTextsWindow) {
  split_display = 0;
  open_two(3, 40);
  // Text 1's cursor was placed while its window had 23 rows.
  put_cursor(slots[1], 20, 1);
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

TEST_F(MenuCommands, ModeSwitchesToggleAndRedrawTheirField) {
  open_one({"abc"});
  insert_mode_command();
  EXPECT_EQ(slots[0].insert_mode, 0);
  insert_mode_command();
  EXPECT_EQ(slots[0].insert_mode, 1);
  indent_mode_command();
  EXPECT_EQ(slots[0].indent_mode, 0);
  indent_mode_command();
  EXPECT_EQ(slots[0].indent_mode, 1);
  free_mode_command();
  EXPECT_EQ(slots[0].free_mode, 1);
  EXPECT_EQ(slots[0].cursor_column, 1);
}

struct FreeOffCase {
  const char* name;
  std::vector<std::string> lines;
  LineNo line;
  int column;
  int expected;
};

TEST_F(MenuCommands, FreeModeOffPullsTheCursorBackOntoTheLine) {
  const FreeOffCase cases[] = {
      {"beyond a line break: onto the CR", {"abc", "x"}, 1, 40, 4},
      {"beyond the last line: onto its last character", {"x", "abc"}, 2, 40, 3},
      {"beyond an empty last line: column 1", {"x", ""}, 2, 10, 1},
      {"a double-byte character at the end: onto its first half", {"x", "ab\x82\xA0"}, 2, 30, 3},
      {"a tab at the end of the last line: just after it", {"x", "ab\t\t\t\t\t\t"}, 2, 20, 9},
      {"within the line: unchanged", {"abcdef", "x"}, 1, 3, 3},
      {"on the CR itself: unchanged", {"abc", "x"}, 1, 4, 4},
  };
  for (const FreeOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    open_one(c.lines);
    slots[0].free_mode = 1;
    put_cursor(slots[0], c.line, c.column);
    free_mode_command();
    EXPECT_EQ(slots[0].free_mode, 0);
    EXPECT_EQ(slots[0].cursor_column, c.expected);
    EXPECT_EQ(slots[0].cursor_line, c.line);
    EXPECT_EQ(cursor_problem(slots[0]), "");
    free_slot_lines(0);
  }
}

TEST_F(MenuCommands, SaveAllSavesUnmodifiedTextsToo) {
  open_two(2, 2);
  slots[0].modified = 0;
  slots[1].modified = 1;
  save_all_command();
  EXPECT_EQ(read_file(host_file("FIRST.TXT")), "line 1\r\nline 2");
  EXPECT_EQ(read_file(host_file("SECOND.TXT")), "line 1\r\nline 2");
  EXPECT_EQ(slots[0].modified, 0);
  EXPECT_EQ(slots[1].modified, 0);
  EXPECT_EQ(console_take_bells(), 0);
}

TEST_F(MenuCommands, SaveAllStopsAtTheFirstFailure) {
  open_two(2, 2);
  // A directory that does not exist cannot take the first text.
  set_text_path(&slots[0], dos_file("NODIR\\FIRST.TXT").c_str());
  slots[0].modified = 1;
  slots[1].modified = 1;
  save_all_command();
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(slots[1].modified, 1);
  EXPECT_NE(error_code, 0);
  EXPECT_EQ(console_take_bells(), 1);  // the error report
  struct stat st;
  EXPECT_NE(stat(host_file("SECOND.TXT").c_str(), &st), 0);
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(MenuCommands, SaveAllKeepsWhatWasSavedBeforeAFailure) {
  open_two(2, 2);
  set_text_path(&slots[1], dos_file("NODIR\\SECOND.TXT").c_str());
  slots[0].modified = 1;
  slots[1].modified = 1;
  save_all_command();
  EXPECT_EQ(slots[0].modified, 0);
  EXPECT_EQ(slots[1].modified, 1);
  EXPECT_EQ(read_file(host_file("FIRST.TXT")), "line 1\r\nline 2");
}

TEST_F(MenuCommands, WindowMenuItemsByLetter) {
  open_two(3, 4);
  keys("m");
  window_menu();
  EXPECT_EQ(current_text, 1);
  keys("<ESC>");
  window_menu();
  EXPECT_EQ(current_text, 1);
  EXPECT_EQ(text_count, 2);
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
  quit_flag = 0;
}

TEST_F(MenuCommands, ModeMenuSwitchesTheCurrentText) {
  open_two();
  current_text = 1;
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
  EXPECT_EQ(slots[0].insert_mode, 1);
  EXPECT_EQ(slots[0].free_mode, 0);
  expect_keys_used();
}

TEST_F(MenuCommands, SaveCurrentAskedYesSavesAndClearsModified) {
  open_two(2, 2);
  slots[0].modified = 1;
  keys("SY");
  text_menu();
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

TEST_F(MenuCommands, ClosingAModifiedTextAsksFirst) {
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

TEST_F(MenuCommands, EscAtTheCloseQuestionKeepsBothTexts) {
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
    EXPECT_EQ(popup_stack.count, 1);
    struct stat st;
    EXPECT_NE(stat(host_file(closing ? "SECOND.TXT" : "FIRST.TXT").c_str(), &st), 0) << "saved";
    expect_keys_used();
    for (int i = 0; i < SLOT_COUNT; ++i) free_slot_lines(i);
  }
}

TEST_F(MenuCommands, ClosingAModifiedTextSavesItOnYes) {
  open_two(2, 2);
  current_text = 1;
  current_slot = &slots[1];
  slots[1].modified = 1;
  keys("Y");
  window_close();
  EXPECT_EQ(text_count, 1);
  EXPECT_EQ(read_file(host_file("SECOND.TXT")), "line 1\r\nline 2");
  expect_keys_used();
}

TEST_F(MenuCommands, ATextWhoseSaveFailedIsNotClosed) {
  open_two(2, 2);
  set_text_path(&slots[0], dos_file("NODIR\\FIRST.TXT").c_str());
  slots[0].modified = 1;
  LineRec* first = slots[0].first;
  keys("Y<CR>");
  window_close();
  EXPECT_EQ(text_count, 2);
  EXPECT_EQ(slots[0].first, first);
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(console_take_bells(), 1);
  EXPECT_EQ(popup_stack.count, 1);
  expect_keys_used();
}

TEST_F(MenuCommands, SaveQuestionOnlyForAModifiedText) {
  open_one({"abc"});
  EXPECT_EQ(ask_save_if_modified(0), 0);  // reads no key
  EXPECT_EQ(popup_stack.count, 1);
  struct stat st;
  EXPECT_NE(stat(host_file("ONLY.TXT").c_str(), &st), 0);
}

TEST_F(MenuCommands, SaveQuestionAnswers) {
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

TEST_F(MenuCommands, SaveQuestionGivesAFailedSaveBack) {
  open_one({"abc"});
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

// The windows above the main window, as each queued key was read.
struct WindowSeen {
  int x, y, width, height, attr;
  bool operator==(const WindowSeen&) const = default;
};

std::vector<std::vector<WindowSeen>>& windows_seen() {
  static std::vector<std::vector<WindowSeen>> seen;
  return seen;
}

void record_windows(int byte) {
  snapshot_observer(byte);
  std::vector<WindowSeen> open;
  for (int i = 1; i < popup_stack.count; ++i) {
    const ScreenView* v = popup_stack.entries[i].view;
    open.push_back(WindowSeen{v->left, v->top, v->width, v->height, v->attr & 0xFF});
  }
  windows_seen().push_back(open);
}

// Keys read ahead of the headless input, each one recording the screen.
void queue_keys(const std::string& bytes) {
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
  snapshots().clear();
  windows_seen().clear();
  sys_set_key_queue_observer(record_windows);
}

void stop_recording() {
  sys_set_key_queue_observer(nullptr);
  sys_clear_key_queue();
}

std::string padded(const char* utf8, int width) {
  std::string text = sj(utf8);
  text.resize(width, ' ');
  return text;
}

TEST_F(MenuCommands, EachMenuOpensUnderItsLabelWithItsItems) {
  open_one({"abc"});
  const int attr = settings.wincolor & 0xFF;
  struct Case {
    int code;
    int column;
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
    ASSERT_EQ(windows_seen().size(), 1u);
    EXPECT_EQ(windows_seen()[0], (std::vector<WindowSeen>{{c.column, 15, c.width, n, attr}}));
    const ScreenSnapshot& shown = snapshots()[0];
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(snapshot_row(shown, 15 + i, c.column, c.width), padded(c.items[i], c.width)) << "item " << i;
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
  EXPECT_EQ(windows_seen()[2], (std::vector<WindowSeen>{{35, 13, 10, 1, attr}, {26, 13, 28, 1, attr}}));
  EXPECT_EQ(popup_stack.count, 1);

  std::string printer = host_file("NODIR/printer.out");
  sys_printer_set_target(printer.c_str());
  queue_keys("PQ");
  text_menu();
  stop_recording();
  sys_printer_set_target(nullptr);
  ASSERT_EQ(windows_seen().size(), 2u);
  EXPECT_EQ(windows_seen()[1], (std::vector<WindowSeen>{{37, 13, 6, 1, attr}, {26, 13, 28, 1, attr}}));
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(MenuCommands, SaveQuestionNamesTheTextInItsWindow) {
  open_one({"abc"});
  slots[0].modified = 1;
  const int attr = settings.wincolor & 0xFF;
  queue_keys("\x1B");
  EXPECT_EQ(ask_save_if_modified(0), SAVE_QUESTION_CANCELLED);
  stop_recording();
  ASSERT_EQ(windows_seen().size(), 1u);
  EXPECT_EQ(windows_seen()[0], (std::vector<WindowSeen>{{18, 5, 44, 2, attr}, {30, 10, 9, 2, attr}}));
  // The name takes a field of 12 cells; the view wraps the rest.
  EXPECT_EQ(snapshot_row(snapshots()[0], 5, 18, 44), padded("テキスト : ONLY.TXT     が修正されています。", 44));
  EXPECT_EQ(snapshot_row(snapshots()[0], 6, 18, 44), padded("セーブしますか？", 44));
  EXPECT_EQ(slots[0].modified, 1);
}

// A question that cannot be shown must not let the text be dropped unasked.
TEST_F(MenuCommands, SaveQuestionWithoutAWindowIsAMemoryError) {
  open_one({"abc"});
  slots[0].modified = 1;
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(1, 1, 2, 1, settings.wincolor), 0);
  error_code = 0;
  EXPECT_EQ(ask_save_if_modified(0), 1);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(popup_stack.count, POPUP_LIMIT);
  while (popup_stack.count > 1) popup_close_framed();
  struct stat st;
  EXPECT_NE(stat(host_file("ONLY.TXT").c_str(), &st), 0);
}

class ShellCommand : public MenuCommands {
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
