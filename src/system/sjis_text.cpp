#include "system/sjis_text.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "system/jis_unicode.h"

namespace {

std::string convert(const char* utf8) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t n = std::strlen(utf8);
  for (std::size_t i = 0; i < n;) {
    char32_t c = 0;
    int len = decode_utf8(s + i, n - i, &c);
    if (len <= 0) {
      out += '?';
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(len);
    unsigned char bytes[2];
    int k = unicode_to_cp932(c, bytes);
    if (k == 0) out += '?';
    else out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(k));
  }
  return out;
}

}  // namespace

const char* sjis_text(const char* utf8) {
  // Keyed by the text itself; the map's elements stay where they are when
  // it grows, so a pointer handed out stays good.
  static std::unordered_map<std::string, std::string> converted;
  auto it = converted.find(utf8);
  if (it == converted.end()) it = converted.emplace(utf8, convert(utf8)).first;
  return it->second.c_str();
}
