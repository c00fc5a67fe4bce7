/*
 * Converts text between Shift-JIS and the encoding of the user's locale. locale_encoding works out
 * that encoding afresh on each call, from a forced value or else the environment, and
 * sjis_to_locale and locale_to_sjis branch on it. Text leaving Shift-JIS goes through iconv
 * descriptors kept open in static variables, while UTF-8 input is decoded character by character
 * and mapped with unicode_to_cp932. The converters append to `out` without clearing it.
 */
#include "system/locale_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/jis_unicode.h"
#include "system/shift_jis.h"

namespace {

int forced_encoding = -1;

iconv_t open_cd(const char* to, const char* from) { return iconv_open(to, from); }

// One conversion descriptor per direction, opened on first use; the table
// behind it is built once.
iconv_t cd_sjis_utf8() {
  static iconv_t cd = open_cd("UTF-8", "CP932");
  return cd;
}
iconv_t cd_sjis_eucjp() {
  static iconv_t cd = [] {
    iconv_t c = open_cd("EUC-JP-MS", "CP932");
    // An iconv without EUC-JP-MS gets plain EUC-JP; if that fails too, the -1 stays in `cd` for
    // good and convert_all refuses it.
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


// Converts a piece that iconv accepts as a whole; false when it does not.
bool convert_all(iconv_t cd, const char* s, std::size_t n, std::string& out) {
  if (cd == (iconv_t)-1) return false;
  // The descriptor is shared between calls, so a piece that failed earlier must not leave its
  // shift state behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[512];
  char* in = const_cast<char*>(s);
  std::size_t left = n;
  while (left > 0) {
    char* o = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &in, &left, &o, &room);
    out.append(buf, o - buf);
    // E2BIG only means `buf` is full: `in` and `left` have moved on, and the next round resumes
    // there.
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
  // A failed convert_all leaves its converted prefix in `out`; cutting back to `start` keeps that
  // prefix from appearing twice.
  std::size_t start = out.size();
  if (convert_all(cd, s, n, out)) return true;
  out.resize(start);
  if (!bad) return false;
  bool clean = true;
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // A lead byte at the very end counts as one byte: 41 81 gives "A" and one `bad`. An unassigned
    // pair also costs just one `bad` for its two bytes.
    std::size_t len = (is_sjis_lead(b) && i + 1 < n) ? 2 : 1;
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

const char* locale_name() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to the empty string counts as unset, and the next one is tried.
    if (v && *v) return v;
  }
  return "";
}

// The codeset part of a locale name, lower case, without '-' and '_'.
std::string codeset_of(const char* name) {
  const char* dot = std::strchr(name, '.');
  std::string cs;
  if (!dot) return cs;
  // "ja_JP.Shift_JIS" gives "shiftjis"; a modifier after '@' is dropped.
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

bool utf8_to_sjis(const char* s, std::size_t n, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    char32_t c;
    int step = decode_utf8(p + i, n - i, &c);
    // Covers both a character cut off by the end of the input (0) and malformed bytes (-1).
    if (step <= 0) return false;
    i += static_cast<std::size_t>(step);
    unsigned char b[2];
    int len = unicode_to_cp932(c, b);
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

std::string utf8_to_locale(const std::string& utf8) {
  std::string sjis, out;
  utf8_to_sjis(utf8.data(), utf8.size(), sjis);
  sjis_to_locale(sjis.data(), sjis.size(), out);
  return out;
}

bool locale_to_sjis(const char* s, std::size_t n, std::string& out) {
  switch (locale_encoding()) {
    case LOCALE_SJIS: out.append(s, n); return true;
    case LOCALE_EUCJP: return convert_all(cd_eucjp_sjis(), s, n, out);
    default: return utf8_to_sjis(s, n, out);
  }
}
