#include "files/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Where characters begin in bytes[0, n), walking from byte 0 as the text
// store reads a row: a lead byte takes the byte after it, whatever it is.
std::vector<bool> character_starts(const unsigned char* bytes, std::size_t n) {
  std::vector<bool> starts(n, false);
  for (std::size_t k = 0; k < n;) {
    starts[k] = true;
    k += is_lead_byte(bytes[k]) ? 2 : 1;
  }
  return starts;
}

// The first of `a`, `b` in [from, to) that begins a character, or `to`;
// *split when there is none and byte to - 1 begins a double-byte character.
std::size_t plain_next_stop(const unsigned char* bytes, std::size_t n, std::size_t from, std::size_t to,
                            unsigned char a, unsigned char b, bool* split) {
  const std::vector<bool> starts = character_starts(bytes, n);
  for (std::size_t k = from; k < to; ++k) {
    if (starts[k] && (bytes[k] == a || bytes[k] == b)) {
      *split = false;
      return k;
    }
  }
  *split = to > from && starts[to - 1] && is_lead_byte(bytes[to - 1]);
  return to;
}

// Rows rich in what the masks must tell apart: lead bytes of both ranges
// and their edges, second bytes that are lead bytes too, the control
// bytes, and bytes next to the ranges.
unsigned char random_byte(std::mt19937& rng) {
  static const unsigned char edges[] = {0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xDF, 0xE0, 0xFC, 0xFD, 0xFF,
                                        '\t', '\n', '\r', 0x1A, 0x40, 0x7E, 'a',  ' ',  0x00, 0x5C};
  switch (rng() % 4) {
    case 0:
      return edges[rng() % (sizeof edges)];
    case 1:
      return static_cast<unsigned char>(0x88 + rng() % 0x10);
    case 2:
      return static_cast<unsigned char>(0xE0 + rng() % 0x1D);
    default:
      return static_cast<unsigned char>(rng());
  }
}

TEST(ByteScan, MasksAgreeWithTheByteByByteOnes) {
  std::mt19937 rng(7);
  std::vector<unsigned char> bytes(CHAR_SCAN_MAX + 32);
  for (int round = 0; round < 20000; ++round) {
    for (auto& c : bytes) c = random_byte(rng);
    const std::size_t n = rng() % (CHAR_SCAN_MAX + 1);
    // Sometimes nothing past the row may be read.
    const std::size_t readable = rng() % 2 ? n : bytes.size();
    ByteMask stops, leads, plain_stops, plain_leads;
    byte_masks(bytes.data(), n, readable, '\t', '\n', &stops, &leads);
    byte_masks_plain(bytes.data(), n, '\t', '\n', &plain_stops, &plain_leads);
    ASSERT_TRUE(stops == plain_stops) << "round " << round << " n " << n;
    ASSERT_TRUE(leads == plain_leads) << "round " << round << " n " << n;
  }
}

// From every character start to any end, looked for afresh; and walked
// as the loader walks a row, each stop taken out on the way, with ends
// that shrink as a record fills.
TEST(ByteScan, StopsAgreeWithAWalkFromTheRowStart) {
  std::mt19937 rng(11);
  std::vector<unsigned char> bytes(CHAR_SCAN_MAX);
  for (int round = 0; round < 20000; ++round) {
    for (auto& c : bytes) c = random_byte(rng);
    const std::size_t n = 1 + rng() % CHAR_SCAN_MAX;
    const CharStops row = char_stops(bytes.data(), n, n, '\t', '\n');
    const std::vector<bool> starts = character_starts(bytes.data(), n);
    for (std::size_t from = 0; from < n; ++from) {
      if (!starts[from]) continue;
      const std::size_t to = from + rng() % (n - from + 1);
      bool split, plain_split;
      const std::size_t got = next_char_stop(row, from, to, &split);
      const std::size_t want = plain_next_stop(bytes.data(), n, from, to, '\t', '\n', &plain_split);
      ASSERT_EQ(got, want) << "round " << round << " from " << from << " to " << to;
      ASSERT_EQ(split, plain_split) << "round " << round << " from " << from << " to " << to;
    }
    CharStops walked = row;
    for (std::size_t from = 0; from < n;) {
      const std::size_t to = from + rng() % (n - from + 1);
      bool split, plain_split;
      const std::size_t got = take_char_stop(&walked, from, to, &split);
      const std::size_t want = plain_next_stop(bytes.data(), n, from, to, '\t', '\n', &plain_split);
      ASSERT_EQ(got, want) << "walk, round " << round << " from " << from << " to " << to;
      ASSERT_EQ(split, plain_split) << "walk, round " << round << " from " << from << " to " << to;
      if (got == to) break;
      from = got + 1;
    }
  }
}

// Long runs of lead bytes pair off from their start, whatever their length
// and wherever they begin, across the 64-bit halves of the masks.
TEST(ByteScan, RunsOfLeadBytesPairOffAcrossTheWholeRow) {
  for (std::size_t start = 0; start < 70; ++start) {
    for (std::size_t length = 1; start + length + 1 <= 100; length += 7) {
      std::vector<unsigned char> bytes(100, 'a');
      for (std::size_t k = start; k < start + length; ++k) bytes[k] = 0x93;
      bytes[start + length] = '\t';
      const CharStops row = char_stops(bytes.data(), bytes.size(), bytes.size(), '\t', '\n');
      bool split;
      const std::size_t got = next_char_stop(row, 0, bytes.size(), &split);
      // An odd run's last lead byte takes the tab as its second byte.
      const std::size_t want = length % 2 ? bytes.size() : start + length;
      EXPECT_EQ(got, want) << "start " << start << " length " << length;
    }
  }
}

}  // namespace
