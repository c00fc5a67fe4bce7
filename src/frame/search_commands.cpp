#include "frame/search_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/line_input.h"
#include "dialogs/menus.h"
#include "dialogs/notice.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen/text_window.h"
#include "search/finding.h"
#include "search/replacing.h"
#include "search/search_messages.h"
#include "system/sjis_text.h"
#include "text/history.h"

namespace {

// Both strings are read into buffers of this capacity (and a terminator).
constexpr int STRING_CAPACITY = 255;
constexpr int FIELD_X = 20;
constexpr int FIELD_WIDTH = 40;
constexpr int PROMPT_X = 14;
constexpr int PROMPT_WIDTH = 52;
constexpr int SEARCH_PROMPT_Y = 10;
constexpr int SEARCH_FIELD_Y = 13;
constexpr int REPLACE_PROMPT_Y = 11;
constexpr int REPLACE_FIELD_Y = 15;
// The question goes below a match on the screen's upper half, above one
// on its lower half.
constexpr int QUESTION_SPLIT_ROW = 13;
constexpr int COUNT_DIGITS = 5;
constexpr NoticePlace NOT_FOUND_PLACE = {27, 10, 26, 2};
// For a count of COUNT_DIGITS digits.
constexpr NoticePlace COUNT_PLACE = {24, 10, 32, 2};

bool open_window(int x, int y, int width, int height) {
  return popup_open_framed(x, y, width, height, settings.wincolor) == 0;
}

// Asks for one string; false when the user gave up (ESC, or no window),
// and for an empty one unless `empty_too` (a replacement by nothing).
bool ask_string(const char* prompt, int prompt_y, int field_y, char* buffer, bool empty_too = false) {
  buffer[0] = 0;
  if (!open_window(PROMPT_X, prompt_y, PROMPT_WIDTH, 1)) return false;
  put_string(sjis_text(prompt));
  int rc = line_input(FIELD_X, field_y, buffer, FIELD_WIDTH, STRING_CAPACITY, settings.wincolor);
  popup_close_framed();
  if (rc != 0) return false;
  return buffer[0] != 0 || empty_too;
}

// find_text from `start` under the notice that the search runs.
int search_from(const char* s, TextPos start) {
  bool notice = popup_open_notice(34, 10, 12, MSG_SEARCHING, settings.wincolor);
  int n = find_text(s, start.column, start.line, start.r);
  if (notice) popup_close_framed();
  return n;
}

void tell_not_found() {
  const char* texts[] = {sjis_text(MSG_NOT_FOUND), sjis_text(MSG_PRESS_A_KEY)};
  notice(NOT_FOUND_PLACE, texts, 2, settings.wincolor);
}

int match_screen_row() { return (found_line - current_slot->top_line) + first_text_row(current_text); }

// A match below the window's last text row is brought to the middle of it.
void bring_match_into_view() {
  TextSlot* s = current_slot;
  if (found_line < s->top_line + window_height - 1) return;
  LineNo back = (window_height - 1) / 2;
  LineRec* r = found_record;
  for (LineNo k = 0; k < back && r->prev; ++k) r = r->prev;
  s->top_line = found_line - back;
  s->top_record = r;
  draw_text_window(current_text);
}

// The question beside the highlighted match, answered with ask_yes_no:
// 1 yes, 0 no, -1 ESC (also when no window can be opened).
int ask_at_match(const char* question, int x, int width) {
  bool below = match_screen_row() < QUESTION_SPLIT_ROW + dialog_row_shift();
  if (!open_window(x, below ? 16 : 3, width, 1)) return -1;
  put_string(sjis_text(question));
  beep();
  int answer = ask_yes_no(37, below ? 19 : 6, settings.wincolor);
  popup_close_framed();
  return answer;
}

void cursor_to_match() {
  TextSlot* s = current_slot;
  s->cursor_column = found_column;
  s->cursor_line = found_line;
  s->current = found_record;
}

int decimal_digits(long v) {
  int d = 1;
  while (v >= 10) {
    v /= 10;
    d++;
  }
  return d;
}

void tell_count(long count) {
  // More than five digits widen the window rather than lose the top ones.
  const int digits = std::max(COUNT_DIGITS, decimal_digits(count));
  const int extra = digits - COUNT_DIGITS;
  char number[24];
  std::snprintf(number, sizeof number, "%0*ld", digits, count);
  const char* texts[] = {number, sjis_text(MSG_REPLACED_COUNT), sjis_text(MSG_PRESS_A_KEY)};
  notice(NoticePlace{COUNT_PLACE.x - extra, COUNT_PLACE.y, COUNT_PLACE.width + extra, COUNT_PLACE.height}, texts, 3,
         settings.wincolor);
}
// Where the window stood when a search command began: it goes back there
// when nothing more is found.
struct WindowTop {
  LineNo line;
  LineRec* record;
};

WindowTop window_top() { return WindowTop{current_slot->top_line, current_slot->top_record}; }

// The next match of s from `start`, brought into view and shown; its
// length. 0 when there is none: the user is told, and the window is back
// at `top`.
int show_next_match(const char* s, TextPos start, const WindowTop& top) {
  const int n = search_from(s, start);
  if (!n) {
    tell_not_found();
    current_slot->top_line = top.line;
    current_slot->top_record = top.record;
    return 0;
  }
  bring_match_into_view();
  show_match(found_column, found_line, found_record, n);
  return n;
}

// The last search string given at any of the commands' prompts, for the
// search again; empty until one is.
char last_search[STRING_CAPACITY + 1];

// Asks for the search string and remembers it.
bool ask_search_string(char* s) {
  if (!ask_string(MSG_SEARCH_PROMPT, SEARCH_PROMPT_Y, SEARCH_FIELD_Y, s)) return false;
  std::strcpy(last_search, s);
  return true;
}

// The place just after the character at the cursor. A cursor beyond its
// record's end is already before the next record's first byte.
TextPos after_cursor() {
  TextPos p = cursor_place();
  if (p.column > p.r->length) return p;
  return advance(p, is_lead_byte(p.r->text[p.column - 1]) ? 2 : 1);
}

// Each match from `start` on, highlighted, with the question whether to go
// on; the cursor goes to the match where the user stops.
void search_from_place(const char* s, TextPos start) {
  const WindowTop top = window_top();
  for (;;) {
    const int n = show_next_match(s, start, top);
    if (!n) return;
    if (ask_at_match(MSG_CONTINUE_QUESTION, 31, 18) != 1) {
      cursor_to_match();
      return;
    }
    draw_text_window(current_text);
    start = advance(found_place(), n);
  }
}

}  // namespace

void search_command() {
  char s[STRING_CAPACITY + 1];
  if (!ask_search_string(s)) return;
  search_from_place(s, cursor_place());
}

void search_again_command() {
  if (!last_search[0]) {
    search_command();
    return;
  }
  char s[STRING_CAPACITY + 1];
  std::strcpy(s, last_search);
  search_from_place(s, after_cursor());
}

void forget_last_search() { last_search[0] = 0; }

int replace_all_command() {
  char s[STRING_CAPACITY + 1];
  char r[STRING_CAPACITY + 1];
  if (!ask_search_string(s)) return 0;
  if (!ask_string(MSG_REPLACE_PROMPT, REPLACE_PROMPT_Y, REPLACE_FIELD_Y, r, true)) return 0;
  if (open_window(34, 10, 12, 1)) {
    put_string(sjis_text(MSG_SEARCHING));
    popup_close_framed();
  }
  long count = 0;
  int result = replace_all(s, r, &count);
  tell_count(count);
  return result;
}

int replace_confirm_command() {
  char s[STRING_CAPACITY + 1];
  char r[STRING_CAPACITY + 1];
  if (!ask_search_string(s)) return 0;
  if (!ask_string(MSG_REPLACE_PROMPT, REPLACE_PROMPT_Y, REPLACE_FIELD_Y, r, true)) return 0;
  const WindowTop top = window_top();
  TextPos start = cursor_place();
  for (;;) {
    const int n = show_next_match(s, start, top);
    if (!n) return 0;
    int answer = ask_at_match(MSG_REPLACE_QUESTION, 33, 14);
    if (answer == 1) {
      TextPos after;
      if (replace_at(found_place(), n, r, &after) != 0) {
        // The match stays as it was; the cursor waits on it.
        cursor_to_match();
        return 1;
      }
      // Each replacement made is a step of its own for undo.
      history_split();
      draw_text_window(current_text);
      start = after;
    } else if (answer == 0) {
      draw_text_window(current_text);
      start = advance(found_place(), n);
    } else {
      cursor_to_match();
      return 0;
    }
  }
}
