// random_long [KEYS] [FIRST_SEED]: runs KEYS random keys (default 5 000 000)
// in runs of a million, one seed each, and prints what they covered.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/random_keys.h"

// Stops with status 1 at the first run that reports a failure.
int main(int argc, char** argv) {
  long total = argc > 1 ? std::atol(argv[1]) : 5000000;
  unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
  long done = 0, texts = 0, memory_full = 0, max_records = 0;
  auto start = std::chrono::steady_clock::now();
  while (done < total) {
    // The last run is cut to what is left: 2 500 000 keys make runs of 1 000 000, 1 000 000 and
    // 500 000.
    long n = total - done < 1000000 ? total - done : 1000000;
    RandomKeysReport r = run_random_keys(seed, n);
    // Added before the failure check, so the message counts the failing run too.
    done += r.keys;
    texts += r.texts;
    memory_full += r.memory_full;
    if (r.max_records > max_records) max_records = r.max_records;
    if (!r.failure.empty()) {
      std::printf("FAILED after %ld keys:\n%s\n", done, r.failure.c_str());
      return 1;
    }
    // By default the third run has seed 1002, which can be passed as FIRST_SEED to start there.
    ++seed;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld keys on %ld texts, %ld of them out of memory, up to %ld records: every invariant held (%.1f s)\n",
              done, texts, memory_full, max_records, secs);
  return 0;
}
