#include "frame/menu_commands.h"

#include "config/settings.h"
#include "dialogs/menus.h"
#include "files/writer.h"
#include "frame/command_loop.h"
#include "frame/errors.h"
#include "frame/file_commands.h"
#include "frame/frame_messages.h"
#include "frame/save_questions.h"
#include "frame/tab_width_command.h"
#include "keyboard/key_codes.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen/text_window.h"
#include "search/search.h"
#include "system/command_interpreter.h"
#include "system/environment.h"
#include "system/sjis_text.h"
#include "system/std_output.h"
#include "text/cursor.h"
#include "text/text_store.h"

namespace {

constexpr int MENU_ROW = 15;

template <int N>
int run_menu(int column, int width, const char* const (&items)[N]) {
  const char* shown[N];
  for (int i = 0; i < N; ++i) shown[i] = sjis_text(items[i]);
  return menu_select(column, MENU_ROW, shown, width, 1, N, N, settings.wincolor, 1);
}

// A result of 2 has already been shown by the critical-error handler.
void report_result(int result) {
  if (result == 1) report_error();
}



// A command that replaces or extends the current text, after the save
// question; ESC there cancels it.
void replace_current_command(int (*command)(int slot)) {
  int asked = ask_save_if_modified(current_text);
  if (asked == 0) asked = command(current_text);
  else if (asked == SAVE_QUESTION_CANCELLED) return;
  report_result(asked);
  if (asked == 0) draw_status_line(current_text);
}

void draw_all_texts() {
  for (int i = 0; i < text_count; ++i) {
    draw_status_line(i);
    draw_text_window(i);
  }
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
  switch (run_menu(4, 17, MSG_WINDOW_ITEMS)) {
    case 1: window_switch(); break;
    case 2:
      if (window_open() == 1) report_error();
      break;
    case 3: window_close(); break;
    default: break;
  }
}

void text_menu() {
  switch (run_menu(11, 29, MSG_TEXT_ITEMS)) {
    case 1: save_current_command(); break;
    case 4: save_all_command(); break;
    case 2: report_result(save_as_command(current_text)); break;
    case 3: replace_current_command(load_command); break;
    case 5: replace_current_command(append_command); break;
    case 6: replace_current_command(insert_read_command); break;
    case 7: print_current_command(); break;
    default: break;
  }
}

void string_menu() {
  switch (run_menu(18, 11, MSG_STRING_ITEMS)) {
    case 1: search_command(); break;
    case 2: report_result(replace_all_command()); break;
    case 3: report_result(replace_confirm_command()); break;
    default: break;
  }
}

void mode_menu() {
  switch (run_menu(25, 11, MSG_MODE_ITEMS)) {
    case 1: split_display_command(); break;
    case 2: insert_mode_command(); break;
    case 3: indent_mode_command(); break;
    case 4: free_mode_command(); break;
    case 5:
      if (change_tab_width() == 1) report_error();
      break;
    default: break;
  }
}

void system_menu() {
  switch (run_menu(32, 9, MSG_SYSTEM_ITEMS)) {
    case 1: shell_command(); break;
    case 2: exit_command(); break;
    default: break;
  }
}

void fit_current_window() {
  TextSlot* s = current_slot;
  if (s->cursor_line < s->top_line + window_height - 1) return;
  s->top_line = s->cursor_line - window_height + 2;
  LineRec* r = s->current;
  for (int k = 0; k < window_height - 2; ++k) r = r->prev;
  s->top_record = r;
}

void window_switch() {
  if (text_count != 2) {
    beep();
    return;
  }
  current_text = 1 - current_text;
  current_slot = &slots[current_text];
  fit_current_window();
  draw_status_line(current_text);
}

int window_open() {
  if (text_count != 1) {
    beep();
    return 0;
  }
  if (load_command(1) == 1) return 1;
  if (!slots[1].first) return 0;  // cancelled, or stopped by a critical error
  current_text = 1;
  current_slot = &slots[1];
  text_count = 2;
  if (split_display) window_height = 12;
  draw_status_line(1);
  return 0;
}

void window_close() {
  if (text_count != 2) {
    beep();
    return;
  }
  // A save the user asked for and that failed must not be followed by
  // throwing the text away; ESC at the question keeps the window too.
  int saved = ask_save_if_modified(current_text);
  if (saved != 0) {
    report_result(saved);
    return;
  }
  int closed = current_text;
  free_slot_lines(closed);
  if (closed == 0) {
    move_slot(1, 0);
    clear_slot(1);
  }
  current_text = 0;
  current_slot = &slots[0];
  text_count = 1;
  if (split_display) window_height = 24;
  draw_status_line(0);
}

void save_current_command() {
  if (!popup_open_notice(25, 13, 30, MSG_SAVE_SURE, settings.wincolor)) return;
  int answer = ask_yes_no(30, 17, settings.wincolor);
  popup_close_framed();
  if (answer != 1) return;
  save_own_file(current_text, true);
}

// A text whose file changed meanwhile and that the user chose not to
// write over stays modified; the other text is still saved.
void save_all_command() {
  for (int i = 0; i < text_count; ++i) {
    int result = save_own_file(i, false);
    if (result == SAVE_QUESTION_CANCELLED) continue;
    if (result != 0) {
      report_result(result);
      return;
    }
  }
}

void print_current_command() {
  TextSlot* s = current_slot;
  bool notice = popup_open_notice(37, 13, 6, MSG_PRINTING, settings.wincolor);
  report_result(print_records(s->first, s->line_count));
  if (notice) popup_close_framed();
}

void split_display_command() {
  if (text_count == 1) {
    beep();
    return;
  }
  if (split_display) {
    split_display = 0;
    window_height = 24;
    draw_status_line(current_text);
    return;
  }
  split_display = 1;
  window_height = 24 / text_count;
  draw_all_texts();
  fit_current_window();
}

void insert_mode_command() {
  current_slot->insert_mode = current_slot->insert_mode ? 0 : 1;
  status_insert(current_text);
}

void indent_mode_command() {
  current_slot->indent_mode = current_slot->indent_mode ? 0 : 1;
  status_indent(current_text);
}

void free_mode_command() {
  TextSlot* s = current_slot;
  if (s->free_mode) {
    s->free_mode = 0;
    LineRec* r = s->current;
    if (s->cursor_column > r->length) {
      int c = r->length == 0 ? 1 : r->length;
      if (sjis_second_at(r->text, c - 1))
        c -= 1;
      else if (r->text[c - 1] == '\t')
        c += 1;
      s->cursor_column = static_cast<int16_t>(c);
    }
  } else {
    s->free_mode = 1;
  }
  status_free(current_text);
}

void shell_command() {
  screen_restore();
  dos_puts(sjis_text(MSG_SHELL_NOTICE));
  dos_puts("\n");
  dos_flush_stdout();
  sys_run_command_interpreter();
  screen_setup();
  draw_editor_key_labels(static_cast<uint16_t>(settings.barcolor));
  draw_all_texts();
}

void exit_command() { quit_flag = 1; }
