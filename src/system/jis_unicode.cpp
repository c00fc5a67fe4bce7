#include "system/jis_unicode.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "system/shift_jis.h"

namespace {

struct Tables {
  std::vector<char32_t> to_unicode;  // index s1 * 256 + s2
  std::vector<uint16_t> cell_sjis;   // left cell word -> s1 s2 (0: none)
};

char32_t convert_pair(iconv_t cd, unsigned char s1, unsigned char s2) {
  char in[2] = {static_cast<char>(s1), static_cast<char>(s2)};
  char out[8];
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
  char32_t c = 0;
  int len = decode_utf8(reinterpret_cast<unsigned char*>(out), static_cast<size_t>(op - out), &c);
  return len == op - out ? c : 0;
}

const Tables& tables() {
  static Tables t;
  static std::once_flag once;
  std::call_once(once, [] {
    t.to_unicode.assign(65536, 0);
    t.cell_sjis.assign(65536, 0);
    iconv_t cd = iconv_open("UTF-8", "CP932");
    for (unsigned s1 = 0x81; s1 <= 0xFC; ++s1) {
      if (!is_sjis_lead(s1)) continue;
      for (unsigned s2 = 0x40; s2 <= 0xFC; ++s2) {
        if (s2 == 0x7F) continue;
        if (cd != reinterpret_cast<iconv_t>(-1))
          t.to_unicode[s1 * 256 + s2] = convert_pair(cd, static_cast<unsigned char>(s1), static_cast<unsigned char>(s2));
        t.cell_sjis[sjis_to_cell(static_cast<unsigned char>(s1), static_cast<unsigned char>(s2))] =
            static_cast<uint16_t>(s1 * 256 + s2);
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  });
  return t;
}

// JIS twins first, then the ones a converter may lack.
struct Twin {
  char32_t c;
  uint16_t code;
};
constexpr Twin twins[] = {
    {0x301C, 0x8160},  // WAVE DASH
    {0x2016, 0x8161},  // DOUBLE VERTICAL LINE
    {0x2212, 0x817C},  // MINUS SIGN
    {0x00A2, 0x8191},  // CENT SIGN
    {0x00A3, 0x8192},  // POUND SIGN
    {0x00AC, 0x81CA},  // NOT SIGN
    {0x2014, 0x815C},  // EM DASH
    {0x00A6, 0xFA55},  // BROKEN BAR
    {0x00A5, 0x005C},  // YEN SIGN: JIS X 0201 puts it at 0x5C
    {0x203E, 0x007E},  // OVERLINE: likewise at 0x7E
};

}  // namespace

char32_t cp932_char(unsigned char s1, unsigned char s2) { return tables().to_unicode[s1 * 256 + s2]; }

bool cell_to_sjis(uint16_t left_cell, unsigned char* s1, unsigned char* s2) {
  uint16_t code = tables().cell_sjis[left_cell];
  if (!code) return false;
  *s1 = static_cast<unsigned char>(code >> 8);
  *s2 = static_cast<unsigned char>(code);
  return true;
}

namespace {

// The code the converter writes for each character of `chars`, in one pass:
// each character goes in followed by an LF, which no CP932 code holds, so
// that the output's lines are the characters' codes (empty for one it has
// none for, left out).
void convert_each(const std::vector<char32_t>& chars, std::vector<uint16_t>& codes) {
  iconv_t cd = iconv_open("CP932//IGNORE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  std::string in;
  for (char32_t c : chars) {
    append_utf8(in, c);
    in += '\n';
  }
  std::string out(3 * chars.size() + 16, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  while (il > 0) {
    char* before = ip;
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot be: room for three bytes each
    // Some converters stop at a character they leave out: step over it,
    // its LF stays.
    if (ip == before && il > 0) {
      char32_t c;
      int len = decode_utf8(reinterpret_cast<unsigned char*>(ip), il, &c);
      if (len <= 0) break;
      ip += len;
      il -= static_cast<size_t>(len);
    }
  }
  iconv_close(cd);
  const auto* o = reinterpret_cast<const unsigned char*>(out.data());
  const auto* end = reinterpret_cast<const unsigned char*>(op);
  for (std::size_t k = 0; k < chars.size() && o < end; ++k) {
    const unsigned char* lf = o;
    while (lf < end && *lf != '\n') ++lf;
    if (lf - o == 1) codes[chars[k]] = o[0];
    if (lf - o == 2) codes[chars[k]] = static_cast<uint16_t>(o[0] << 8 | o[1]);
    o = lf + 1;
  }
}

// unicode_to_cp932 of every character below U+10000, as a code of one or
// two bytes (0: none).
const std::vector<uint16_t>& cp932_codes() {
  static std::vector<uint16_t> codes;
  static std::once_flag once;
  std::call_once(once, [] {
    codes.assign(0x10000, 0);
    std::vector<char32_t> asked;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (c >= 0xFF61 && c <= 0xFF9F) {  // half-width katakana
        codes[c] = static_cast<uint16_t>(c - 0xFF61 + 0xA1);
        continue;
      }
      asked.push_back(c);
    }
    // The converter's own choice among duplicate codes (NEC and IBM
    // extensions) is the one taken.
    convert_each(asked, codes);
    for (const Twin& t : twins) codes[t.c] = t.code;
  });
  return codes;
}

}  // namespace

int unicode_to_cp932(char32_t c, unsigned char* out) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  const unsigned code = c < 0x10000 ? cp932_codes()[c] : 0;
  if (code == 0) return 0;
  if (code < 0x100) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  out[0] = static_cast<unsigned char>(code >> 8);
  out[1] = static_cast<unsigned char>(code);
  return 2;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int decode_utf8(const unsigned char* s, std::size_t n, char32_t* c) {
  if (n == 0) return 0;
  unsigned b = s[0];
  int len;
  char32_t v;
  if (b < 0x80) {
    *c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    v = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    v = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    v = b & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= n) return 0;
    if ((s[i] & 0xC0) != 0x80) return -1;
    v = (v << 6) | (s[i] & 0x3F);
  }
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return -1;
  *c = v;
  return len;
}
