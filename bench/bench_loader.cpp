// Loading a 20 MB Shift-JIS text: time, and the heap the records take
// against their own size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "files/loader.h"
#include "system/dos_path.h"

namespace {

constexpr std::size_t FILE_BYTES = 20u << 20;

// Lines of 20 to 120 bytes: ASCII words, kanji, half-width katakana and an
// occasional tab, ended by CR LF.
std::string make_text() {
  std::mt19937 rng(12345);
  std::string text;
  text.reserve(FILE_BYTES + 200);
  while (text.size() < FILE_BYTES) {
    std::size_t len = 20 + rng() % 101;
    std::string line;
    while (line.size() < len) {
      unsigned r = rng() % 16;
      if (r < 7) {
        line += static_cast<char>('a' + rng() % 26);
      } else if (r < 13) {
        line += static_cast<char>(0x88 + rng() % 0x10);
        line += static_cast<char>(0x40 + rng() % 0x3F);
      } else if (r < 15) {
        line += static_cast<char>(0xB1 + rng() % 0x20);
      } else {
        line += '\t';
      }
    }
    text += line;
    text += "\r\n";
  }
  return text;
}

struct TextFile {
  std::string host;
  std::string dos;
  TextFile() {
    char tmpl[] = "/tmp/sekira-bench-XXXXXX";
    int fd = mkstemp(tmpl);
    std::string text = make_text();
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    host = tmpl;
    host_to_dos_path(host.c_str(), dos);
  }
  ~TextFile() { unlink(host.c_str()); }
};

void free_loaded() {
  for (LineRec* r = loaded_first; r;) {
    LineRec* next = r->next;
    free_line_rec(r);
    r = next;
  }
  loaded_first = loaded_last = nullptr;
}

void BM_LoadTwentyMegabytes(benchmark::State& state) {
  static TextFile file;
  double records_bytes = 0, heap_bytes = 0;
  for (auto _ : state) {
    std::size_t before = mallinfo2().uordblks;
    if (load_text_file(file.dos.c_str(), 8) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    std::size_t after = mallinfo2().uordblks;
    records_bytes = static_cast<double>(loaded_count) * sizeof(LineRec);
    heap_bytes = static_cast<double>(after - before);
    state.counters["records"] = static_cast<double>(loaded_count);
    state.PauseTiming();
    free_loaded();
    state.ResumeTiming();
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["records_MB"] = records_bytes / (1 << 20);
  state.counters["heap_MB"] = heap_bytes / (1 << 20);
  state.counters["heap_per_record_size"] = records_bytes > 0 ? heap_bytes / records_bytes : 0;
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_BYTES));
}

BENCHMARK(BM_LoadTwentyMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
