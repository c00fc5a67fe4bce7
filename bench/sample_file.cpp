// Writes the benchmarks' generated 20 MB Shift-JIS text to a file, for the
// whole-program comparison (bench/compare_with_vim.sh).
#include <cstdio>
#include <cstdlib>

#include "sample_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 1;
  }
  std::string text = make_sample_text(12345);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
