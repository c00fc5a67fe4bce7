// Redrawing a text window happens after every key; these measure it on a
// screen full of kanji and of ASCII, and the pieces drawn with it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "files/loaded_text.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "screen/text_window.h"
#include "text/text_store.h"

namespace {

// Chains `records` copies of one row into slot 0 and puts the cursor and the window at the top.
// The row must fit a record's text, as the copy takes its whole size.
void make_text(const std::string& row, int records) {
  TextSlot& s = slots[0];
  // Forgets the slot's old chain without freeing it, so finish() has to run between two texts. It
  // also clears any region a former run marked.
  std::memset(&s, 0, sizeof s);
  LineRec* prev = nullptr;
  for (int k = 0; k < records; ++k) {
    LineRec* r = new_line_rec();
    std::memcpy(r->text, row.data(), row.size());
    r->length = static_cast<int16_t>(row.size());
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
  set_text_path(&s, "A:\\BENCH.TXT");
  text_count = 1;
  split_display = 1;
  window_height = 24;
}

void finish() {
  free_slot_lines(0);
  text_count = 0;
}

std::string kanji_row() {
  std::string row;
  // 39 characters of two bytes and the CR make 79 bytes.
  for (int k = 0; k < 39; ++k) row += "\x93\xfa";  // 日
  return row + "\r";
}

void BM_DrawTextWindowKanji(benchmark::State& state) {
  screen_setup();
  make_text(kanji_row(), 100);
  for (auto _ : state) draw_text_window(0);
  // Counts 23 rows for each draw, one less than window_height, so the rate reads as rows per
  // second.
  state.SetItemsProcessed(state.iterations() * 23);
  finish();
  screen_restore();
}
BENCHMARK(BM_DrawTextWindowKanji);

void BM_DrawTextWindowKanjiRegion(benchmark::State& state) {
  screen_setup();
  make_text(kanji_row(), 100);
  slots[0].region_start_line = 5;
  slots[0].region_end_line = 15;
  for (auto _ : state) draw_text_window(0);
  state.SetItemsProcessed(state.iterations() * 23);
  finish();
  screen_restore();
}
BENCHMARK(BM_DrawTextWindowKanjiRegion);

void BM_DrawTextWindowAscii(benchmark::State& state) {
  screen_setup();
  // With its CR the row is 80 bytes long.
  make_text(std::string(79, 'x') + "\r", 100);
  for (auto _ : state) draw_text_window(0);
  state.SetItemsProcessed(state.iterations() * 23);
  finish();
  screen_restore();
}
BENCHMARK(BM_DrawTextWindowAscii);

void BM_StatusPosition(benchmark::State& state) {
  screen_setup();
  make_text("", 1);
  for (auto _ : state) status_position(0);
  finish();
  screen_restore();
}
BENCHMARK(BM_StatusPosition);

void BM_FramedPopupOpenClose(benchmark::State& state) {
  screen_setup();
  for (auto _ : state) {
    popup_open_framed(15, 8, 50, 6, 0xC1);
    // Closing within the iteration keeps popups from piling up.
    popup_close_framed();
  }
  screen_restore();
}
BENCHMARK(BM_FramedPopupOpenClose);

}  // namespace

BENCHMARK_MAIN();
