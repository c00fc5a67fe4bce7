// The generated text the file benchmarks load and save.
#pragma once
#include <cstddef>
#include <random>
#include <string>

constexpr std::size_t SAMPLE_TEXT_BYTES = 20u << 20;

// About 20 MB of lines of 20 to 120 bytes: ASCII words, kanji, half-width
// katakana and an occasional tab, ended by CR LF.
inline std::string make_sample_text(unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(SAMPLE_TEXT_BYTES + 200);
  while (text.size() < SAMPLE_TEXT_BYTES) {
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
