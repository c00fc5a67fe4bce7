// undo_long [KEYS] [FIRST_SEED]: random keys (default 3 000 000) with F7 and
// SHIFT+F7, region copy, delete and paste and tab width changes among them,
// on random texts, each undo and redo checked against a plain model of the
// steps; every run ends undoing all and redoing all, the far heap back at
// its baseline. The hold file goes into a directory of its own.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/popup.h"
#include "support/history_run.h"
#include "support/temp_dir.h"
#include "system/hold_file.h"

int main(int argc, char** argv) {
  long total = argc > 1 ? std::atol(argv[1]) : 3000000;
  unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7000;
  WorkingTempDir dir("undo-long");
  if (screen_setup() != 0) {
    std::printf("no screen\n");
    return 1;
  }
  const int per_run = 2000;
  long done = 0, runs = 0;
  auto start = std::chrono::steady_clock::now();
  int rc = 0;
  for (; done < total; ++seed, ++runs) {
    std::string failure = run_history(seed, per_run);
    done += per_run;
    if (!failure.empty()) {
      std::printf("FAILED after %ld keys:\n%s\n", done, failure.c_str());
      rc = 1;
      break;
    }
  }
  if (hold_file[0]) hold_file_delete(hold_file);
  if (!dir.empty()) std::printf("a file was left beside the hold file in %s\n", dir.path.c_str());
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc == 0)
    std::printf("%ld keys in %ld runs: every undo and redo agreed with the model of the steps (%.1f s)\n", done,
                runs, secs);
  return rc;
}
