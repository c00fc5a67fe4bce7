#include "system/locale_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int forced_encoding = -1;

iconv_t open_cd(const char* to, const char* from) { return iconv_open(to, from); }

// One conversion descriptor per direction, opened on first use; the table
// behind it is built once.
iconv_t cd_sjis_utf8() {
  static iconv_t cd = open_cd("UTF-8", "CP932");
  return cd;
}
iconv_t cd_utf8_sjis() {
  static iconv_t cd = open_cd("CP932", "UTF-8");
  return cd;
}
iconv_t cd_sjis_eucjp() {
  static iconv_t cd = [] {
    iconv_t c = open_cd("EUC-JP-MS", "CP932");
    return c != (iconv_t)-1 ? c : open_cd("EUC-JP", "CP932");
  }();
  return cd;
}
iconv_t cd_eucjp_sjis() {
  static iconv_t cd = [] {
    iconv_t c = open_cd("CP932", "EUC-JP-MS");
    return c != (iconv_t)-1 ? c : open_cd("CP932", "EUC-JP");
  }();
  return cd;
}

bool lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Converts a piece that iconv accepts as a whole; false when it does not.
bool convert_all(iconv_t cd, const char* s, std::size_t n, std::string& out) {
  if (cd == (iconv_t)-1) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[512];
  char* in = const_cast<char*>(s);
  std::size_t left = n;
  while (left > 0) {
    char* o = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &in, &left, &o, &room);
    out.append(buf, o - buf);
    if (r == (std::size_t)-1 && errno != E2BIG) return false;
  }
  char* o = buf;
  std::size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &room);
  out.append(buf, o - buf);
  return true;
}

// Shift-JIS to another encoding character by character where needed, so
// that one bad byte costs one replacement and not the rest of the text.
bool from_sjis(iconv_t cd, const char* s, std::size_t n, std::string& out, char bad) {
  std::size_t start = out.size();
  if (convert_all(cd, s, n, out)) return true;
  out.resize(start);
  if (!bad) return false;
  bool clean = true;
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t len = (lead(b) && i + 1 < n) ? 2 : 1;
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (!convert_all(cd, s + i, len, out)) {
      out += bad;
      clean = false;
    }
    i += len;
  }
  return clean;
}

int decode_utf8(const unsigned char* s, std::size_t n, std::size_t& i, char32_t& c) {
  unsigned char b = s[i];
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > n) return 0;
  c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i + k] & 0x3F);
  }
  static const char32_t min_of[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < min_of[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  i += len;
  return len;
}

void encode_utf8(char32_t c, std::string& out) {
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

// The JIS reading of the characters Microsoft's table maps elsewhere.
char32_t jis_twin(char32_t c) {
  switch (c) {
    case 0x301C: return 0xFF5E;  // WAVE DASH
    case 0x2016: return 0x2225;  // DOUBLE VERTICAL LINE
    case 0x2212: return 0xFF0D;  // MINUS SIGN
    case 0x00A2: return 0xFFE0;  // CENT SIGN
    case 0x00A3: return 0xFFE1;  // POUND SIGN
    case 0x00AC: return 0xFFE2;  // NOT SIGN
    case 0x2014: return 0x2015;  // EM DASH
    case 0x00A6: return 0xFFE4;  // BROKEN BAR
    default: return c;
  }
}

const char* locale_name() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "";
}

// The codeset part of a locale name, lower case, without '-' and '_'.
std::string codeset_of(const char* name) {
  const char* dot = std::strchr(name, '.');
  std::string cs;
  if (!dot) return cs;
  for (const char* p = dot + 1; *p && *p != '@'; ++p) {
    char c = *p;
    if (c == '-' || c == '_') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    cs += c;
  }
  return cs;
}

}  // namespace

LocaleEncoding locale_encoding() {
  if (forced_encoding >= 0) return static_cast<LocaleEncoding>(forced_encoding);
  std::string cs = codeset_of(locale_name());
  if (cs == "sjis" || cs == "shiftjis" || cs == "cp932" || cs == "windows31j" || cs == "pck" || cs == "mskanji")
    return LOCALE_SJIS;
  if (cs == "eucjp" || cs == "ujis" || cs == "eucjpms") return LOCALE_EUCJP;
  return LOCALE_UTF8;
}

void set_locale_encoding(int encoding) { forced_encoding = encoding; }

int locale_is_japanese() {
  const char* name = locale_name();
  return name[0] == 'j' && name[1] == 'a' ? 1 : 0;
}

bool sjis_to_utf8(const char* s, std::size_t n, std::string& out, char bad) {
  return from_sjis(cd_sjis_utf8(), s, n, out, bad);
}

int unicode_to_sjis(char32_t c, unsigned char* out) {
  c = jis_twin(c);
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  std::string u, s;
  encode_utf8(c, u);
  if (!convert_all(cd_utf8_sjis(), u.data(), u.size(), s) || s.empty() || s.size() > 2) return 0;
  std::memcpy(out, s.data(), s.size());
  return static_cast<int>(s.size());
}

bool utf8_to_sjis(const char* s, std::size_t n, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    char32_t c;
    if (!decode_utf8(p, n, i, c)) return false;
    unsigned char b[2];
    int len = unicode_to_sjis(c, b);
    if (!len) return false;
    out.append(reinterpret_cast<char*>(b), len);
  }
  return true;
}

void sjis_to_locale(const char* s, std::size_t n, std::string& out) {
  switch (locale_encoding()) {
    case LOCALE_SJIS: out.append(s, n); break;
    case LOCALE_EUCJP: from_sjis(cd_sjis_eucjp(), s, n, out, '?'); break;
    default: from_sjis(cd_sjis_utf8(), s, n, out, '?'); break;
  }
}

bool locale_to_sjis(const char* s, std::size_t n, std::string& out) {
  switch (locale_encoding()) {
    case LOCALE_SJIS: out.append(s, n); return true;
    case LOCALE_EUCJP: return convert_all(cd_eucjp_sjis(), s, n, out);
    default: return utf8_to_sjis(s, n, out);
  }
}
