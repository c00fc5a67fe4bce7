/*
 * Turns a function key's code into a pull-down menu, built from a fixed table that pairs an item's
 * text with the function it runs. Commands that return a result are wrapped in a lambda that hands
 * it to report_failure, so a 1 gets its error window and a 2, already shown, stays quiet. The
 * three text menu items that load, append or insert a file pass through the save question before
 * they run.
 */
#include "frame/menu_commands.h"

#include "config/settings.h"
#include "dialogs/menus.h"
#include "frame/errors.h"
#include "frame/file_commands.h"
#include "frame/frame_messages.h"
#include "frame/mode_commands.h"
#include "frame/save_questions.h"
#include "frame/search_commands.h"
#include "frame/system_commands.h"
#include "frame/tab_width_command.h"
#include "frame/window_commands.h"
#include "keyboard/key_codes.h"
#include "screen/text_window.h"
#include "text/text_store.h"

namespace {

// Each menu opens on this row under its key's label.
constexpr int MENU_ROW = 15;

template <int N>
void run_menu(int column, int width, const MenuCommand (&items)[N]) {
  run_command_menu(column, MENU_ROW, width, items, settings.wincolor);
}

// A command that replaces or extends the current text, after the save
// question; ESC there cancels it.
void replace_current_command(int (*command)(int slot)) {
  // The one variable carries both outcomes: the command runs only after a 0 here, and its own
  // result then takes that place. A save that failed with 1 or 2 skips the command and is reported
  // below, so unsaved edits are not replaced.
  int asked = ask_save_if_modified(current_text);
  if (asked == 0) asked = command(current_text);
  else if (asked == SAVE_QUESTION_CANCELLED) return;
  report_failure(asked);
  // A cancelled file selector also gives 0, so the status line is redrawn then too.
  if (asked == 0) draw_status_line(current_text);
}

}  // namespace

void function_key_menu(int code) {
  switch (code) {
    case KEY_F1: window_menu(); break;
    case KEY_F2: text_menu(); break;
    case KEY_F3: string_menu(); break;
    case KEY_F4: mode_menu(); break;
    case KEY_F5: system_menu(); break;
    default: break;
  }
}

void window_menu() {
  static constexpr MenuCommand items[] = {
      {MSG_WINDOW_ITEMS[0], window_switch},
      {MSG_WINDOW_ITEMS[1], [] { report_failure(window_open()); }},
      {MSG_WINDOW_ITEMS[2], window_close},
  };
  // The menus stand seven columns apart, from 4 for F1 to 32 for F5.
  run_menu(4, 17, items);
}

void text_menu() {
  // Texts and commands are paired by index, so reordering MSG_TEXT_ITEMS means reordering this
  // table as well.
  static constexpr MenuCommand items[] = {
      {MSG_TEXT_ITEMS[0], save_current_command},
      {MSG_TEXT_ITEMS[1], [] { report_failure(save_as_command(current_text)); }},
      {MSG_TEXT_ITEMS[2], [] { replace_current_command(load_command); }},
      {MSG_TEXT_ITEMS[3], save_all_command},
      {MSG_TEXT_ITEMS[4], [] { replace_current_command(append_command); }},
      {MSG_TEXT_ITEMS[5], [] { replace_current_command(insert_read_command); }},
      {MSG_TEXT_ITEMS[6], print_current_command},
  };
  run_menu(11, 29, items);
}

void string_menu() {
  static constexpr MenuCommand items[] = {
      {MSG_STRING_ITEMS[0], search_command},
      {MSG_STRING_ITEMS[1], [] { report_failure(replace_all_command()); }},
      {MSG_STRING_ITEMS[2], [] { report_failure(replace_confirm_command()); }},
  };
  run_menu(18, 11, items);
}

void mode_menu() {
  static constexpr MenuCommand items[] = {
      {MSG_MODE_ITEMS[0], split_display_command},
      {MSG_MODE_ITEMS[1], insert_mode_command},
      {MSG_MODE_ITEMS[2], indent_mode_command},
      {MSG_MODE_ITEMS[3], free_mode_command},
      {MSG_MODE_ITEMS[4], [] { report_failure(change_tab_width()); }},
  };
  run_menu(25, 11, items);
}

void system_menu() {
  static constexpr MenuCommand items[] = {
      {MSG_SYSTEM_ITEMS[0], shell_command},
      {MSG_SYSTEM_ITEMS[1], exit_command},
  };
  run_menu(32, 9, items);
}
