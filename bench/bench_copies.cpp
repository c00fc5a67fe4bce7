// The copy of a modified 20 MB Shift-JIS text kept while editing: how long
// the keys wait for it (the records' contents taken and handed to the
// helper thread), and how long the helper then makes the bytes of them,
// writes, syncs and renames. The longest wait of all iterations is the figure that matters:
// it is the longest pause a copy puts between two keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_text.h"
#include "files/writer.h"
#include "sample_text.h"
#include "system/rescue_copies.h"

namespace {

struct Text : TempDir {
  Text() : TempDir("bench-copies") {
    write("in.txt", make_sample_text(4242));
    if (!load_into_slot(dos("in.txt"))) std::abort();
    slots[0].modified = 1;
  }
};

Text& text() {
  static Text t;
  return t;
}

// The last record with a byte to change.
LineRec* last_with_bytes(const TextSlot& s) {
  LineRec* r = s.last;
  while (r && r->length == 0) r = r->prev;
  return r;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the keys wait for. Every copy differs from the one before in one
// byte near its end, so that the helper writes each; its work is waited
// for outside the timing.
void BM_CopyPauseBetweenKeys(benchmark::State& state) {
  Text& t = text();
  const TextSlot& s = slots[0];
  LineRec* last = last_with_bytes(s);
  double longest = 0;
  int round = 0;
  // As when the text was first changed, a pause before its first copy.
  rescue_copy_prepare(0, snapshot_capacity(s.line_count));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (auto _ : state) {
    last->text[0] = static_cast<unsigned char>('a' + (++round % 2));
    auto start = std::chrono::steady_clock::now();
    std::string snapshot = rescue_copy_spare(0);
    records_snapshot(s.first, s.line_count, s.tab_width, s.form, snapshot);
    int started = rescue_copy_start(0, s.path, std::move(snapshot), snapshot_bytes);
    double pause = ms_since(start);
    state.PauseTiming();
    longest = std::max(longest, pause);
    if (started == COPY_BUSY) state.SkipWithError("the helper was still writing");
    rescue_copy_wait(0);
    if (rescue_copy_result(0) == COPY_FAILED) state.SkipWithError("the copy could not be written");
    state.ResumeTiming();
  }
  state.counters["longest_ms"] = longest;
  rescue_copy_discard(0);
  (void)t;
}
BENCHMARK(BM_CopyPauseBetweenKeys)->Unit(benchmark::kMillisecond)->Iterations(20);

// The helper's part, for comparison: the whole copy on the disk.
void BM_CopyWrittenAndSynced(benchmark::State& state) {
  Text& t = text();
  const TextSlot& s = slots[0];
  LineRec* last = last_with_bytes(s);
  int round = 0;
  for (auto _ : state) {
    last->text[0] = static_cast<unsigned char>('a' + (++round % 2));
    std::string snapshot = rescue_copy_spare(0);
    records_snapshot(s.first, s.line_count, s.tab_width, s.form, snapshot);
    rescue_copy_start(0, s.path, std::move(snapshot), snapshot_bytes);
    rescue_copy_wait(0);
    if (rescue_copy_result(0) == COPY_FAILED) state.SkipWithError("the copy could not be written");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
  rescue_copy_discard(0);
  (void)t;
}
BENCHMARK(BM_CopyWrittenAndSynced)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace


BENCHMARK_MAIN();
