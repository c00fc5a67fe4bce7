// What a paste of 1 MB costs: the terminal's part (the pasted UTF-8 as the
// bytes the editor types) and the editor's (those bytes typed into a text
// with indent mode on, as one undo step, and the window drawn after).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_text.h"
#include "frame/command_loop.h"
#include "screen/popup.h"
#include "system/keys.h"
#include "system/locale_text.h"
#include "system/terminal_keys.h"
#include "text/history.h"
#include "text/text_store.h"

namespace {

constexpr std::size_t PASTE_BYTES = 1 << 20;

// Indented lines of Japanese and ASCII, as a terminal sends a paste: UTF-8
// with LF line ends.
std::string pasted_utf8() {
  const std::string lines[] = {
      "    \xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81\xa7\xe3\x81\x82\xe3\x82\x8b\xe3\x80\x82 line\n",
      "        if (x) return y;  // \xe3\x82\xb3\xe3\x83\xa1\xe3\x83\xb3\xe3\x83\x88\n",
      "\tTAB \xef\xbd\xb6\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85 and more text to make a longer line of it\n",
  };
  std::string out;
  for (int k = 0; out.size() < PASTE_BYTES; ++k) out += lines[k % 3];
  out.resize(PASTE_BYTES);
  return out;
}

void BM_PasteToKeyBytes(benchmark::State& state) {
  const std::string text = pasted_utf8();
  for (auto _ : state) {
    std::string bytes;
    int left_out = paste_key_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), LOCALE_UTF8, bytes);
    benchmark::DoNotOptimize(left_out);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PasteToKeyBytes)->Unit(benchmark::kMillisecond);

// A file of two indented lines, loaded with the cursor at the end of the
// first and indent mode on.
struct TwoLines : TempDir {
  TwoLines() : TempDir("bench-paste") { write("in.txt", "    head\r\n    tail\r\n"); }
  bool load() {
    if (!load_into_slot(dos("in.txt"))) return false;
    current_slot->cursor_column = 9;
    current_slot->indent_mode = 1;
    return true;
  }
};

void BM_PasteIntoText(benchmark::State& state) {
  const std::string text = pasted_utf8();
  std::string bytes;
  paste_key_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), LOCALE_UTF8, bytes);
  TwoLines file;
  if (screen_setup() != 0) {
    state.SkipWithError("no screen");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (!file.load()) {
      state.SkipWithError("cannot load the text");
      break;
    }
    sys_queue_pasted_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    state.ResumeTiming();
    // The loop types the paste and returns where the keys run out.
    command_loop();
    state.PauseTiming();
    if (history_undo_steps(0) != 1) state.SkipWithError("the paste is not one step");
    free_slot_lines(0);
    state.ResumeTiming();
  }
  screen_restore();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PasteIntoText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
