#include "frame/menu_commands.h"

#include "config/settings.h"
#include "dialogs/menus.h"
#include "files/writer.h"
#include "frame/command_loop.h"
#include "frame/errors.h"
#include "frame/save_questions.h"
#include "keyboard/key_codes.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen/text_window.h"
#include "search/search.h"
#include "system/command_interpreter.h"
#include "system/environment.h"
#include "system/frontend.h"
#include "system/std_output.h"
#include "text/cursor.h"
#include "text/text_store.h"

namespace {

constexpr int MENU_ROW = 15;

// "M/ ウインドウ変更", "O/ ウインドウ開", "C/ ウインドウ閉"
const char* const window_items[] = {
    "M/ \x83" "E\x83" "C\x83\x93\x83h\x83" "E\x95\xCF\x8DX",
    "O/ \x83" "E\x83" "C\x83\x93\x83h\x83" "E\x8AJ",
    "C/ \x83" "E\x83" "C\x83\x93\x83h\x83" "E\x95\xC2",
};

// "S/ カレントテキストをセーブ", "T/ カレントテキストを別セーブ",
// "L/ カレントテキストにロード", "U/ 全テキストをセーブ",
// "A/ カレントテキストに追加", "I/ カレントテキストに挿入読",
// "P/ カレントテキストを印刷"
const char* const text_items[] = {
    "S/ \x83J\x83\x8C\x83\x93\x83g\x83" "e\x83L\x83X\x83g\x82\xF0\x83Z\x81[\x83u",
    "T/ \x83J\x83\x8C\x83\x93\x83g\x83" "e\x83L\x83X\x83g\x82\xF0\x95\xCA\x83Z\x81[\x83u",
    "L/ \x83J\x83\x8C\x83\x93\x83g\x83" "e\x83L\x83X\x83g\x82\xC9\x83\x8D\x81[\x83h",
    "U/ \x91S\x83" "e\x83L\x83X\x83g\x82\xF0\x83Z\x81[\x83u",
    "A/ \x83J\x83\x8C\x83\x93\x83g\x83" "e\x83L\x83X\x83g\x82\xC9\x92\xC7\x89\xC1",
    "I/ \x83J\x83\x8C\x83\x93\x83g\x83" "e\x83L\x83X\x83g\x82\xC9\x91}\x93\xFC\x93\xC7",
    "P/ \x83J\x83\x8C\x83\x93\x83g\x83" "e\x83L\x83X\x83g\x82\xF0\x88\xF3\x8D\xFC",
};

// "F/ 検    索", "R/ 連続置換", "S/ 確認置換"
const char* const string_items[] = {
    "F/ \x8C\x9F    \x8D\xF5",
    "R/ \x98" "A\x91\xB1\x92u\x8A\xB7",
    "S/ \x8Am\x94" "F\x92u\x8A\xB7",
};

// "B/ 分割表示", "S/ 挿入入力", "D/ 段付入力", "J/ 自由移動", "T/ タブ桁数"
const char* const mode_items[] = {
    "B/ \x95\xAA\x8A\x84\x95\x5C\x8E\xA6",
    "S/ \x91}\x93\xFC\x93\xFC\x97\xCD",
    "D/ \x92i\x95t\x93\xFC\x97\xCD",
    "J/ \x8E\xA9\x97R\x88\xDA\x93\xAE",
    "T/ \x83^\x83u\x8C\x85\x90\x94",
};

// "S/ シェル", "E/ 終  了"
const char* const system_items[] = {
    "S/ \x83V\x83" "F\x83\x8B",
    "E/ \x8FI  \x97\xB9",
};

// "本当にセーブしてもよいですか？"
const char* const save_question =
    "\x96{\x93\x96\x82\xC9\x83Z\x81[\x83u\x82\xB5\x82\xC4\x82\xE0\x82\xE6\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// "書き込み中"
const char* const writing_notice = "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86";
// "印刷中"
const char* const printing_notice = "\x88\xF3\x8D\xFC\x92\x86";
// "exit コマンドでエディタに戻ります"
const char* const shell_notice =
    "exit \x83R\x83}\x83\x93\x83h\x82\xC5\x83G\x83" "f\x83" "B\x83^\x82\xC9\x96\xDF\x82\xE8\x82\xDC\x82\xB7";

template <int N>
int run_menu(int column, int width, const char* const (&items)[N]) {
  return menu_select(column, MENU_ROW, items, width, 1, N, N, settings.wincolor, 1);
}

// A result of 2 has already been shown by the critical-error handler.
void report_result(int result) {
  if (result == 1) report_error();
}

// Items whose commands are not part of the editor yet.
void not_available() { beep(); }

// A framed one-row window holding `text`; false when it cannot be opened.
bool open_notice(int x, int y, int width, const char* text) {
  if (popup_open_framed(x, y, width, 1, settings.wincolor) != 0) return false;
  put_string(text);
  // Shown now: a long save or print reads no key before it ends.
  frontend_wait_point();
  return true;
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
  switch (run_menu(4, 17, window_items)) {
    case 1: window_switch(); break;
    case 2:
      if (window_open() == 1) report_error();
      break;
    case 3: window_close(); break;
    default: break;
  }
}

void text_menu() {
  switch (run_menu(11, 29, text_items)) {
    case 1: save_current_command(); break;
    case 4: save_all_command(); break;
    case 7: print_current_command(); break;
    case 2:
    case 3:
    case 5:
    case 6: not_available(); break;
    default: break;
  }
}

void string_menu() {
  switch (run_menu(18, 11, string_items)) {
    case 1: search_command(); break;
    case 2: report_result(replace_all_command()); break;
    case 3: report_result(replace_confirm_command()); break;
    default: break;
  }
}

void mode_menu() {
  switch (run_menu(25, 11, mode_items)) {
    case 1: split_display_command(); break;
    case 2: insert_mode_command(); break;
    case 3: indent_mode_command(); break;
    case 4: free_mode_command(); break;
    case 5: not_available(); break;
    default: break;
  }
}

void system_menu() {
  switch (run_menu(32, 9, system_items)) {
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
  // Opening a second text needs the file selector and the load command,
  // which the editor does not have yet.
  not_available();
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
  TextSlot* s = current_slot;
  if (!open_notice(25, 13, 30, save_question)) return;
  int answer = ask_yes_no(30, 17, settings.wincolor);
  popup_close_framed();
  if (answer != 1) return;
  bool notice = open_notice(35, 13, 10, writing_notice);
  int result = save_text_file(s->first, s->line_count, s->path, s->tab_width);
  report_result(result);
  if (result == 0) s->modified = 0;
  if (notice) popup_close_framed();
}

void save_all_command() {
  for (int i = 0; i < text_count; ++i) {
    TextSlot* s = &slots[i];
    int result = save_text_file(s->first, s->line_count, s->path, s->tab_width);
    if (result != 0) {
      report_result(result);
      return;
    }
    s->modified = 0;
  }
}

void print_current_command() {
  TextSlot* s = current_slot;
  bool notice = open_notice(37, 13, 6, printing_notice);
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
  dos_puts(shell_notice);
  dos_puts("\n");
  dos_flush_stdout();
  sys_run_command_interpreter();
  screen_setup();
  draw_key_labels(editor_key_labels, settings.barcolor);
  draw_all_texts();
}

void exit_command() { quit_flag = 1; }
