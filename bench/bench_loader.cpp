// Loading a 20 MB Shift-JIS text: time, and the memory the load adds
// against the records' own size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "bench_text.h"
#include "sample_text.h"
#include "system/dos_path.h"

namespace {

struct TextFile {
  std::string host;
  std::string dos;
  TextFile() {
    char tmpl[] = "/tmp/sekira-bench-XXXXXX";
    int fd = mkstemp(tmpl);
    std::string text = make_sample_text(12345);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    host = tmpl;
    host_to_dos_path(host.c_str(), dos);
  }
  ~TextFile() { unlink(host.c_str()); }
};

void BM_LoadTwentyMegabytes(benchmark::State& state) {
  static TextFile file;
  double records_bytes = 0, heap_bytes = 0;
  for (auto _ : state) {
    const double before = resident_bytes();
    if (load_text_file(file.dos.c_str(), 8) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    const double after = resident_bytes();
    records_bytes = static_cast<double>(loaded_count) * sizeof(LineRec);
    heap_bytes = after - before;
    state.counters["records"] = static_cast<double>(loaded_count);
    state.PauseTiming();
    release_loaded_chain();
    state.ResumeTiming();
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["records_MB"] = records_bytes / (1 << 20);
  // What loading added to the resident memory, against the records' size.
  state.counters["loaded_MB"] = heap_bytes / (1 << 20);
  state.counters["loaded_per_record_size"] = records_bytes > 0 ? heap_bytes / records_bytes : 0;
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
}

// The loader's own work: one record stays taken throughout, so the record
// pool keeps its memory and no load after the first waits for the host to
// hand out fresh pages.
void BM_LoadTwentyMegabytesIntoWarmMemory(benchmark::State& state) {
  static TextFile file;
  LineRec* keep = new_line_rec();
  for (auto _ : state) {
    if (load_text_file(file.dos.c_str(), 8) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    state.PauseTiming();
    release_loaded_chain();
    state.ResumeTiming();
  }
  free_line_rec(keep);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
}

BENCHMARK(BM_LoadTwentyMegabytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTwentyMegabytesIntoWarmMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
