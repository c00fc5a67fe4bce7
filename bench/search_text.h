// The generated text of the search benchmarks: about 20 MB of Shift-JIS
// lines with exactly SEARCH_MATCHES occurrences of "foo" and SEARCH_TRAPS
// traps, a kanji whose second byte is 'f' followed by "oo" (映oo and its
// kin), which a search for "foo" must pass over.
#pragma once
#include <cstddef>
#include <random>
#include <string>

constexpr std::size_t SEARCH_TEXT_BYTES = 20u << 20;
constexpr long SEARCH_MATCHES = 100000;
constexpr long SEARCH_TRAPS = 1000;

// Filler never holds an 'f' byte, so that "foo" occurs only where it is put.
inline void add_filler(std::string& line, std::mt19937& rng, std::size_t len) {
  while (line.size() < len) {
    unsigned r = rng() % 16;
    if (r < 6) {
      char c = static_cast<char>('a' + rng() % 26);
      line += c == 'f' ? 'o' : c;
    } else if (r < 13) {
      // Kanji with second bytes in both halves of their range, never 'f'.
      unsigned char second = static_cast<unsigned char>(rng() % 2 ? 0x40 + rng() % 0x3F : 0x80 + rng() % 0x7D);
      if (second == 'f') second = 'g';
      line += static_cast<char>(0x88 + rng() % 0x10);
      line += static_cast<char>(second);
    } else if (r < 15) {
      line += static_cast<char>(0xB1 + rng() % 0x20);
    } else {
      line += '\t';
    }
  }
}

inline std::string make_search_text(unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(SEARCH_TEXT_BYTES + 4096);
  const std::size_t lines_wanted = SEARCH_TEXT_BYTES / 130;
  long matches = 0, traps = 0;
  std::size_t line_no = 0;
  while (text.size() < SEARCH_TEXT_BYTES || matches < SEARCH_MATCHES || traps < SEARCH_TRAPS) {
    // Spread the matches and traps evenly over the lines; one line in 500
    // is long enough to run over several records.
    std::size_t len = line_no % 500 == 7 ? 600 + rng() % 600 : 20 + rng() % 200;
    long matches_due = static_cast<long>((line_no + 1) * SEARCH_MATCHES / lines_wanted);
    long traps_due = static_cast<long>((line_no + 1) * SEARCH_TRAPS / lines_wanted);
    std::string line;
    while (matches < SEARCH_MATCHES && matches < matches_due) {
      add_filler(line, rng, line.size() + rng() % (len / 2 + 1));
      line += "foo";
      ++matches;
    }
    if (traps < SEARCH_TRAPS && traps < traps_due) {
      add_filler(line, rng, line.size() + rng() % 20);
      // 映 (0x89 0x66) and three more kanji whose second byte is 'f'.
      line += static_cast<char>(0x89 + rng() % 4);
      line += "foo";
      ++traps;
    }
    add_filler(line, rng, len);
    text += line;
    text += "\r\n";
    ++line_no;
  }
  return text;
}
