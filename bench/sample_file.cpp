// Writes the benchmarks' generated 20 MB Shift-JIS text to a file, for the
// whole-program comparisons (bench/compare_with_vim.sh), and prints how
// many line records it loads into and their own size in bytes. Given a
// second file, it writes the text that a UTF-8 file can hold to the first
// in Shift-JIS and to the second in UTF-8, as the editor saves it
// (bench/file_forms_whole.sh); --prose first writes the generated prose
// instead of the mixed sample.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/loader.h"
#include "files/writer.h"
#include "sample_text.h"
#include "system/dos_path.h"

int main(int argc, char** argv) {
  const bool prose = argc > 1 && std::string(argv[1]) == "--prose";
  if (prose) {
    --argc;
    ++argv;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s [--prose] FILE [UTF8_FILE]\n", argv[0]);
    return 1;
  }
  std::string text = prose ? make_prose_text(12345) : make_sample_text(12345);
  if (argc == 3) text = utf8_ready_sample(text);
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
  if (argc == 3) {
    std::string utf8;
    if (host_to_dos_path(argv[2], utf8) != 0 ||
        save_text_file(loaded_first, loaded_count, utf8.c_str(), 8, new_file_form(ENC_UTF8)) != 0) {
      std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
      return 1;
    }
  }
  std::printf("%ld %zu\n", static_cast<long>(loaded_count), static_cast<std::size_t>(loaded_count) * sizeof(LineRec));
  return 0;
}
