// Finding, in a row of text bytes, the first of two control bytes that
// begins a character: the loader looks for tabs and line ends, the writer
// for tabs and CRs. A byte after a lead byte is that one's second byte,
// whatever it is, so the search has to know where characters begin; it
// works that out for a whole row at once, from bit masks of its bytes.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/shift_jis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Rows scanned at once are at most this long (a record is 80 bytes); the
// masks have a bit for each byte and one to spare.
constexpr std::size_t CHAR_SCAN_MAX = 120;

// One bit a byte, bit k for bytes[k].
using ByteMask = unsigned __int128;

// The masks of bytes[0, n): which are `a` or `b`, and which are lead bytes
// (the store's test), byte by byte.
inline void byte_masks_plain(const unsigned char* bytes, std::size_t n, unsigned char a, unsigned char b,
                             ByteMask* stops, ByteMask* leads) {
  ByteMask s = 0, l = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (bytes[k] == a || bytes[k] == b) s |= ByteMask{1} << k;
    if (is_lead_byte(bytes[k])) l |= ByteMask{1} << k;
  }
  *stops = s;
  *leads = l;
}

// Bits k of a row of n bytes, k < n.
inline ByteMask low_bits(std::size_t n) {
  const uint64_t lo = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  const uint64_t hi = n <= 64 ? 0 : n >= 128 ? ~uint64_t{0} : (uint64_t{1} << (n - 64)) - 1;
  return static_cast<ByteMask>(hi) << 64 | lo;
}

// The same masks, sixteen bytes at a time where the machine has the
// instructions for it. The bytes up to `readable` (at least n) may be read
// in whole blocks of sixteen; past that the last block is copied out.
inline void byte_masks(const unsigned char* bytes, std::size_t n, std::size_t readable, unsigned char a,
                       unsigned char b, ByteMask* stops, ByteMask* leads) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  // Flipping bit 5 lays the two lead-byte ranges 0x80-0x9F and 0xE0-0xFC
  // end to end, as 0xA0-0xDC; less 0x20 that is the lowest 0x3D values of
  // a signed byte.
  const __m128i flip = _mm_set1_epi8(0x20);
  const __m128i lead_limit = _mm_set1_epi8(static_cast<char>(-128 + 0x3D));
  // Sixteen bits a block: blocks 0-3 in the low halves, 4-7 in the high.
  uint64_t hits_low = 0, hits_high = 0, leads_low = 0, leads_high = 0;
  for (std::size_t k = 0; k < n; k += 16) {
    __m128i x;
    if (k + 16 <= readable) {
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    } else {
      unsigned char tail[16] = {};
      std::memcpy(tail, bytes + k, n - k);
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
    }
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb));
    const __m128i lead = _mm_cmpgt_epi8(lead_limit, _mm_sub_epi8(_mm_xor_si128(x, flip), flip));
    const auto hit_bits = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit)));
    const auto lead_bits = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lead)));
    if (k < 64) {
      hits_low |= hit_bits << k;
      leads_low |= lead_bits << k;
    } else {
      hits_high |= hit_bits << (k - 64);
      leads_high |= lead_bits << (k - 64);
    }
  }
  const ByteMask s = static_cast<ByteMask>(hits_high) << 64 | hits_low;
  const ByteMask l = static_cast<ByteMask>(leads_high) << 64 | leads_low;
  const ByteMask within = low_bits(n);
  *stops = s & within;
  *leads = l & within;
#else
  (void)readable;
  byte_masks_plain(bytes, n, a, b, stops, leads);
#endif
}

// Of the lead bytes `leads` of a row whose byte 0 begins a character, the
// ones that begin one. A run of lead bytes begins a character (the byte
// before it ends one, whatever it is) and pairs off from there, so in a run
// that starts at an even index the even ones begin characters, in one that
// starts at an odd index the odd ones. Adding a run's lowest bit to it
// clears the whole run: that picks out the runs that start at even indexes.
inline ByteMask character_leads(ByteMask leads) {
  constexpr ByteMask EVENS = (ByteMask{0x5555555555555555ull} << 64) | 0x5555555555555555ull;
  const ByteMask starts = leads & ~(leads << 1);
  const ByteMask kept = leads + (starts & EVENS);  // even-started runs cleared
  return (leads & ~kept & EVENS) | (leads & kept & ~EVENS);
}

inline std::size_t lowest_bit(ByteMask m) {
  const auto lo = static_cast<uint64_t>(m);
  if (lo) return static_cast<std::size_t>(std::countr_zero(lo));
  return 64 + static_cast<std::size_t>(std::countr_zero(static_cast<uint64_t>(m >> 64)));
}

// The control bytes of a row that are characters of their own, and the
// lead bytes that begin characters: one look at the row answers every
// search in it.
struct CharStops {
  ByteMask stops;   // bytes `a` or `b` that begin a character
  ByteMask firsts;  // lead bytes that begin a character
};

// The CharStops of bytes[0, n) (n at most CHAR_SCAN_MAX, bytes[0]
// beginning a character) for the control bytes `a` and `b`. The bytes up
// to `readable` (at least n) may be read.
inline CharStops char_stops(const unsigned char* bytes, std::size_t n, std::size_t readable, unsigned char a,
                            unsigned char b) {
  ByteMask stops, leads;
  byte_masks(bytes, n, readable, a, b, &stops, &leads);
  const ByteMask firsts = character_leads(leads);
  return CharStops{stops & ~(firsts << 1), firsts};
}

// Where the whole characters of [from, to) stop (from beginning a
// character, to at most the row's n): the index of the first control byte
// there, or to. With none, *split tells whether byte to - 1 is a lead byte
// whose second byte would be byte `to`.
inline std::size_t next_char_stop(const CharStops& row, std::size_t from, std::size_t to, bool* split) {
  const ByteMask found = row.stops & ~low_bits(from) & low_bits(to);
  if (found) {
    *split = false;
    return lowest_bit(found);
  }
  *split = to > from && (row.firsts & ~low_bits(to - 1) & low_bits(to));
  return to;
}

// Bit k of m.
inline bool bit_at(ByteMask m, std::size_t k) {
  const auto half = static_cast<uint64_t>(k < 64 ? m : m >> 64);
  return (half >> (k & 63)) & 1;
}

// next_char_stop for a caller that walks the row from its start and goes
// on past each control byte it is given (from is never before the one
// given last): that byte is taken out of `row`, so the next one is simply
// the lowest left.
inline std::size_t take_char_stop(CharStops* row, std::size_t from, std::size_t to, bool* split) {
  if (row->stops) {
    const std::size_t i = lowest_bit(row->stops);
    if (i < to) {
      row->stops &= row->stops - 1;
      *split = false;
      return i;
    }
  }
  *split = to > from && bit_at(row->firsts, to - 1);
  return to;
}
