// model_long [KEYS] [FIRST_SEED] [HUGE]: types KEYS random editing keys
// (default 3 000 000) into random files, the text after every key compared
// with a plain model (a list of characters and a cursor), in insert,
// overwrite and indent mode in turn; now and then a file of one line of
// HUGE bytes (default 2 000 000) with kanji and tabs.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/model_keys.h"

int main(int argc, char** argv) {
  long total = argc > 1 ? std::atol(argv[1]) : 3000000;
  unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5000;
  long huge = argc > 3 ? std::atol(argv[3]) : 2000000;
  const ModelMode modes[] = {MODEL_INSERT, MODEL_OVERWRITE, MODEL_INDENT};
  long done = 0, texts = 0, longest = 0;
  auto start = std::chrono::steady_clock::now();
  for (int turn = 0; done < total; ++turn, ++seed) {
    ModelReport r = run_model_keys(seed, 20, 500, modes[turn % 3], huge);
    done += r.keys;
    texts += r.texts;
    if (r.longest > longest) longest = r.longest;
    if (!r.failure.empty()) {
      std::printf("FAILED after %ld keys:\n%s\n", done, r.failure.c_str());
      return 1;
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld keys on %ld texts (longest line %ld bytes): the editor agreed with the model throughout (%.1f s)\n",
              done, texts, longest, secs);
  return 0;
}
