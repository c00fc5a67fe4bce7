#include "frame/command_loop.h"

#include "config/settings.h"
#include "frame/errors.h"
#include "frame/file_commands.h"
#include "frame/kept_copies.h"
#include "frame/menu_commands.h"
#include "frame/mode_commands.h"
#include "frame/prefix_keys.h"
#include "frame/recovery.h"
#include "frame/region_commands.h"
#include "frame/rescue.h"
#include "frame/save_questions.h"
#include "frame/search_commands.h"
#include "frame/window_commands.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "system/file_stamp.h"
#include "system/frontend.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/history.h"
#include "text/text_store.h"
#include "text/typing.h"

int16_t quit_flag = 0;

namespace {

void mark_modified() { current_slot->modified = 1; }

// Deletes the character at the cursor when the cursor is on the line.
void delete_on_line() {
  TextSlot* s = current_slot;
  if (s->cursor_column <= s->current->length) {
    delete_char(s->current, s->cursor_column);
    step_off_filler();
    mark_modified();
  }
}

void run_command(int number) {
  switch (number) {
    case 1: line_up(); break;
    case 2: char_left(); break;
    case 3: line_down(); break;
    case 4: char_right(); break;
    case 5: delete_on_line(); break;
    case 6: page_up(); break;
    case 7: page_down(); break;
    case 8:
      insert_line();
      mark_modified();
      break;
    case 9:
      delete_line();
      mark_modified();
      break;
    default: break;
  }
}

// A cursor beyond the end of its line goes back onto the line first: onto
// the line-end byte, or just after the last byte of a record that has none
// (the last record, or one whose line runs on into the next record).
void return_key(bool indent) {
  TextSlot* s = current_slot;
  const LineRec* r = s->current;
  if (s->cursor_column > r->length) {
    int c = s->cursor_line == s->line_count || !ends_with_cr(r) ? r->length + 1 : r->length;
    if (c < 1) c = 1;
    if (sjis_second_at(r->text, c - 1)) c--;
    s->cursor_column = static_cast<int16_t>(c);
  }
  if (indent) split_line();
  else split_line_unindented();
  mark_modified();
}

// F7 and SHIFT+F7; with nothing to take back or to do again, a beep.
void undo_key(bool redo) {
  int rc = redo ? history_redo(current_text) : history_undo(current_text);
  if (rc == 2) report_error();
  else if (rc != 0) beep();
}

void code_key(int code) {
  TextSlot* s = current_slot;
  if (code == KEY_F7 || code == KEY_SHIFT_F7) {
    undo_key(code == KEY_SHIFT_F7);
    return;
  }
  if (code >= KEY_F1 && code <= KEY_F5) {
    function_key_menu(code);
  } else {
    switch (code) {
      case KEY_F6: paste_region(); break;
      case KEY_F8: region_menu(); break;
      case KEY_F9: mark_start_command(); break;
      case KEY_F10: mark_end_command(); break;
      case KEY_ROLL_UP: page_down(); break;
      case KEY_ROLL_DOWN: page_up(); break;
      case KEY_INS: insert_mode_command(); break;
      case KEY_DEL:
        delete_char(s->current, s->cursor_column);
        step_off_filler();
        mark_modified();
        break;
      case KEY_UP: line_up(); break;
      case KEY_LEFT: char_left(); break;
      case KEY_RIGHT: char_right(); break;
      case KEY_DOWN: line_down(); break;
      case KEY_HOME: text_top(); break;
      case KEY_SHIFT_HOME: text_bottom(); break;
      case KEY_HELP: line_end(); break;  // End on a PC keyboard
      case KEY_SHIFT_F3: search_again_command(); break;
      default: break;  // the other shifted keys
    }
  }
}

// The status marks follow the modified flag (undo and saves included), the
// tab width and which text is current, whatever command changed them.
void draw_status_marks() {
  if (!split_display) {
    status_marks(current_text);
    return;
  }
  for (int i = 0; i < text_count; ++i) status_marks(i);
}

int window_row_of_cursor() {
  const TextSlot* s = current_slot;
  return (s->cursor_line - s->top_line) + window_first_row(current_text) + 1;
}

// What changes between commands: the position, the marks, the current
// text's rows, and the cursor in it.
void show_current_window() {
  status_position(current_text);
  draw_status_marks();
  draw_text_window(current_text);
  const TextSlot* s = current_slot;
  cursor_goto(s->cursor_column - s->left_column, window_row_of_cursor());
}

void follow_screen_rows() {
  take_screen_rows();
  show_current_window();
}

// Offers each modified text for saving before the editor ends. A save the
// user asked for that fails would lose the text with the program: it is
// reported and the editor stays, so the user can save elsewhere. ESC at a
// question keeps the editor running as well; the texts after it are not
// asked about.
bool offer_saves_before_leaving() {
  for (int i = 0; i < text_count; ++i) {
    int rc = ask_save_if_modified(i);
    if (rc == 0) continue;
    if (rc == 1) report_error();
    quit_flag = 0;
    return false;
  }
  return true;
}

}  // namespace

int command_number(int16_t key) {
  const Settings& k = settings;
  const int16_t keys[9] = {k.lineup,  k.charleft, k.linedown, k.charright, k.delchar,
                           k.pageup, k.pagedown, k.insline,  k.delline};
  for (int i = 0; i < 9; ++i)
    if (keys[i] == key) return i + 1;
  return 0;
}

namespace {

// A tab or a character typed at the cursor. A lead byte without a second
// byte after it is dropped with a beep; the byte that came instead (RETURN,
// say; never a lead byte) is given back to be handled as a key of its own.
int type_key_byte(int byte) {
  if (byte == KEY_TAB) {
    pad_to_cursor();
    insert_tab();
    mark_modified();
    return -1;
  }
  if (!is_lead_byte(static_cast<unsigned char>(byte))) {
    type_byte(static_cast<unsigned char>(byte));
    return -1;
  }
  int other = type_double_byte(static_cast<unsigned char>(byte));
  if (other >= 0) beep();
  return other;
}

void dispatch_one_key(int byte, int ctrl) {
  if (ctrl) {
    int number = command_number(static_cast<int16_t>(byte));
    // A setting that gives Q to a command takes the prefix away.
    if (number == 0 && byte == KEY_CTRL_Q) ctrl_q_command();
    else run_command(number);
    return;
  }
  switch (byte) {
    case KEY_PREFIX: {
      int code = read_key();
      if (code >= 0) code_key(code);
      return;
    }
    case KEY_ESC: return;
    case KEY_BS: {
      // At the very beginning of the text there is nothing before the
      // cursor to take away.
      const TextSlot* s = current_slot;
      LineNo line = s->cursor_line;
      int16_t column = s->cursor_column;
      char_left();
      if (s->cursor_line != line || s->cursor_column != column) delete_on_line();
      return;
    }
    case KEY_CR: return_key(true); return;
    default: break;
  }
  int other = type_key_byte(byte);
  if (other >= 0) dispatch_key(other, ctrl_held());
}

// Typed characters (not the keys with a meaning of their own) may merge
// into one undo step.
int step_kind(int byte, int ctrl) {
  if (ctrl) return STEP_COMMAND;
  switch (byte) {
    case KEY_PREFIX:
    case KEY_ESC:
    case KEY_BS:
    case KEY_TAB:
    case KEY_CR: return STEP_COMMAND;
    default: return STEP_TYPING;
  }
}

}  // namespace

void dispatch_key(int byte, int ctrl) {
  // Each key is one step of the current text's undo history.
  history_begin(current_text, step_kind(byte, ctrl));
  dispatch_one_key(byte, ctrl);
  history_end();
}

namespace {

// One byte of pasted text, as typed, but a line break without the return
// key's indentation: the pasted lines bring their own.
void paste_byte(int byte) {
  if (byte == KEY_CR) {
    return_key(false);
    return;
  }
  int other = type_key_byte(byte);
  if (other >= 0) paste_byte(other);  // not a lead byte: no deeper
}

// Text pasted into the terminal, whole, as one step for undo.
void paste_text(int byte) {
  history_begin(current_text, STEP_COMMAND);
  for (;;) {
    paste_byte(byte);
    if (!paste_continues()) break;
    byte = read_key();
    if (byte < 0) break;
  }
  history_end();
}

}  // namespace

void command_loop() {
  // From here on the texts hold the user's edits.
  set_hangup_handler(rescue_modified_texts);
  keep_copies_while_editing();
  // The texts named on the command line, before they are shown.
  for (int i = 0; i < text_count; ++i) {
    int rc = offer_recovery(i);
    if (rc == 1) report_error();
  }
  if (text_count == 0) {
    int rc = load_command(0);
    if (rc == 1) report_error();
    if (rc != 0 || !slots[0].first) return;
    text_count = 1;
  }
  current_text = 0;
  current_slot = &slots[0];
  take_window_height();
  for (int i = 0; i < text_count; ++i) {
    draw_status_line(i);
    draw_text_window(i);
  }
  // The same file named twice on the command line: two views of it.
  if (text_count == 2 && same_host_file(slots[0].path, slots[1].path)) show_open_twice_notice();
  quit_flag = 0;
  for (;;) {
    take_screen_rows();
    show_current_window();
    cursor_show();
    // A resize while the key is awaited is followed at once.
    set_screen_rows_handler(follow_screen_rows);
    int byte = read_key();
    set_screen_rows_handler(nullptr);
    cursor_hide();
    // No more keys: the host has closed the input.
    if (byte < 0) return;
    if (key_pasted()) paste_text(byte);
    else dispatch_key(byte, ctrl_held());
    if (quit_flag && offer_saves_before_leaving()) {
      // Every text was saved or left by the user's choice.
      drop_all_copies();
      return;
    }
  }
}
