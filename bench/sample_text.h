// The generated text the file benchmarks load and save.
#pragma once
#include <cstddef>
#include <random>
#include <string>

#include "system/file_form.h"
#include "system/shift_jis.h"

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

// About 20 MB of Japanese prose as it is written: lines of 20 to 60
// characters, hiragana mostly, kanji, some katakana, the full-width
// comma, stop and quotes, now and then an ASCII digit, ended by CR LF.
// Its characters come in runs of one kind, where the sample above mixes
// every kind at random.
inline std::string make_prose_text(unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  text.reserve(SAMPLE_TEXT_BYTES + 200);
  static const char* const punctuation[] = {"\x81\x41", "\x81\x42", "\x81\x75", "\x81\x76"};
  while (text.size() < SAMPLE_TEXT_BYTES) {
    const unsigned chars = 20 + rng() % 41;
    for (unsigned c = 0; c < chars;) {
      const unsigned kind = rng() % 100;
      const unsigned run = 1 + rng() % 6;
      for (unsigned k = 0; k < run && c < chars; ++k, ++c) {
        if (kind < 55) {
          text += static_cast<char>(0x82);
          text += static_cast<char>(0x9F + rng() % 0x53);
        } else if (kind < 85) {
          text += static_cast<char>(0x88 + rng() % 0x10);
          text += static_cast<char>(0x9F + rng() % 0x5E);
        } else if (kind < 93) {
          text += static_cast<char>(0x83);
          text += static_cast<char>(0x40 + rng() % 0x37);
        } else if (kind < 99) {
          text += punctuation[rng() % 4];
          break;
        } else {
          text += static_cast<char>('0' + rng() % 10);
        }
      }
    }
    text += "\r\n";
  }
  return text;
}

// The sample with each character that a UTF-8 file cannot hold (a code
// without a Unicode form) made あ, so that the same text can be a
// Shift-JIS file and a UTF-8 file.
inline std::string utf8_ready_sample(const std::string& sample) {
  std::string sjis;
  sjis.reserve(sample.size());
  const FileForm utf8 = new_file_form(ENC_UTF8);
  const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
  for (std::size_t i = 0; i < sample.size();) {
    const std::size_t len = is_lead_byte(p[i]) && i + 1 < sample.size() ? 2 : 1;
    unsigned char out[8];
    std::size_t used;
    long lines = 0;
    if (form_encode(utf8, p + i, len, true, out, sizeof out, &used, &lines) < 0)
      sjis += "\x82\xA0";
    else
      sjis.append(sample, i, len);
    i += len;
  }
  return sjis;
}
