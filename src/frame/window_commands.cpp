/*
 * Keeps the one or two open texts and their windows in step. current_text and current_slot are
 * changed together, and slot 0 holds the text when only one is open. After a change of the current
 * text, the text count or the split, take_window_height is called before anything is drawn.
 */
#include "frame/window_commands.h"

#include "frame/errors.h"
#include "frame/file_commands.h"
#include "frame/save_questions.h"
#include "config/settings.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "system/frontend.h"
#include "system/video.h"
#include "text/text_store.h"

void draw_all_texts() {
  for (int i = 0; i < text_count; ++i) {
    draw_status_line(i);
    draw_text_window(i);
  }
}

// Scrolls down just far enough when the cursor is too low for the window. With height 20 and
// cursor_line 50, top_line becomes 32, and 18 steps back from the current record give the matching
// top_record.
void fit_window(int i) {
  TextSlot* s = &slots[i];
  const int height = window_rows(i);
  if (s->cursor_line < s->top_line + height - 1) return;
  s->top_line = s->cursor_line - height + 2;
  LineRec* r = s->current;
  for (int k = 0; k < height - 2; ++k) r = r->prev;
  s->top_record = r;
}

void fit_current_window() { fit_window(current_text); }

void take_screen_rows() {
  const int before = screen_rows();
  const int rows = frontend_screen_rows();
  if (rows == before) return;
  // Memory short: the screen as it was, if even that can be had again.
  if (screen_take_rows(rows) != 0 && screen_take_rows(before) != 0) return;
  draw_editor_key_labels(static_cast<uint16_t>(settings.barcolor));
  take_window_height();
  const bool both = split_display && text_count == 2;
  for (int i = 0; i < text_count; ++i) {
    // Without a split of two texts only the current one is refitted and drawn.
    if (!both && i != current_text) continue;
    fit_window(i);
    draw_status_line(i);
    draw_text_window(i);
  }
}

void window_switch() {
  if (text_count != 2) {
    beep();
    return;
  }
  current_text = 1 - current_text;
  current_slot = &slots[current_text];
  take_window_height();
  fit_current_window();
  draw_status_line(current_text);
}

int window_open() {
  if (text_count != 1) {
    beep();
    return 0;
  }
  // The second text is loaded while text_count is still 1; the count and the current slot change
  // only once slot 1 has records.
  if (load_command(1) == 1) return 1;
  if (!slots[1].first) return 0;  // cancelled, or stopped by a critical error
  current_text = 1;
  current_slot = &slots[1];
  text_count = 2;
  take_window_height();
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
    report_failure(saved);
    return;
  }
  int closed = current_text;
  free_slot_lines(closed);
  if (closed == 0) {
    // The remaining text moves down to slot 0, because window_open loads a second text into slot
    // 1.
    move_slot(1, 0);
    clear_slot(1);
  }
  current_text = 0;
  current_slot = &slots[0];
  text_count = 1;
  take_window_height();
  draw_status_line(0);
}

void split_display_command() {
  if (text_count == 1) {
    beep();
    return;
  }
  if (split_display) {
    split_display = 0;
    take_window_height();
    draw_status_line(current_text);
    return;
  }
  split_display = 1;
  take_window_height();
  draw_all_texts();
  fit_current_window();
}
