// What one keystroke costs (dispatch, edit, redraw of the status field and
// the text window) where the work is largest: at the front of a line of
// 100 000 bytes, whose every record the byte pushes along, a kanji at the
// front of a line of 3 MB with tabs, and in a text of 100 000 records; and
// paging through that text from top to bottom.
#include <benchmark/benchmark.h>

#include <cstring>

#include "files/loaded_text.h"
#include "frame/command_loop.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/text_store.h"
#include "text/typing.h"

namespace {

// A text of `records` records; with `one_line` they are the continued
// records of one line of records * 80 bytes, else lines of 40 bytes.
void make_text(int records, bool one_line) {
  TextSlot& s = slots[0];
  std::memset(&s, 0, sizeof s);
  LineRec* prev = nullptr;
  for (int k = 0; k < records; ++k) {
    LineRec* r = new_line_rec();
    bool last = k == records - 1;
    if (one_line) {
      int n = last ? 40 : ROW_WIDTH;
      for (int i = 0; i < n; ++i) r->text[i] = static_cast<unsigned char>('a' + (k + i) % 26);
      r->length = static_cast<int16_t>(n);
      r->continued = last ? 0 : 1;
    } else {
      for (int i = 0; i < 39; ++i) r->text[i] = static_cast<unsigned char>('a' + (k + i) % 26);
      r->text[39] = 0x0D;
      r->length = last ? 0 : 40;
      if (last) std::memset(r->text, ' ', ROW_WIDTH);
    }
    r->prev = prev;
    if (prev) prev->next = r;
    else s.first = r;
    prev = r;
  }
  s.last = prev;
  s.line_count = records;
  s.top_record = s.current = s.first;
  s.top_line = s.cursor_line = 1;
  s.cursor_column = 1;
  s.left_column = 1;
  s.insert_mode = 1;
  s.tab_width = 8;
  set_text_path(&s, "A:\\BENCH.TXT");
  text_count = 1;
  current_text = 0;
  current_slot = &s;
  split_display = 1;
  window_height = 24;
}

void start(int records, bool one_line) {
  if (!popup_stack.base_view) screen_setup();
  make_text(records, one_line);
  draw_status_line(0);
  draw_text_window(0);
}

void finish() { free_slot_lines(0); }

// What the loop does for one typed byte.
void keystroke(int byte) {
  dispatch_key(byte, 0);
  status_position(0);
  draw_text_window(0);
}

void BM_TypeAtFrontOfLongLine(benchmark::State& state) {
  start(1250, true);  // 1249 full records and 40 bytes: 99 960 bytes
  for (auto _ : state) {
    keystroke('x');
    state.PauseTiming();
    char_left();
    delete_char(current_slot->current, current_slot->cursor_column);
    state.ResumeTiming();
  }
  finish();
}
BENCHMARK(BM_TypeAtFrontOfLongLine)->Unit(benchmark::kMicrosecond);

// A line of 3 MB of kanji, tabs and letters (37 500 records): a typed
// kanji pushes a double-byte character and a tab through every record.
void make_mixed_line(long bytes) {
  make_text(1, false);
  for (long done = 0; done < bytes; done += 7) {
    type_double_char(0x8A, 0xBF);
    type_double_char(0x8E, 0x9A);
    insert_tab();
    type_byte('a');
    type_byte('b');
  }
  text_top();
}

void BM_TypeKanjiAtFrontOfMixedLine(benchmark::State& state) {
  if (!popup_stack.base_view) screen_setup();
  make_mixed_line(3000000);
  draw_status_line(0);
  draw_text_window(0);
  for (auto _ : state) {
    // The first kanji is taken up by the first tab; the second moves the
    // tab on, and with it the rest of the line.
    for (int k = 0; k < 2; ++k) {
      type_double_char(0x82, 0xA0);
      status_position(0);
      draw_text_window(0);
    }
    state.PauseTiming();
    for (int k = 0; k < 2; ++k) {
      char_left();
      delete_char(current_slot->current, current_slot->cursor_column);
    }
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(current_slot->line_count);
  finish();
}
BENCHMARK(BM_TypeKanjiAtFrontOfMixedLine)->Unit(benchmark::kMillisecond);

void BM_ReturnAtFrontOfLongLine(benchmark::State& state) {
  start(1250, true);
  current_slot->cursor_column = 3;
  for (auto _ : state) {
    keystroke(0x0D);
    state.PauseTiming();
    keystroke(0x08);  // joins the line again
    state.ResumeTiming();
  }
  finish();
}
BENCHMARK(BM_ReturnAtFrontOfLongLine)->Unit(benchmark::kMicrosecond);

void BM_TypeInLargeText(benchmark::State& state) {
  start(100000, false);
  // the cursor in the middle of the text, the window around it
  for (int i = 0; i < 50000; ++i) line_down();
  for (auto _ : state) {
    keystroke('x');
    state.PauseTiming();
    char_left();
    delete_char(current_slot->current, current_slot->cursor_column);
    state.ResumeTiming();
  }
  finish();
}
BENCHMARK(BM_TypeInLargeText)->Unit(benchmark::kMicrosecond);

// Every page of the 100 000-record text, each drawn as the loop would.
void BM_PageDownTopToBottom(benchmark::State& state) {
  start(100000, false);
  long pages = 0;
  for (auto _ : state) {
    text_top();
    LineNo before;
    do {
      before = current_slot->top_line;
      dispatch_key(0x1C, 1);  // CTRL held: the prefix is only looked up
      page_down();
      status_position(0);
      draw_text_window(0);
      ++pages;
    } while (current_slot->top_line != before);
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
  state.counters["per_page_us"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  finish();
}
BENCHMARK(BM_PageDownTopToBottom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
