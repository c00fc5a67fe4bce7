// The host's own command-line words (those beginning with "--"), taken out
// before the editor reads its command line.
#pragma once
#include <string>
#include <vector>

struct HostOptions {
  std::string keys_file;    // --keys=FILE: headless mode when not empty
  std::string screen_file;  // --screen=FILE: text dumps
  std::string vram_file;    // --vram=FILE: binary dumps
  std::string printer;      // --printer=PATH or |COMMAND; empty: the default
  bool printer_given = false;
  unsigned long long heap = 0;  // --heap=BYTES
  bool heap_given = false;      // else the default budget
  std::vector<std::pair<char, std::string>> drives;  // --drive=L:DIR
  int rows = 25;                // --rows=N: headless, the screen's rows
  unsigned long copy_keys = 0;  // --copy-keys=N: headless, a pause after every N keys
  // --encoding=NAME: for each DOS word, the encoding (ENC_*) the last
  // option before it chose, -1 where none came before it.
  std::vector<int> word_encodings;
};

extern HostOptions host_options;

bool headless_mode();

// Takes the host options out of the command line (argv[0] excluded), applies
// the drive mappings and the heap budget, and turns the remaining words into
// the DOS view (dos_words, in order; host_options.word_encodings beside
// it). A lone "--" ends the host options.
// Gives -1 to go on, or the exit code when the program must end at once:
// 0 after --help or --version, 1 after an unknown or malformed option.
int take_host_options(int argc, char** argv, std::vector<std::string>& dos_words);
