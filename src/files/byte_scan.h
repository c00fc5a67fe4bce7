// Finding the next of two control bytes in a run of text bytes, eight
// bytes at a time: the loader looks for tabs and line ends, the writer for
// tabs and CRs.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Index of the first byte `a` or `b` in bytes[from, limit), or limit.
inline std::size_t find_either_byte(const unsigned char* bytes, std::size_t from, std::size_t limit, unsigned char a,
                                    unsigned char b) {
  constexpr uint64_t ONES = 0x0101010101010101ull;
  constexpr uint64_t HIGHS = ONES * 0x80;
  std::size_t k = from;
  for (; k + 8 <= limit; k += 8) {
    uint64_t x;
    std::memcpy(&x, bytes + k, 8);
    const uint64_t as = x ^ (ONES * a);
    const uint64_t bs = x ^ (ONES * b);
    // A high bit for each byte that is zero; bytes above the first such
    // byte may be marked too, but never one below it.
    const uint64_t hits = (((as - ONES) & ~as) | ((bs - ONES) & ~bs)) & HIGHS;
    if (!hits) continue;
    if constexpr (std::endian::native == std::endian::little) return k + std::countr_zero(hits) / 8;
    break;
  }
  for (; k < limit; ++k)
    if (bytes[k] == a || bytes[k] == b) return k;
  return limit;
}
