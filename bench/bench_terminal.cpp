// The terminal renderer: what one typed character costs on a screen full
// of kanji text.
#include <benchmark/benchmark.h>

#include <cstring>

#include "system/jis_unicode.h"
#include "system/terminal.h"
#include "system/video.h"

namespace {

void put_sjis(int row, int col, unsigned char s1, unsigned char s2, uint16_t attr) {
  uint16_t cell = sjis_to_cell(s1, s2);
  vram_set_char(row * ROW_BYTES + col * 2, cell);
  vram_set_char(row * ROW_BYTES + col * 2 + 2, cell | 0x80);
  vram_set_attr(row * ROW_BYTES + col * 2, attr);
  vram_set_attr(row * ROW_BYTES + col * 2 + 2, attr);
}

void put_text(int row, int col, const char* s, uint16_t attr) {
  for (; *s; ++s, ++col) {
    vram_set_char(row * ROW_BYTES + col * 2, static_cast<unsigned char>(*s));
    vram_set_attr(row * ROW_BYTES + col * 2, attr);
  }
}

// A status row, 23 rows of kanji text, the key labels.
void kanji_screen() {
  const unsigned char kanji[][2] = {{0x93, 0xFA}, {0x96, 0x7B}, {0x8C, 0xEA}, {0x82, 0xCC}, {0x95, 0xB6}, {0x8F, 0xCD}};
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      vram_set_char(row * ROW_BYTES + col * 2, 0x20);
      vram_set_attr(row * ROW_BYTES + col * 2, 0xE1);
    }
  put_text(0, 0, "  1:A.TXT            00040:00012 Ins Ind", 0xE5);
  for (int row = 1; row < 24; ++row)
    for (int col = 0; col + 1 < 78; col += 2) put_sjis(row, col, kanji[(row + col) % 6][0], kanji[(row + col) % 6][1], 0xE1);
  put_text(24, 0, " FILE  TEXT  FIND  MODE  SYS            REGN  BEGN  END ", 0xE5);
}

// One character typed in the middle of a line: the rest of the line moves
// two cells to the right (insert mode) and the column field changes.
void type_one_character(int step) {
  int row = 12;
  for (int col = 76; col >= 40; col -= 2) {
    int from = row * ROW_BYTES + (col - 2) * 2;
    vram_set_char(row * ROW_BYTES + col * 2, vram_char(from));
    vram_set_char(row * ROW_BYTES + col * 2 + 2, vram_char(from + 2));
  }
  put_sjis(row, 40, 0x82, static_cast<unsigned char>(0xA0 + step % 40), 0xE1);
  char field[8];
  std::snprintf(field, sizeof field, "%05d", 12 + step % 50000);
  put_text(0, 27, field, 0xE5);
}

void BM_TypedCharacterBytes(benchmark::State& state) {
  kanji_screen();
  renderer_invalidate();
  render_frame({true, 12, 40});
  int step = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    type_one_character(++step);
    std::string frame = render_frame({true, 12, 42});
    bytes = frame.size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TypedCharacterBytes);

// One character typed at the end of the line's text: one kanji and the
// column field, nothing else.
void BM_OneCellChangeBytes(benchmark::State& state) {
  kanji_screen();
  renderer_invalidate();
  render_frame({true, 12, 40});
  int step = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    ++step;
    put_sjis(12, 78 - 2, 0x82, static_cast<unsigned char>(0xA0 + step % 40), 0xE1);
    char field[8];
    std::snprintf(field, sizeof field, "%05d", step % 50000);
    put_text(0, 27, field, 0xE5);
    std::string frame = render_frame({true, 12, 78});
    bytes = frame.size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneCellChangeBytes);

// The diff alone: nothing changed, nothing sent.
void BM_UnchangedFrameDiff(benchmark::State& state) {
  kanji_screen();
  renderer_invalidate();
  render_frame({true, 12, 40});
  for (auto _ : state) benchmark::DoNotOptimize(render_frame({true, 12, 40}));
}
BENCHMARK(BM_UnchangedFrameDiff);

// Everything drawn, as after the shell or a resize.
void BM_FullFrame(benchmark::State& state) {
  kanji_screen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer_invalidate();
    std::string frame = render_frame({true, 12, 40});
    bytes = frame.size();
    benchmark::DoNotOptimize(frame);
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullFrame);

}  // namespace

BENCHMARK_MAIN();
