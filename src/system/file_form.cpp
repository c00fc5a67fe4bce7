#include "system/file_form.h"

#include <iconv.h>
// SEKIRA_PORTABLE_FORMS builds the paths every processor has alone, so
// that the tests can check them too.
#if defined(__SSE2__) && !defined(SEKIRA_PORTABLE_FORMS)
#define SEKIRA_SSE2 1
#include <emmintrin.h>
#endif
// Where the processor has them (asked when the program runs): AVX2 for
// runs of kana and kanji eight at a time, AVX-512 for whole blocks.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(SEKIRA_PORTABLE_FORMS)
#define SEKIRA_X86_PATHS 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "system/jis_unicode.h"
#include "system/shift_jis.h"

namespace {

constexpr int MEMBERS_MAX = 4;

struct Pair {
  unsigned code;
  int count;
  char32_t member[MEMBERS_MAX];
};

// One character's bytes in a file: copied as four bytes, `len` of them
// kept.
struct Put {
  unsigned char b[3];
  unsigned char len;
};

// Built once from the terminal's mapping (jis_unicode), so that a file is
// read with the codes that typing the same characters gives.
struct Tables {
  std::vector<uint16_t> sjis_of;     // Unicode (BMP) -> Shift-JIS code, 0 none
  std::vector<char32_t> unicode_of;  // Shift-JIS code -> Unicode written, 0 none
  std::vector<uint8_t> pair_of;      // Shift-JIS code -> 1 + its shared code's index, 0 none
  std::vector<Pair> pairs;
  // EUC-JP beyond the two-byte rows: the codes from 0xF040 on (IBM
  // extensions and the user's area) as the host's converter gives them,
  // packed as length << 24 | bytes, and the three-byte codes read back.
  std::vector<uint32_t> euc_high;   // index code - 0xF000
  std::vector<uint16_t> euc3_sjis;  // index (b2 - 0xA1) * 94 + (b3 - 0xA1)
  // The fast paths: characters that need nothing but a table. A length
  // of 0 sends a character the long way: no form, a shared code, a byte
  // that is no character. A line end is written as CR LF.
  std::vector<Put> plain_read;  // Unicode (BMP) -> its Shift-JIS bytes
  // By the first byte of a UTF-8 character taken the fast way: its length
  // (bits 0-7, 0 for the long way), and the shift and mask that take the
  // character from b0 << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F).
  uint32_t utf8_lead[256];
  uint8_t lead[256];                 // 1 for a Shift-JIS lead byte
  std::vector<Put> utf8_put, euc_put;  // Shift-JIS code -> its bytes
  bool avx2 = false;                     // the processor has AVX2
  bool avx512 = false;                   // and AVX-512 with byte shuffles
};

// The widest of the processor's paths the conversion may take: 2 all it
// has, 1 not AVX-512, 0 neither AVX2 (the tests lower it).
int path_limit = 2;

bool usable_code(unsigned code) {
  if (code < 0x80) return true;
  if (code < 0x100) return code >= 0xA1 && code <= 0xDF;
  return is_sjis_lead(static_cast<unsigned char>(code >> 8)) && is_second_byte(static_cast<unsigned char>(code));
}

char32_t single_byte_char(unsigned b) {
  if (b < 0x80) return b;
  if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  return 0;
}

void build_euc(Tables& t) {
  t.euc_high.assign(0x1000, 0);
  t.euc3_sjis.assign(94 * 94, 0);
  iconv_t cd = iconv_open("EUC-JP-MS", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (unsigned code = 0xF040; code <= 0xFCFC; ++code) {
    if (!usable_code(code)) continue;
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    unsigned char out[8];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) continue;
    const auto len = static_cast<unsigned>(op - reinterpret_cast<char*>(out));
    if (len == 2 && out[0] >= 0xA1 && out[1] >= 0xA1) {
      t.euc_high[code - 0xF000] = 2u << 24 | out[0] << 8 | out[1];
    } else if (len == 3 && out[0] == 0x8F && out[1] >= 0xA1 && out[1] <= 0xFE && out[2] >= 0xA1 && out[2] <= 0xFE) {
      t.euc_high[code - 0xF000] = 3u << 24 | 0x8Fu << 16 | out[1] << 8 | out[2];
      uint16_t& back = t.euc3_sjis[(out[1] - 0xA1) * 94 + (out[2] - 0xA1)];
      if (!back) back = static_cast<uint16_t>(code);
    }
  }
  iconv_close(cd);
}

void build_fast(Tables& t);

const Tables& tables() {
  static Tables t;
  static std::once_flag once;
  std::call_once(once, [] {
    t.sjis_of.assign(0x10000, 0);
    t.unicode_of.assign(0x10000, 0);
    t.pair_of.assign(0x10000, 0);
    for (char32_t u = 0x80; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      unsigned char b[2];
      int n = unicode_to_cp932(u, b);
      unsigned code = n == 1 ? b[0] : n == 2 ? static_cast<unsigned>(b[0] << 8 | b[1]) : 0;
      if (code && usable_code(code)) t.sjis_of[u] = static_cast<uint16_t>(code);
    }
    // The characters that read as one code: the code's own first.
    std::vector<std::vector<char32_t>> readers(0x10000);
    for (char32_t u = 0x80; u < 0x10000; ++u)
      if (t.sjis_of[u]) readers[t.sjis_of[u]].push_back(u);
    for (unsigned code = 0; code < 0x10000; ++code) {
      if (!usable_code(code)) continue;
      char32_t own = code < 0x100 ? single_byte_char(code)
                                  : cp932_char(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
      if (!own) continue;
      std::vector<char32_t> members;
      // Its own character, when it reads back as this code; else the code
      // is a duplicate and writes what the code it reads as writes.
      const unsigned home = own < 0x80 ? own : t.sjis_of[own < 0x10000 ? own : 0];
      if (home != code) continue;
      members.push_back(own);
      for (char32_t u : readers[code])
        if (u != own) members.push_back(u);
      t.unicode_of[code] = own;
      if (members.size() < 2 || static_cast<int>(t.pairs.size()) >= FORM_PAIRS) continue;
      Pair p{code, 0, {}};
      for (char32_t u : members)
        if (p.count < MEMBERS_MAX) p.member[p.count++] = u;
      t.pairs.push_back(p);
      t.pair_of[code] = static_cast<uint8_t>(t.pairs.size());
    }
    // Duplicate codes write as their twin does, shared choice included.
    for (unsigned code = 0x100; code < 0x10000; ++code) {
      if (t.unicode_of[code] || !usable_code(code)) continue;
      char32_t own = cp932_char(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
      if (!own || own >= 0x10000 || !t.sjis_of[own]) continue;
      unsigned home = t.sjis_of[own];
      t.unicode_of[code] = t.unicode_of[home];
      t.pair_of[code] = t.pair_of[home];
    }
    build_euc(t);
    build_fast(t);
#if SEKIRA_X86_PATHS
    t.avx2 = __builtin_cpu_supports("avx2");
    t.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("bmi2");
#endif
  });
  return t;
}

// Notes member u of the shared code `pair` (1-based); false when the file
// already uses another member.
bool note_member(FileForm* f, const Tables& t, unsigned pair, char32_t u) {
  const Pair& p = t.pairs[pair - 1];
  int k = 0;
  while (k < p.count && p.member[k] != u) ++k;
  if (k == p.count) k = 0;
  uint8_t& c = f->choice[pair - 1];
  if (c == 0) {
    c = static_cast<uint8_t>(k + 1);
    return true;
  }
  return c == k + 1;
}

char32_t written_char(const FileForm& f, const Tables& t, unsigned code) {
  const unsigned pair = t.pair_of[code];
  if (!pair) return t.unicode_of[code];
  const Pair& p = t.pairs[pair - 1];
  const uint8_t c = f.choice[pair - 1];
  return p.member[c ? c - 1 : 0];
}

unsigned char* put_utf8(unsigned char* o, char32_t c) {
  if (c < 0x80) {
    *o++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return o;
}

// JIS row and column bytes (0x21-0x7E each) of the Shift-JIS code s1 s2,
// lead bytes 0x81-0x9F and 0xE0-0xEF.
inline void sjis_to_jis(unsigned s1, unsigned s2, unsigned* j1, unsigned* j2) {
  unsigned r = ((s1 - (s1 <= 0x9F ? 0x70u : 0xB0u)) << 1);
  if (s2 < 0x9F) {
    *j1 = r - 1;
    *j2 = s2 - 0x1F - (s2 >= 0x80 ? 1 : 0);
  } else {
    *j1 = r;
    *j2 = s2 - 0x7E;
  }
}

inline unsigned jis_to_sjis(unsigned j1, unsigned j2) {
  unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70u : 0xB0u);
  unsigned s2 = (j1 & 1) ? j2 + 0x1F + (j2 >= 0x60 ? 1 : 0) : j2 + 0x7E;
  return s1 << 8 | s2;
}

// The kinds of byte among p[0, 64) that the UTF-8 fast path tells
// apart, bit k for p[k].
struct Utf8Bytes {
  uint64_t tail;   // 10xxxxxx
  uint64_t two;    // C2-DF, the first of two bytes
  uint64_t three;  // E1-EF, the first of three
  uint64_t other;  // any other byte above 0x7F: the long way
};

// The length of the character whose first byte is at `s`.
inline unsigned char_length(const Utf8Bytes& k, unsigned s) {
  return 1u + static_cast<unsigned>((k.two | k.three) >> s & 1) + static_cast<unsigned>(k.three >> s & 1);
}

inline Utf8Bytes utf8_bytes(const Tables& t, const unsigned char* p) {
  Utf8Bytes k{};
#if SEKIRA_SSE2
  (void)t;
  // As signed bytes, each kind is a range of negative numbers.
  for (int at = 0; at < 64; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const auto mask = [](__m128i m) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
    const uint64_t high = mask(x);
    const uint64_t tail = mask(_mm_cmplt_epi8(x, _mm_set1_epi8(-64)));
    const uint64_t two = mask(_mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-63)), _mm_cmplt_epi8(x, _mm_set1_epi8(-32))));
    const uint64_t three =
        mask(_mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-32)), _mm_cmplt_epi8(x, _mm_set1_epi8(-16))));
    k.tail |= tail << at;
    k.two |= two << at;
    k.three |= three << at;
    k.other |= (high & ~(tail | two | three)) << at;
  }
#else
  for (int at = 0; at < 64; ++at) {
    const unsigned len = t.utf8_lead[p[at]] & 0xFF;
    const uint64_t bit = uint64_t{1} << at;
    if (len == 2) k.two |= bit;
    if (len == 3) k.three |= bit;
    if ((p[at] & 0xC0) == 0x80) k.tail |= bit;
    else if (p[at] >= 0x80 && len < 2) k.other |= bit;
  }
#endif
  return k;
}

// The bytes of a block of 64 that are whole UTF-8 from its start, up to
// 60 (the characters that begin before it are taken): a tail byte where
// no first byte wants one, or none where one does, or a byte of the long
// way ends them, and the character it is in is left out.
inline unsigned whole_up_to(const Utf8Bytes& k) {
  const uint64_t wanted = (k.two | k.three) << 1 | k.three << 2;
  const uint64_t fault_bits = ((wanted ^ k.tail) | k.other) & ((uint64_t{1} << 62) - 1);
  unsigned limit = 60;
  if (fault_bits) {
    const auto at = static_cast<unsigned>(std::countr_zero(fault_bits));
    limit = at < limit ? at : limit;
    const uint64_t before = ~k.tail & ((uint64_t{1} << limit) - 1);
    if (before) {
      const unsigned s = 63u - static_cast<unsigned>(std::countl_zero(before));
      if (s + char_length(k, s) > at) limit = s;
    }
  }
  return limit;
}

// The Shift-JIS lead bytes among p[0, 64): bit k for p[k]; the LFs in
// *lf_bits.
inline uint64_t lead_bits(const Tables& t, const unsigned char* p, uint64_t* lf_bits) {
  uint64_t bits = 0, lfs = 0;
#if SEKIRA_SSE2
  (void)t;
  const auto mask = [](__m128i m) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
  // 80-9F and E0-FC, as signed bytes.
  for (int at = 0; at < 64; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i low = _mm_cmplt_epi8(x, _mm_set1_epi8(-96));
    const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-33)), _mm_cmplt_epi8(x, _mm_set1_epi8(-3)));
    bits |= mask(_mm_or_si128(low, high)) << at;
    lfs |= mask(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))) << at;
  }
#else
  for (int k = 0; k < 64; ++k) {
    bits |= uint64_t{t.lead[p[k]]} << k;
    lfs |= uint64_t{p[k] == '\n'} << k;
  }
#endif
  *lf_bits = lfs;
  return bits;
}

// The Shift-JIS bytes of one character taken the fast way (UTF-8 b0 b1
// b2, its first byte's entry `lead`): len 0 for the long way.
inline const Put& fast_read(const Put* read, const unsigned char* p, uint32_t lead) {
  const unsigned v = static_cast<unsigned>(p[0]) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  // A length of 0 gives no mask, so character 0, which the table leaves
  // to the long way.
  return read[(v >> ((lead >> 8) & 0xFF)) & (lead >> 16)];
}

#if SEKIRA_X86_PATHS
// From in[i], eight three-byte characters at a time while all eight are
// E1-EF and two tails each and have two-byte codes in `read`; the rest
// is left to the caller. Gives the new i.
__attribute__((target("avx2"))) std::size_t three_byte_runs_avx2(const Put* read, const unsigned char* in,
                                                                 std::size_t i, std::size_t n,
                                                                 unsigned char* __restrict* at) {
  unsigned char* o = *at;
  // Each character's bytes in a 32-bit lane, b0 << 16 | b1 << 8 | b2: four
  // characters from each half.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0, -1, 5, 4, 3, -1,
                                         8, 7, 6, -1, 11, 10, 9, -1);
  // The two bytes of each lane's code, four codes to a half.
  const __m256i codes = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12,
                                         13, -1, -1, -1, -1, -1, -1, -1, -1);
  while (n - i >= 32) {
    const unsigned char* p = in + i;
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // E1-EF at every third byte of 24, the tails between, as signed bytes.
    const auto firsts = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(-32)), _mm256_cmpgt_epi8(_mm256_set1_epi8(-16), x))));
    const auto tails = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), x)));
    if ((firsts & 0xFFFFFF) != 0x249249 || (tails & 0xFFFFFF) != 0xDB6DB6) break;
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i v = _mm256_shuffle_epi8(bytes, order);
    const __m256i u = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 4), _mm256_set1_epi32(0xF000)),
                        _mm256_and_si256(_mm256_srli_epi32(v, 2), _mm256_set1_epi32(0x0FC0))),
        _mm256_and_si256(v, _mm256_set1_epi32(0x3F)));
    const __m256i put = _mm256_i32gather_epi32(reinterpret_cast<const int*>(read), u, 4);
    // Each a two-byte code (its length, the entry's last byte, is 2).
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(put, 24), _mm256_set1_epi32(2))) != -1) break;
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(put, codes), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    o += 16;
    i += 24;
  }
  *at = o;
  return i;
}
#endif

#if SEKIRA_X86_PATHS
// The 32 bytes of half `half` of v as 16-bit numbers.
__attribute__((target("avx512f,avx512bw"))) inline __m512i widened_half(__m512i v, int half) {
  return _mm512_cvtepu8_epi16(half ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
}

// One block of 64 bytes at p: the characters that begin in its first 60
// bytes and are whole UTF-8 with two-byte codes in `read`, into *at. The
// characters' first bytes are found, each one's character worked out and
// packed together in a few steps for the whole block; then each is
// looked up. Gives the bytes taken; *stopped when the block did not
// end whole.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi2"))) std::size_t utf8_block_avx512(
    const Put* read, const unsigned char* p, unsigned char* __restrict* at, bool* stopped) {
  const __m512i x = _mm512_loadu_si512(p);
  Utf8Bytes k;
  k.tail = _mm512_cmplt_epi8_mask(x, _mm512_set1_epi8(-64));
  k.two = _mm512_cmpgt_epi8_mask(x, _mm512_set1_epi8(-63)) & _mm512_cmplt_epi8_mask(x, _mm512_set1_epi8(-32));
  k.three = _mm512_cmpgt_epi8_mask(x, _mm512_set1_epi8(-32)) & _mm512_cmplt_epi8_mask(x, _mm512_set1_epi8(-16));
  k.other = _mm512_movepi8_mask(x) & ~(k.tail | k.two | k.three);
  const unsigned limit = whole_up_to(k);
  const uint64_t starts = ~k.tail & ((uint64_t{1} << limit) - 1);
  alignas(64) static constexpr unsigned char PLACES[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  const __m512i places = _mm512_load_si512(PLACES);
  // The bytes one and two places on (those past the end are not used).
  const __m512i x1 = _mm512_permutexvar_epi8(_mm512_add_epi8(places, _mm512_set1_epi8(1)), x);
  const __m512i x2 = _mm512_permutexvar_epi8(_mm512_add_epi8(places, _mm512_set1_epi8(2)), x);
  alignas(64) uint16_t chars[64];
  unsigned count = 0;
  for (int half = 0; half < 2; ++half) {
    const __m512i b0 = widened_half(x, half), c1 = _mm512_and_si512(widened_half(x1, half), _mm512_set1_epi16(0x3F));
    const __m512i c2 = _mm512_and_si512(widened_half(x2, half), _mm512_set1_epi16(0x3F));
    const __m512i u2 = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), c1);
    const __m512i u3 = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x0F)), 12), _mm512_slli_epi16(c1, 6)),
        c2);
    const auto shift = 32 * half;
    __m512i u = _mm512_mask_blend_epi16(static_cast<__mmask32>(k.two >> shift), b0, u2);
    u = _mm512_mask_blend_epi16(static_cast<__mmask32>(k.three >> shift), u, u3);
    const auto first = static_cast<__mmask32>(starts >> shift);
    _mm512_storeu_si512(chars + count, _mm512_maskz_compress_epi16(first, u));
    count += static_cast<unsigned>(std::popcount(static_cast<uint32_t>(first)));
  }
  unsigned char* __restrict o = *at;
  // Sixteen characters at a time: their entries gathered, the bytes of
  // their codes packed together (the second only of a two-byte code).
  for (unsigned j = 0; j < count; j += 16) {
    const unsigned take = count - j < 16 ? count - j : 16;
    const auto lanes = static_cast<__mmask16>((1u << take) - 1);
    const __m512i index = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars + j)));
    const __m512i put = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, index, read, 4);
    const __m512i len = _mm512_srli_epi32(put, 24);
    const __mmask16 none = _mm512_mask_cmpeq_epi32_mask(lanes, len, _mm512_setzero_si512());
    // Those before the first without a fast form.
    const auto good = static_cast<__mmask16>(none ? lanes & ((1u << std::countr_zero(static_cast<unsigned>(none))) - 1) : lanes);
    const __mmask16 two = _mm512_mask_cmpeq_epi32_mask(good, len, _mm512_set1_epi32(2));
    const uint64_t bytes = _pdep_u64(good, 0x1111111111111111ULL) | _pdep_u64(two, 0x2222222222222222ULL);
    const auto made = static_cast<unsigned>(std::popcount(bytes));
    _mm512_mask_storeu_epi8(o, (uint64_t{1} << made) - 1, _mm512_maskz_compress_epi8(bytes, put));
    o += made;
    if (none) {
      // Where that character begins: the first byte of its number.
      alignas(64) unsigned char at_places[64];
      _mm512_store_si512(at_places, _mm512_maskz_compress_epi8(starts, places));
      *at = o;
      *stopped = true;
      return at_places[j + static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(none)))];
    }
  }
  *at = o;
  if (count == 0) {
    *stopped = true;
    return 0;
  }
  if (limit < 60) *stopped = true;
  const unsigned last = 63u - static_cast<unsigned>(std::countl_zero(starts));
  return last + char_length(k, last);
}
#endif

std::size_t decode_utf8_bytes(FileForm* f, const unsigned char* __restrict in, std::size_t n, bool last,
                              unsigned char* __restrict out, std::size_t* used, int* fault) {
  const Tables& t = tables();
  // The tables in locals: the bytes written could otherwise be taken to
  // change them, and every character would look them up again.
  const Put* const read = t.plain_read.data();
  const uint32_t* const lead_of = t.utf8_lead;
  std::size_t i = 0;
  unsigned char* __restrict o = out;
  *fault = FORM_OK;
  // By the length: the bits of the second and third bytes that must
  // read 10.
  static constexpr unsigned TAIL_MASK[4] = {0, 0, 0xC0, 0xC0C0};
  static constexpr unsigned TAIL_WANT[4] = {1, 0, 0x80, 0x8080};
  // Prose comes in runs of three-byte characters (kana, kanji and their
  // stops), taken one after the other; where the runs are short, as in
  // a text that mixes ASCII and kanji at every turn, blocks are faster,
  // and this many of them are taken before runs are tried again.
  constexpr int BLOCKS_BETWEEN_RUNS = 64;
  constexpr std::size_t LONG_RUN = 3 * 8;
  constexpr int SHORT_RUNS_TO_BLOCKS = 8;
  int blocks_left = 0;
  while (i < n) {
    // Blocks of 64 bytes. The bytes' kinds show where each character
    // begins and whether the block is whole UTF-8, for all its bytes at
    // once, so that no character waits for the one before it and none
    // is checked on its own. The characters that begin in the first 60
    // bytes are taken (the last ends by the 63rd).
    bool stopped = false;
    for (; !stopped && blocks_left > 0 && n - i >= 64; --blocks_left) {
#if SEKIRA_X86_PATHS
      if (t.avx512 && path_limit >= 2) {
        i += utf8_block_avx512(read, in + i, &o, &stopped);
        continue;
      }
#endif
      const Utf8Bytes k = utf8_bytes(t, in + i);
      const unsigned limit = whole_up_to(k);
      const uint64_t starts = ~k.tail;
      uint64_t m = starts & ((uint64_t{1} << limit) - 1);
      std::size_t next = 0;
      while (m) {
        const auto at = static_cast<unsigned>(std::countr_zero(m));
        const unsigned char* p = in + i + at;
        const uint32_t lead = lead_of[p[0]];
        const Put& put = fast_read(read, p, lead);
        if (!put.len) {
          next = at;
          stopped = true;
          break;
        }
        std::memcpy(o, put.b, 2);
        o += put.len;
        next = at + (lead & 0xFF);
        m &= m - 1;
      }
      if (limit < 60 || next == 0) stopped = true;
      i += next;
    }
    // Characters one at a time, without a branch on their length; after
    // a three-byte one, the rest of its run three bytes at a time. Any
    // other goes the long way below.
    bool to_blocks = false;
    int short_runs = 0;
    while (n - i >= 4) {
      const unsigned b1 = in[i + 1], b2 = in[i + 2];
      const uint32_t lead = lead_of[in[i]];
      const unsigned len = lead & 0xFF;
      const Put& put = fast_read(read, in + i, lead);
      const unsigned tails = (b1 & 0xC0) | (b2 & 0xC0) << 8;
      if (!(((tails & TAIL_MASK[len]) == TAIL_WANT[len]) & (put.len != 0))) break;
      std::memcpy(o, put.b, 2);
      o += put.len;
      i += len;
      if (len != 3) continue;
      const std::size_t run_from = i;
#if SEKIRA_X86_PATHS
      if (t.avx2 && path_limit >= 1) i = three_byte_runs_avx2(read, in, i, n, &o);
#endif
      for (const std::size_t end = n - 4; i <= end; i += 3) {
        // The character's bytes as one word, the first lowest.
        uint32_t w;
        std::memcpy(&w, in + i, 4);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
        // E1-EF and two tails.
        if (((w & 0xC0C0F0) != 0x8080E0) | ((w & 0x0F) == 0)) break;
        const Put& next = read[(w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w & 0x3F0000) >> 16];
        if (!next.len) break;
        std::memcpy(o, next.b, 2);
        o += next.len;
      }
      if (i - run_from >= LONG_RUN) {
        short_runs = 0;
      } else if (++short_runs == SHORT_RUNS_TO_BLOCKS && n - i >= 64) {
        blocks_left = BLOCKS_BETWEEN_RUNS;
        to_blocks = true;
        break;
      }
    }
    if (to_blocks) continue;
    if (i >= n) break;
    const unsigned b = in[i];
    if (b < 0x80) {
      if ((b == 0x5C || b == 0x7E) && t.pair_of[b] && !note_member(f, t, t.pair_of[b], b)) {
        *fault = FORM_BOTH_OF_PAIR;
        break;
      }
      *o++ = static_cast<unsigned char>(b);
      ++i;
      continue;
    }
    char32_t u;
    const int r = decode_utf8(in + i, n - i, &u);
    if (r == 0 && !last) break;
    if (r <= 0) {
      *fault = FORM_INVALID;
      break;
    }
    const unsigned code = u < 0x10000 ? t.sjis_of[u] : 0;
    if (!code) {
      *fault = FORM_NO_SJIS;
      break;
    }
    if (t.pair_of[code] && !note_member(f, t, t.pair_of[code], u)) {
      *fault = FORM_BOTH_OF_PAIR;
      break;
    }
    if (code >= 0x100) *o++ = static_cast<unsigned char>(code >> 8);
    *o++ = static_cast<unsigned char>(code);
    i += static_cast<std::size_t>(r);
  }
  *used = i;
  return static_cast<std::size_t>(o - out);
}

std::size_t decode_euc_bytes(const unsigned char* in, std::size_t n, bool last, unsigned char* out, std::size_t* used,
                             int* fault) {
  const Tables& t = tables();
  std::size_t i = 0;
  unsigned char* o = out;
  *fault = FORM_OK;
  while (i < n) {
    const unsigned b = in[i];
    if (b < 0x80) {
      *o++ = static_cast<unsigned char>(b);
      ++i;
      continue;
    }
    const std::size_t len = b == 0x8F ? 3 : 2;
    if (n - i < len) {
      if (!last) break;
      *fault = FORM_INVALID;
      break;
    }
    const unsigned b2 = in[i + 1];
    if (b == 0x8E) {
      if (b2 < 0xA1 || b2 > 0xDF) {
        *fault = FORM_INVALID;
        break;
      }
      *o++ = static_cast<unsigned char>(b2);
    } else if (b >= 0xA1 && b <= 0xFE) {
      if (b2 < 0xA1 || b2 > 0xFE) {
        *fault = FORM_INVALID;
        break;
      }
      const unsigned code = jis_to_sjis(b - 0x80, b2 - 0x80);
      *o++ = static_cast<unsigned char>(code >> 8);
      *o++ = static_cast<unsigned char>(code);
    } else if (b == 0x8F) {
      const unsigned b3 = in[i + 2];
      if (b2 < 0xA1 || b2 > 0xFE || b3 < 0xA1 || b3 > 0xFE) {
        *fault = FORM_INVALID;
        break;
      }
      const unsigned code = t.euc3_sjis[(b2 - 0xA1) * 94 + (b3 - 0xA1)];
      if (!code) {
        *fault = FORM_NO_SJIS;
        break;
      }
      *o++ = static_cast<unsigned char>(code >> 8);
      *o++ = static_cast<unsigned char>(code);
    } else {
      *fault = FORM_INVALID;
      break;
    }
    i += len;
  }
  *used = i;
  return static_cast<std::size_t>(o - out);
}

// The encoded bytes of the Shift-JIS code `code` (not ASCII) in `o`; null
// when it has no form.
unsigned char* encode_code(const FileForm& f, const Tables& t, unsigned code, unsigned char* o) {
  if (f.encoding == ENC_UTF8) {
    const char32_t u = written_char(f, t, code);
    return u ? put_utf8(o, u) : nullptr;
  }
  if (code < 0x100) {
    if (code < 0xA1 || code > 0xDF) return nullptr;
    *o++ = 0x8E;
    *o++ = static_cast<unsigned char>(code);
    return o;
  }
  const unsigned s1 = code >> 8, s2 = code & 0xFF;
  if (!is_second_byte(static_cast<unsigned char>(s2))) return nullptr;
  if (s1 >= 0x81 && s1 <= 0xEF && !(s1 >= 0xA0 && s1 <= 0xDF)) {
    unsigned j1, j2;
    sjis_to_jis(s1, s2, &j1, &j2);
    *o++ = static_cast<unsigned char>(j1 | 0x80);
    *o++ = static_cast<unsigned char>(j2 | 0x80);
    return o;
  }
  if (s1 < 0xF0 || s1 > 0xFC) return nullptr;
  const uint32_t e = t.euc_high[code - 0xF000];
  if (!e) return nullptr;
  if ((e >> 24) == 3) *o++ = static_cast<unsigned char>(e >> 16);
  *o++ = static_cast<unsigned char>(e >> 8);
  *o++ = static_cast<unsigned char>(e);
  return o;
}

// The fast paths' tables, from the long way's own answers, so that the
// two cannot differ.
void build_fast(Tables& t) {
  t.plain_read.assign(0x10000, Put{});
  for (unsigned u = 1; u < 0x10000; ++u) {
    const unsigned code = u < 0x80 ? u : t.sjis_of[u];
    if (!code || t.pair_of[code]) continue;
    Put& p = t.plain_read[u];
    if (code > 0xFF) {
      p = Put{{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code), 0}, 2};
    } else {
      p = Put{{static_cast<unsigned char>(code), 0, 0}, 1};
    }
  }
  for (unsigned b = 0; b < 256; ++b) {
    // E0 begins the three-byte forms that could be too long, and none
    // of its characters has a Shift-JIS code: it goes the long way.
    t.utf8_lead[b] = b < 0x80                ? 1 | 12 << 8 | 0x7Fu << 16
                     : b >= 0xC2 && b <= 0xDF ? 2 | 6 << 8 | 0x7FFu << 16
                     : b >= 0xE1 && b <= 0xEF ? 3 | 0 << 8 | 0xFFFFu << 16
                                              : 0;
    t.lead[b] = is_lead_byte(static_cast<unsigned char>(b)) ? 1 : 0;
  }
  t.utf8_put.assign(0x10000, Put{});
  t.euc_put.assign(0x10000, Put{});
  const FileForm utf8 = new_file_form(ENC_UTF8), euc = new_file_form(ENC_EUC_JP);
  for (unsigned code = 0; code < 0x10000; ++code) {
    // Single bytes are the codes below 0x100, lead bytes never.
    if (code < 0x100 ? t.lead[code] != 0 : !t.lead[code >> 8]) continue;
    if (code < 0x80) {
      // A line end as CR LF; the text with LF line ends puts its own.
      const Put p = code == '\n' ? Put{{'\r', '\n', 0}, 2} : Put{{static_cast<unsigned char>(code), 0, 0}, 1};
      t.euc_put[code] = p;
      if (!t.pair_of[code]) t.utf8_put[code] = p;
      continue;
    }
    unsigned char bytes[FORM_CHAR_MAX];
    if (const unsigned char* end = encode_code(euc, t, code, bytes)) {
      Put& p = t.euc_put[code];
      std::memcpy(p.b, bytes, static_cast<std::size_t>(end - bytes));
      p.len = static_cast<unsigned char>(end - bytes);
    }
    if (t.pair_of[code]) continue;
    if (const unsigned char* end = encode_code(utf8, t, code, bytes)) {
      Put& p = t.utf8_put[code];
      std::memcpy(p.b, bytes, static_cast<std::size_t>(end - bytes));
      p.len = static_cast<unsigned char>(end - bytes);
    }
  }
}

}  // namespace

FileForm new_file_form(int encoding) {
  FileForm f;
  std::memset(&f, 0, sizeof f);
  f.encoding = static_cast<int8_t>(encoding == ENC_AUTO ? ENC_SHIFT_JIS : encoding);
  return f;
}

std::size_t form_decode(FileForm* f, const unsigned char* in, std::size_t n, bool last, unsigned char* out,
                        std::size_t* used, int* fault) {
  if (f->encoding == ENC_UTF8) return decode_utf8_bytes(f, in, n, last, out, used, fault);
  if (f->encoding == ENC_EUC_JP) return decode_euc_bytes(in, n, last, out, used, fault);
  std::memcpy(out, in, n);
  *used = n;
  *fault = FORM_OK;
  return n;
}

std::size_t form_decode_file(FileForm* f, const unsigned char* in, std::size_t n, bool file_start, bool last,
                             unsigned char* out, std::size_t* used, int* fault, bool* bom, bool* non_ascii) {
  *bom = file_start && f->encoding == ENC_UTF8 && n >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF;
  const std::size_t skip = *bom ? 3 : 0;
  if (*bom) f->bom = 1;
  if (!*non_ascii)
    for (std::size_t i = skip; i < n; ++i)
      if (in[i] >= 0x80) {
        *non_ascii = true;
        break;
      }
  const std::size_t k = form_decode(f, in + skip, n - skip, last, out, used, fault);
  *used += skip;
  return k;
}

bool bytes_are_utf8(const unsigned char* in, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (in[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t u;
    const int r = decode_utf8(in + i, n - i, &u);
    if (r <= 0) return false;
    i += static_cast<std::size_t>(r);
  }
  return true;
}

#if SEKIRA_X86_PATHS
// From in[i], eight double-byte Shift-JIS characters at a time while all
// eight have three-byte UTF-8 forms in `put` (and room for 32 bytes is
// left before `stop`); the rest is left to the caller. Gives the new i.
__attribute__((target("avx2"))) std::size_t two_byte_runs_avx2(const Put* put, const unsigned char* in, std::size_t i,
                                                               std::size_t n, unsigned char** at,
                                                               const unsigned char* stop) {
  unsigned char* o = *at;
  // The three bytes of each lane's form, four forms to a half.
  const __m256i forms = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                         10, 12, 13, 14, -1, -1, -1, -1);
  while (n - i >= 16 && stop - o >= 32) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Lead bytes (80-9F, E0-FC as signed bytes) at every even place: each
    // takes the byte after it, whatever that is.
    const __m128i lead = _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(-96)),
                                      _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-33)), _mm_cmplt_epi8(x, _mm_set1_epi8(-3))));
    if ((_mm_movemask_epi8(lead) & 0x5555) != 0x5555) break;
    const __m128i codes = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    const __m256i p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(put), _mm256_cvtepu16_epi32(codes), 4);
    // Each three bytes long (its length, the entry's last byte, is 3).
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), _mm256_set1_epi32(3))) != -1) break;
    const __m256i packed = _mm256_shuffle_epi8(p, forms);
    // Twelve bytes from each half; the second store covers the first's
    // four left over.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(packed, 1));
    o += 24;
    i += 16;
  }
  *at = o;
  return i;
}
#endif

// Converts the characters of in[i, n) that the table `put` holds, in
// blocks of 64 bytes with room for each to grow threefold (a half-width
// kana in UTF-8), into *at: the lead bytes are found first, so that each
// character's place is a shift away. The characters beginning in the
// first 60 bytes of a block are taken, of at most *blocks blocks (the
// count is lowered by those taken whole). Gives the new i.
template <bool LF_ONLY>
std::size_t encode_blocks(const Tables& t, const Put* const put, const unsigned char* __restrict in, std::size_t i,
                          std::size_t n, unsigned char** at, const unsigned char* stop, long* lines, int* blocks) {
  static constexpr Put LF = {{'\n', 0, 0}, 1};
  unsigned char* __restrict o = *at;
  long lfs = 0;
  for (; *blocks > 0 && n - i >= 64 && stop - o >= static_cast<long>(3 * 64 + sizeof(Put)); --*blocks) {
    uint64_t lf_bits;
    const uint64_t leads = lead_bits(t, in + i, &lf_bits);
    const unsigned char* const p = in + i;
    unsigned k = 0;
    bool stopped = false;
    while (k < 60) {
      const unsigned lead = static_cast<unsigned>(leads >> k) & 1;
      // Both bytes, the second shifted out again after a single byte.
      const unsigned code = (static_cast<unsigned>(p[k]) << 8 | p[k + 1]) >> ((lead ^ 1) << 3);
      const Put* q = put + code;
      if constexpr (LF_ONLY) q = code == '\n' ? &LF : q;
      if (!q->len) {
        stopped = true;
        break;
      }
      std::memcpy(o, q, sizeof(Put));
      o += q->len;
      k += 1 + lead;
    }
    // An LF is never a second byte: those taken are the line ends.
    lfs += std::popcount(lf_bits & ((uint64_t{1} << k) - 1));
    i += k;
    if (stopped) break;
  }
  *lines += lfs;
  *at = o;
  return i;
}

long form_encode(const FileForm& f, const unsigned char* in, std::size_t n, bool last, unsigned char* out,
                 std::size_t room, std::size_t* used, long* lines) {
  const Tables& t = tables();
  const bool plain_code = f.encoding == ENC_SHIFT_JIS;
  // Backslash and tilde are shared codes only in UTF-8.
  const bool ascii_pairs = f.encoding == ENC_UTF8;
  std::size_t i = 0;
  unsigned char* o = out;
  unsigned char* const stop = out + room;
  long result = 0;
  const Put* const put = f.encoding == ENC_UTF8 ? t.utf8_put.data() : t.euc_put.data();
  while (i < n) {
    if (plain_code) {
      // Shift-JIS with LF line ends: the bytes as they are up to an LF.
      const std::size_t k = std::min(n - i, static_cast<std::size_t>(stop - o));
      const auto* lf = static_cast<const unsigned char*>(std::memchr(in + i, '\n', k));
      const std::size_t run = lf ? static_cast<std::size_t>(lf - (in + i)) : k;
      std::memcpy(o, in + i, run);
      o += run;
      i += run;
      if (i >= n) break;
    } else {
      // A run of double-byte characters, eight at a time where it can be;
      // else blocks, a few at a time, so that runs are tried again.
      const std::size_t from = i;
      int blocks = INT_MAX;
#if SEKIRA_X86_PATHS
      if (t.avx2 && path_limit >= 1 && f.encoding == ENC_UTF8) {
        i = two_byte_runs_avx2(put, in, i, n, &o, stop);
        blocks = 4;
      }
#endif
      if (i == from) {
        i = f.lf_only ? encode_blocks<true>(t, put, in, i, n, &o, stop, lines, &blocks)
                      : encode_blocks<false>(t, put, in, i, n, &o, stop, lines, &blocks);
        // All the blocks allowed taken whole: runs are tried again.
        if (blocks == 0) continue;
      }
      // Characters the table holds, without a branch on their length; a
      // line end goes the long way, which counts it.
      while (n - i >= 2 && stop - o >= static_cast<long>(FORM_CHAR_MAX)) {
        const unsigned b0 = in[i];
        const unsigned lead = t.lead[b0];
        const unsigned code = lead ? b0 << 8 | in[i + 1] : b0;
        const Put p = put[code];
        if (!p.len || code == '\n') break;
        std::memcpy(o, &p, sizeof p);
        o += p.len;
        i += 1 + lead;
      }
      if (i >= n) break;
    }
    if (stop - o < static_cast<long>(FORM_CHAR_MAX)) break;
    const unsigned b = in[i];
    if (b < 0x80) {
      if (b == '\n') {
        if (!f.lf_only) *o++ = '\r';
        *o++ = '\n';
        ++*lines;
      } else if (ascii_pairs && (b == 0x5C || b == 0x7E) && t.pair_of[b]) {
        o = put_utf8(o, written_char(f, t, b));
      } else {
        *o++ = static_cast<unsigned char>(b);
      }
      ++i;
      continue;
    }
    if (plain_code) {
      // Shift-JIS with LF line ends: the bytes as they are.
      *o++ = static_cast<unsigned char>(b);
      ++i;
      continue;
    }
    unsigned code = b;
    std::size_t len = 1;
    if (is_lead_byte(static_cast<unsigned char>(b))) {
      if (i + 1 >= n) {
        if (!last) break;
        result = -1;
        break;
      }
      code = b << 8 | in[i + 1];
      len = 2;
    }
    unsigned char* next = encode_code(f, t, code, o);
    if (!next) {
      result = -1;
      break;
    }
    o = next;
    i += len;
  }
  *used = i;
  return result < 0 ? -1 : static_cast<long>(o - out);
}

int form_pair_count() { return static_cast<int>(tables().pairs.size()); }

int form_processor_paths() {
  const Tables& t = tables();
  return t.avx512 && t.avx2 ? 2 : t.avx2 ? 1 : 0;
}

void form_limit_processor_paths(int level) { path_limit = level; }

int form_pair_members(int k, char32_t* out, int max, unsigned* code) {
  const Pair& p = tables().pairs[static_cast<std::size_t>(k)];
  for (int i = 0; i < p.count && i < max; ++i) out[i] = p.member[i];
  *code = p.code;
  return p.count;
}

unsigned form_sjis_of(char32_t u) { return u < 0x10000 ? tables().sjis_of[u] : 0; }
