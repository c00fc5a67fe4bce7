// Loading and saving the same 20 MB text as a Shift-JIS file and as a
// UTF-8 file, side by side: the conversion's cost, and the memory a
// UTF-8 load adds against the records' own size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/loaded_text.h"
#include "files/loader.h"
#include "bench_text.h"
#include "files/writer.h"
#include "sample_text.h"
#include "support/temp_dir.h"
#include "system/file_form.h"

namespace {

// The sample text with every character a UTF-8 file can hold (others
// become あ), as Shift-JIS and as UTF-8 files.
struct Files : TempDir {
  Files() : TempDir("bench-forms") {
    const std::string sjis = utf8_ready_sample(make_sample_text(2626));
    const FileForm utf8 = new_file_form(ENC_UTF8);
    write("sjis.txt", sjis);
    write("prose-sjis.txt", utf8_ready_sample(make_prose_text(2627)));
    for (const char* name : {"", "prose-"}) {
      const std::string from = std::string(name) + "sjis.txt", to = std::string(name) + "utf8.txt";
      if (load_text_file_as(dos(from).c_str(), 8, ENC_SHIFT_JIS) != 0 ||
          save_text_file(loaded_first, loaded_count, dos(to).c_str(), 8, utf8) != 0)
        std::abort();
      release_loaded_chain();
    }
  }
};

Files& files() {
  static Files f;
  return f;
}

// The file of the run's text (range 1: 0 the mixed sample, 1 the prose)
// in Shift-JIS or UTF-8.
std::string file_name(const benchmark::State& state, bool utf8) {
  return std::string(state.range(1) ? "prose-" : "") + (utf8 ? "utf8.txt" : "sjis.txt");
}

// Loads the file as auto finds it; range 0: 0 Shift-JIS, 1 UTF-8.
void BM_Load(benchmark::State& state) {
  Files& f = files();
  const std::string name = f.dos(file_name(state, state.range(0)));
  double records = 0, added = 0;
  for (auto _ : state) {
    const double before = resident_bytes();
    if (load_text_file_as(name.c_str(), 8, ENC_AUTO) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    added = resident_bytes() - before;
    records = static_cast<double>(loaded_count) * sizeof(LineRec);
    state.PauseTiming();
    release_loaded_chain();
    state.ResumeTiming();
  }
  state.counters["records_MB"] = records / (1 << 20);
  state.counters["loaded_MB"] = added / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
}
BENCHMARK(BM_Load)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Saves the text in its file's form; range 0: 0 Shift-JIS, 1 UTF-8.
void BM_Save(benchmark::State& state) {
  Files& f = files();
  if (load_text_file_as(f.dos(file_name(state, state.range(0))).c_str(), 8, ENC_AUTO) != 0) {
    state.SkipWithError("load failed");
    return;
  }
  const FileForm form = loaded_form;
  const std::string out = f.dos("out.txt");
  for (auto _ : state) {
    if (save_text_file(loaded_first, loaded_count, out.c_str(), 8, form) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  release_loaded_chain();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SAMPLE_TEXT_BYTES));
}
BENCHMARK(BM_Save)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The conversion alone, in memory, of the whole UTF-8 file (range 0: 0)
// or its Shift-JIS text (1): what the conversion adds to a load or a save
// beside the reading and writing.
void BM_Convert(benchmark::State& state) {
  Files& f = files();
  const std::string utf8 = f.read(file_name(state, true));
  // The Shift-JIS text as the writer hands it on: LF line ends.
  std::string sjis = f.read(file_name(state, false));
  sjis.erase(std::remove(sjis.begin(), sjis.end(), '\r'), sjis.end());
  const bool decode = state.range(0) == 0;
  const std::string& in = decode ? utf8 : sjis;
  std::string out(in.size() * 2 + 16, '\0');
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  auto* o = reinterpret_cast<unsigned char*>(&out[0]);
  for (auto _ : state) {
    FileForm form = new_file_form(ENC_UTF8);
    std::size_t used = 0;
    long made;
    if (decode) {
      int fault;
      made = static_cast<long>(form_decode(&form, p, in.size(), true, o, &used, &fault));
      if (fault != FORM_OK) made = -1;
    } else {
      long lines = 0;
      made = form_encode(form, p, in.size(), true, o, out.size(), &used, &lines);
    }
    if (made < 0 || used != in.size()) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(made);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Convert)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
