// Saving a 20 MB Shift-JIS text (backup, write, sync), looking whether
// its file changed since, and printing it to a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/loader.h"
#include "bench_text.h"
#include "sample_text.h"
#include "files/writer.h"
#include "system/dos_path.h"
#include "system/file_stamp.h"
#include "system/printer.h"

namespace {

// The text loaded once into records, and a directory to save it in.
struct Loaded : TempDir {
  Loaded() : TempDir("bench-writer") {
    write("in.txt", make_sample_text(4242));
    if (load_text_file(dos("in.txt").c_str(), 8) != 0) std::abort();
  }
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

void BM_SaveTwentyMegabytes(benchmark::State& state) {
  Loaded& l = loaded();
  std::string out = l.dos("out.txt");
  for (auto _ : state) {
    if (save_text_file(loaded_first, loaded_count, out.c_str(), 8, SHIFT_JIS_FORM) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
}
BENCHMARK(BM_SaveTwentyMegabytes)->Unit(benchmark::kMillisecond);

// The look before a save: a stamp old enough is trusted on size and time
// (the ordinary save); one taken just after the file was written has the
// file read again and hashed (a save right after another).
void BM_CheckBeforeSavingTwentyMegabytes(benchmark::State& state) {
  Loaded& l = loaded();
  std::string out = l.dos("checked.txt");
  if (save_text_file(loaded_first, loaded_count, out.c_str(), 8, SHIFT_JIS_FORM) != 0) {
    state.SkipWithError("save failed");
    return;
  }
  const bool racy = state.range(0) != 0;
  for (auto _ : state) {
    FileStamp stamp = saved_stamp;
    if (!racy) stamp.taken_sec += 10;
    if (file_changed_since(out.c_str(), &stamp) != 0) {
      state.SkipWithError("seen as changed");
      break;
    }
  }
}
BENCHMARK(BM_CheckBeforeSavingTwentyMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One byte per call, as the printer device is written.
void BM_PrintTwentyMegabytesToAFile(benchmark::State& state) {
  Loaded& l = loaded();
  std::string target = l.host("printer");
  sys_printer_set_target(target.c_str());
  for (auto _ : state) {
    unlink(target.c_str());
    if (print_records(loaded_first, loaded_count, SHIFT_JIS_FORM) != 0) {
      state.SkipWithError("print failed");
      break;
    }
  }
  sys_printer_set_target(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
}
BENCHMARK(BM_PrintTwentyMegabytesToAFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
