// Undo of a replace-all over the generated 20 MB Shift-JIS text of the
// search benchmarks (100 000 matches of "foo" replaced by "barbaz"): the
// replace with and without the history recording it, its undo and redo,
// and the memory the history takes for that one step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "files/loader.h"
#include "search/replacing.h"
#include "bench_text.h"
#include "search_text.h"
#include "system/dos_path.h"
#include "text/history.h"
#include "text/text_store.h"

namespace {

// A directory with the search benchmarks' text in it.
struct UndoFile : TempDir {
  UndoFile() : TempDir("bench-undo") { write("in.txt", make_search_text(2024)); }
};

UndoFile& undo_file() {
  static UndoFile f;
  return f;
}

bool load_slot() { return load_into_slot(undo_file().dos("in.txt")); }

// The replace-all as the command loop runs it: one step.
bool replace_step(long* count) {
  history_begin(0, STEP_COMMAND);
  int rc = replace_all("foo", "barbaz", count);
  history_end();
  return rc == 0 && *count == SEARCH_MATCHES;
}

// Arg 0: history off (the replace alone), 1: on.
void BM_ReplaceAllRecorded(benchmark::State& state) {
  history_enabled = state.range(0) != 0;
  long count = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!load_slot()) {
      state.SkipWithError("load failed");
      break;
    }
    state.ResumeTiming();
    if (!replace_step(&count)) {
      state.SkipWithError("replace failed");
      break;
    }
    state.PauseTiming();
    bytes = history_bytes();
    free_slot_lines(0);
    state.ResumeTiming();
  }
  history_enabled = true;
  state.counters["replaced"] = static_cast<double>(count);
  state.counters["history_MiB"] = static_cast<double>(bytes) / (1 << 20);
}

void BM_UndoReplaceAll(benchmark::State& state) {
  long count = 0;
  std::size_t bytes = 0;
  LineNo lines_before = 0;
  bool same = true;
  for (auto _ : state) {
    state.PauseTiming();
    if (!load_slot()) {
      state.SkipWithError("load failed");
      break;
    }
    lines_before = slots[0].line_count;
    if (!replace_step(&count)) {
      state.SkipWithError("replace failed");
      break;
    }
    bytes = history_bytes();
    state.ResumeTiming();
    if (history_undo(0) != 0) {
      state.SkipWithError("undo failed");
      break;
    }
    state.PauseTiming();
    same = same && slots[0].line_count == lines_before;
    free_slot_lines(0);
    state.ResumeTiming();
  }
  if (!same) state.SkipWithError("the undo left another line count");
  state.counters["replaced"] = static_cast<double>(count);
  state.counters["history_MiB"] = static_cast<double>(bytes) / (1 << 20);
}

void BM_RedoReplaceAll(benchmark::State& state) {
  long count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!load_slot() || !replace_step(&count) || history_undo(0) != 0) {
      state.SkipWithError("load, replace or undo failed");
      break;
    }
    state.ResumeTiming();
    if (history_redo(0) != 0) {
      state.SkipWithError("redo failed");
      break;
    }
    state.PauseTiming();
    free_slot_lines(0);
    state.ResumeTiming();
  }
  state.counters["replaced"] = static_cast<double>(count);
}

}  // namespace

BENCHMARK(BM_ReplaceAllRecorded)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(5);
BENCHMARK(BM_UndoReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
