// Finding and replacing in the generated 20 MB Shift-JIS text (100 000
// matches of "foo", 1 000 traps of a kanji whose second byte is 'f' before
// "oo"): finding every match, replace-all by "barbaz" and the save after
// it, replace-all within one long line, and within one long line with too
// little memory for all the replacements.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "files/loader.h"
#include "files/writer.h"
#include "search/replacing.h"
#include "bench_text.h"
#include "search_text.h"
#include "system/dos_path.h"
#include "system/far_heap.h"
#include "text/text_store.h"

namespace {

// A directory with the search text in it.
struct SearchFile : TempDir {
  SearchFile() : TempDir("bench-search") { write("in.txt", make_search_text(2024)); }
};

SearchFile& search_file() {
  static SearchFile f;
  return f;
}

long count_of(const std::string& text, const std::string& what) {
  long n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

long traps_in(const std::string& text) {
  long n = 0;
  for (char lead : {'\x89', '\x8A', '\x8B', '\x8C'}) n += count_of(text, std::string(1, lead) + "foo");
  return n;
}

double peak_rss_mb() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024;
}

void BM_FindEveryMatch(benchmark::State& state) {
  SearchFile& f = search_file();
  if (!load_into_slot(f.dos("in.txt"))) {
    state.SkipWithError("load failed");
    return;
  }
  long found = 0;
  for (auto _ : state) {
    found = 0;
    LineRec* r = current_slot->first;
    int column = 1;
    LineNo line = 1;
    while (int n = find_text("foo", column, line, r)) {
      ++found;
      r = found_record;
      column = found_column + n;
      line = found_line;
    }
    benchmark::DoNotOptimize(found);
  }
  if (found != SEARCH_MATCHES) state.SkipWithError("wrong number of matches");
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SEARCH_TEXT_BYTES));
  free_slot_lines(0);
}

// A string whose first byte begins one character in sixteen of the text:
// most places of that byte are tried and fail.
void BM_FindWithACommonFirstByte(benchmark::State& state) {
  SearchFile& f = search_file();
  if (!load_into_slot(f.dos("in.txt"))) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    int n = find_text("\x88\x40\x88\x40\x88\x40", 1, 1, current_slot->first);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SEARCH_TEXT_BYTES));
  free_slot_lines(0);
}

void BM_ReplaceAllThenSave(benchmark::State& state) {
  SearchFile& f = search_file();
  long count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!load_into_slot(f.dos("in.txt"))) {
      state.SkipWithError("load failed");
      break;
    }
    state.ResumeTiming();
    if (replace_all("foo", "barbaz", &count) != 0 ||
        save_text_file(current_slot->first, current_slot->line_count, f.dos("out.txt").c_str(), 8, SHIFT_JIS_FORM) != 0) {
      state.SkipWithError("replace or save failed");
      break;
    }
    state.PauseTiming();
    free_slot_lines(0);
    state.ResumeTiming();
  }
  std::string out = f.read("out.txt");
  if (count != SEARCH_MATCHES || count_of(out, "barbaz") != SEARCH_MATCHES || traps_in(out) != SEARCH_TRAPS)
    state.SkipWithError("wrong result");
  state.counters["replaced"] = static_cast<double>(count);
  state.counters["traps_left"] = static_cast<double>(traps_in(out));
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SEARCH_TEXT_BYTES));
}

// Each iteration loads the file and replaces every "foo" in it by
// "barbaz"; only the replacing is timed.
void time_replace_all(benchmark::State& state, const std::string& dos_name, long* count) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!load_into_slot(dos_name)) {
      state.SkipWithError("load failed");
      break;
    }
    state.ResumeTiming();
    replace_all("foo", "barbaz", count);
    state.PauseTiming();
    free_slot_lines(0);
    state.ResumeTiming();
  }
}

void BM_ReplaceAll(benchmark::State& state) {
  SearchFile& f = search_file();
  long count = 0;
  time_replace_all(state, f.dos("in.txt"), &count);
  if (count != SEARCH_MATCHES) state.SkipWithError("wrong number of replacements");
  state.counters["replaced"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SEARCH_TEXT_BYTES));
}

// One line of state.range(0) bytes with a match every 200 bytes. One by
// one, every replacement would push the rest of the line along its
// records, a time that grows with the square of the line's length; the
// line is replaced along at once instead, so the time per byte stays.
void BM_ReplaceAllInOneLongLine(benchmark::State& state) {
  SearchFile& f = search_file();
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  std::string line;
  while (line.size() < bytes) line += std::string(197, 'x') + "foo";
  f.write("long.txt", line + "\r\n");
  long count = 0;
  time_replace_all(state, f.dos("long.txt"), &count);
  state.counters["replaced"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// One line of about state.range(0) bytes of "the 猫" and a tab, every
// "the" replaced by 200 x's with a heap of state.range(1) bytes. All but
// the last heap are too small for all of them: the replacements that fit
// are made and the rest of the line is left ("stopped" 1). One by one,
// each would push the rest of the line along again, and so would each try
// that finds no room. The last heap takes them all, for comparison.
void BM_ReplaceAllShortOfMemoryInOneLongLine(benchmark::State& state) {
  SearchFile& f = search_file();
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const std::string unit = "the \x94\x4C\t";
  std::string line;
  while (line.size() < bytes) line += unit;
  f.write("short.txt", line + "\r\n");
  const long all = static_cast<long>(line.size() / unit.size());
  const std::string replacement(200, 'x');
  const unsigned long long budget = far_heap_budget();
  long count = 0;
  int result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    set_far_heap_budget(static_cast<unsigned long long>(state.range(1)));
    if (!load_into_slot(f.dos("short.txt"))) {
      set_far_heap_budget(budget);
      state.SkipWithError("load failed: the heap is too small for the line");
      break;
    }
    state.ResumeTiming();
    result = replace_all("the", replacement.c_str(), &count);
    state.PauseTiming();
    free_slot_lines(0);
    set_far_heap_budget(budget);
    state.ResumeTiming();
  }
  if (count <= 0 || (result == 1) != (count < all)) state.SkipWithError("wrong number of replacements");
  state.counters["replaced"] = static_cast<double>(count);
  state.counters["stopped"] = result;
  state.counters["matches"] = static_cast<double>(all);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_FindEveryMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWithACommonFirstByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplaceAllThenSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllInOneLongLine)->Unit(benchmark::kMillisecond)->Arg(20000)->Arg(80000)->Arg(320000)->Arg(5120000);
BENCHMARK(BM_ReplaceAllShortOfMemoryInOneLongLine)
    ->Unit(benchmark::kMillisecond)
    ->Args({21000, 200000})
    ->Args({21000, 400000})
    ->Args({21000, 800000})
    ->Args({21000, 4000000})
    ->Args({5000000, 16000000})
    ->Args({5000000, 64000000})
    ->Args({5000000, 128000000})
    ->Args({5000000, 400000000});

}  // namespace

BENCHMARK_MAIN();
