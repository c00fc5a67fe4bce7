// CP932 <-> Unicode at the host boundary (names of host files, standard
// output, the terminal). The edited text itself is never converted.
#pragma once
#include <cstddef>
#include <string>

enum LocaleEncoding { LOCALE_UTF8 = 0, LOCALE_SJIS = 1, LOCALE_EUCJP = 2 };

// The user's locale encoding from LC_ALL, LC_CTYPE and LANG: UTF-8 unless
// the locale names Shift-JIS or EUC-JP.
LocaleEncoding locale_encoding();
// For tests: forces an encoding (-1 goes back to the environment's).
void set_locale_encoding(int encoding);
// 1 when the user's language is Japanese (for host messages).
int locale_is_japanese();

// Shift-JIS to UTF-8. Bytes that have no character (a lone lead byte, an
// unassigned code) become `bad` when it is non-zero; with bad == 0 the
// conversion fails instead. true when every byte converted.
bool sjis_to_utf8(const char* s, std::size_t n, std::string& out, char bad = '?');
// UTF-8 to Shift-JIS. Characters that JIS and Microsoft map differently
// (U+301C WAVE DASH, U+2016, U+2212, U+00A2, U+00A3, U+00AC, ...) take the
// CP932 code of their JIS twin. false, with `out` undefined, when the input
// is not UTF-8 or a character has no CP932 form.
bool utf8_to_sjis(const char* s, std::size_t n, std::string& out);

// Shift-JIS to the locale encoding (unconvertible bytes as '?').
void sjis_to_locale(const char* s, std::size_t n, std::string& out);
// UTF-8 (the program's own host messages) in the locale encoding, through
// Shift-JIS as every text the terminal shows.
std::string utf8_to_locale(const std::string& utf8);
// Locale encoding to Shift-JIS; false when it does not convert.
bool locale_to_sjis(const char* s, std::size_t n, std::string& out);
