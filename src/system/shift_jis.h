// Shift-JIS, the encoding of every text the editor keeps and shows: which
// bytes begin a double-byte character, which may follow one, where in a
// run of bytes characters begin, and the JIS cell word of a character.
// Every layer asks here.
#pragma once
#include <cstdint>

// A lead byte as the text store, the loader, the writer and typed input
// see it: 0x80-0x9F and 0xE0-0xFC (0x80 included).
inline bool is_lead_byte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A lead byte of standard Shift-JIS, 0x81-0x9F and 0xE0-0xFC: drawing on
// the screen, file names, messages and text for the host.
inline bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A byte that can follow a lead byte: 0x40-0x7E and 0x80-0xFC.
inline bool is_second_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Whether index k of `bytes` is the first half of a double-byte character
// (store lead bytes), as a scan from index 0 finds it. A run of lead bytes
// pairs off from its start, and the byte before such a run always ends a
// character, so only the run before k needs looking at.
inline bool sjis_lead_at(const unsigned char* bytes, int k) {
  if (k < 0 || !is_lead_byte(bytes[k])) return false;
  int run = 0;
  while (k - run - 1 >= 0 && is_lead_byte(bytes[k - run - 1])) run++;
  return run % 2 == 0;
}
// Whether index k is the second half of one.
inline bool sjis_second_at(const unsigned char* bytes, int k) { return k > 0 && sjis_lead_at(bytes, k - 1); }
inline bool sjis_lead_at(const char* bytes, int k) {
  return sjis_lead_at(reinterpret_cast<const unsigned char*>(bytes), k);
}
inline bool sjis_second_at(const char* bytes, int k) {
  return sjis_second_at(reinterpret_cast<const unsigned char*>(bytes), k);
}

// The left-half cell word of the double-byte character s1 s2: its JIS row
// and column folded as the video memory holds them. The right half is the
// same word with bit 7 of the low byte set.
inline uint16_t sjis_to_cell(unsigned char s1, unsigned char s2) {
  uint8_t j1 = static_cast<uint8_t>(s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1);
  j1 = static_cast<uint8_t>(j1 * 2 + 1);
  uint8_t t = s2;
  if (t > 0x7F) t = static_cast<uint8_t>(t - 1);
  uint8_t j2;
  if (t >= 0x9E) {
    j2 = static_cast<uint8_t>(t - 0x7D);
    j1 = static_cast<uint8_t>(j1 + 1);
  } else {
    j2 = static_cast<uint8_t>(t - 0x1F);
  }
  return static_cast<uint16_t>(j2 << 8 | static_cast<uint8_t>(j1 - 0x20));
}
