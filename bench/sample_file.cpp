// Writes the benchmarks' generated 20 MB Shift-JIS text to a file, for the
// whole-program comparison (bench/compare_with_vim.sh), and prints how many
// line records it loads into and their own size in bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/loader.h"
#include "sample_text.h"
#include "system/dos_path.h"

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
  std::string dos;
  if (host_to_dos_path(argv[1], dos) != 0 || load_text_file(dos.c_str(), 8) != 0) {
    std::fprintf(stderr, "%s: cannot be loaded\n", argv[1]);
    return 1;
  }
  std::printf("%ld %zu\n", static_cast<long>(loaded_count), static_cast<std::size_t>(loaded_count) * sizeof(LineRec));
  return 0;
}
