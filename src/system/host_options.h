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
  unsigned long long heap = 0;  // --heap=BYTES; 0: the default budget
  std::vector<std::pair<char, std::string>> drives;  // --drive=L:DIR
};

extern HostOptions host_options;

bool headless_mode();
