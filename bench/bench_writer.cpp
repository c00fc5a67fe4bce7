// Saving a 20 MB Shift-JIS text (backup, write, sync) and printing it to
// a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "files/loader.h"
#include "files/writer.h"
#include "system/dos_path.h"
#include "system/printer.h"

namespace {

constexpr std::size_t FILE_BYTES = 20u << 20;

// Lines of 20 to 120 bytes: ASCII, kanji, half-width katakana and tabs.
std::string make_text() {
  std::mt19937 rng(4242);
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

// The text loaded once into records, and a directory to save it in.
struct Loaded {
  std::string dir, dos_dir;
  Loaded() {
    char tmpl[] = "/tmp/sekira-bench-writer-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    std::string in = dir + "/in.txt";
    std::string text = make_text();
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
    host_to_dos_path(dir.c_str(), dos_dir);
    if (load_text_file((dos_dir + "\\in.txt").c_str(), 8) != 0) std::abort();
  }
  ~Loaded() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

void BM_SaveTwentyMegabytes(benchmark::State& state) {
  Loaded& l = loaded();
  std::string out = l.dos_dir + "\\out.txt";
  for (auto _ : state) {
    if (save_text_file(loaded_first, loaded_count, out.c_str(), 8) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_BYTES));
}
BENCHMARK(BM_SaveTwentyMegabytes)->Unit(benchmark::kMillisecond);

// One byte per call, as the printer device is written.
void BM_PrintTwentyMegabytesToAFile(benchmark::State& state) {
  Loaded& l = loaded();
  std::string target = l.dir + "/printer";
  sys_printer_set_target(target.c_str());
  for (auto _ : state) {
    unlink(target.c_str());
    if (print_records(loaded_first, loaded_count) != 0) {
      state.SkipWithError("print failed");
      break;
    }
  }
  sys_printer_set_target(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_BYTES));
}
BENCHMARK(BM_PrintTwentyMegabytesToAFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
