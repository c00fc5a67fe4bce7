// The conversion between a file's encoding and the Shift-JIS text, against
// a plain model that takes one character at a time, over random texts fed
// in random parts, as the text streams feed it.
#include "system/file_form.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "system/jis_unicode.h"
#include "system/shift_jis.h"

namespace {

std::string u8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

std::string code_bytes(unsigned code) {
  std::string s;
  if (code > 0xFF) s += static_cast<char>(code >> 8);
  s += static_cast<char>(code & 0xFF);
  return s;
}

struct Pair {
  unsigned code;
  std::vector<char32_t> members;
};

const std::vector<Pair>& pairs() {
  static const std::vector<Pair> all = [] {
    std::vector<Pair> p;
    for (int k = 0; k < form_pair_count(); ++k) {
      char32_t m[8];
      unsigned code;
      const int n = form_pair_members(k, m, 8, &code);
      p.push_back({code, std::vector<char32_t>(m, m + n)});
    }
    return p;
  }();
  return all;
}

int pair_index(unsigned code) {
  for (std::size_t k = 0; k < pairs().size(); ++k)
    if (pairs()[k].code == code) return static_cast<int>(k);
  return -1;
}

// What reading must give: the Shift-JIS text up to the first character
// that cannot be kept, why, and where it begins.
struct Reading {
  std::string text;
  int fault = FORM_OK;
  std::size_t at = 0;
  uint8_t choice[FORM_PAIRS] = {};
};

Reading model_read_utf8(const std::string& file) {
  Reading r;
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  std::size_t i = 0;
  while (i < file.size()) {
    char32_t u = p[i];
    int len = 1;
    if (u >= 0x80) len = decode_utf8(p + i, file.size() - i, &u);
    r.at = i;
    if (len <= 0) {
      r.fault = FORM_INVALID;
      return r;
    }
    const unsigned code = u < 0x80 ? u : form_sjis_of(u);
    if (!code && u >= 0x80) {
      r.fault = FORM_NO_SJIS;
      return r;
    }
    if (const int k = pair_index(code); k >= 0) {
      const std::vector<char32_t>& m = pairs()[static_cast<std::size_t>(k)].members;
      std::size_t j = 0;
      while (j < m.size() && m[j] != u) ++j;
      if (j == m.size()) j = 0;
      if (!r.choice[k]) r.choice[k] = static_cast<uint8_t>(j + 1);
      if (r.choice[k] != j + 1) {
        r.fault = FORM_BOTH_OF_PAIR;
        return r;
      }
    }
    r.text += code_bytes(code);
    i += static_cast<std::size_t>(len);
  }
  r.at = i;
  return r;
}

// form_decode fed the file in parts cut at `cuts`, each call given the
// bytes the last one left, as a text stream reads a file.
Reading run_read(const std::string& file, const std::vector<std::size_t>& cuts) {
  Reading r;
  FileForm f = new_file_form(ENC_UTF8);
  std::string kept;
  std::size_t taken = 0;  // file bytes before `kept`
  std::size_t from = 0;
  for (std::size_t c = 0; c <= cuts.size(); ++c) {
    const std::size_t to = c < cuts.size() ? cuts[c] : file.size();
    kept += file.substr(from, to - from);
    from = to;
    const bool last = c == cuts.size();
    std::string out(kept.size() + 1, '\0');
    std::size_t used = 0;
    int fault = FORM_OK;
    const std::size_t made =
        form_decode(&f, reinterpret_cast<const unsigned char*>(kept.data()), kept.size(), last,
                    reinterpret_cast<unsigned char*>(&out[0]), &used, &fault);
    r.text.append(out, 0, made);
    if (fault != FORM_OK) {
      r.fault = fault;
      r.at = taken + used;
      return r;
    }
    taken += used;
    kept.erase(0, used);
  }
  r.at = taken;
  std::copy(f.choice, f.choice + FORM_PAIRS, r.choice);
  return r;
}

// Every BMP character with a Shift-JIS code, shared codes' members apart.
struct Alphabet {
  std::vector<char32_t> plain, shared;
};

const Alphabet& alphabet() {
  static const Alphabet a = [] {
    Alphabet a;
    for (const Pair& p : pairs()) a.shared.insert(a.shared.end(), p.members.begin(), p.members.end());
    for (char32_t u = 0x80; u < 0x10000; ++u)
      if (form_sjis_of(u) && std::find(a.shared.begin(), a.shared.end(), u) == a.shared.end()) a.plain.push_back(u);
    return a;
  }();
  return a;
}

// Bytes that are no UTF-8 or have no Shift-JIS form, each as a file's
// part would hold it.
const std::vector<std::string>& bad_parts() {
  static const std::vector<std::string> parts = {
      "\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xE3\x81", "\xE3\x41",
      "\xC3", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\xFF", "\xF8\x88\x80\x80\x80", u8(0xAC01), u8(0xE9), u8(0x0900)};
  return parts;
}

// Each test once per path of the processor's that this machine has: 0
// the narrowest, 1 with AVX2, 2 with AVX-512 as well.
class FileFormPaths : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() > form_processor_paths()) GTEST_SKIP() << "the processor has no such path";
    form_limit_processor_paths(GetParam());
  }
  void TearDown() override { form_limit_processor_paths(2); }
};

#if defined(SEKIRA_PORTABLE_FORMS)
// Built with the narrowest paths alone.
#define FORM_PATHS ::testing::Values(0)
#else
#define FORM_PATHS ::testing::Values(0, 1, 2)
#endif
INSTANTIATE_TEST_SUITE_P(Paths, FileFormPaths, FORM_PATHS, [](const ::testing::TestParamInfo<int>& p) {
  return std::string(p.param == 0 ? "Narrowest" : p.param == 1 ? "Avx2" : "Avx512");
});

TEST_P(FileFormPaths, Utf8IsReadAsTheModelReadsItInAnyParts) {
  std::mt19937 rng(4711);
  const Alphabet& a = alphabet();
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    // One member per shared code, or any: then a file may use two.
    const bool one_member = rng() % 2;
    std::vector<std::size_t> member(pairs().size());
    for (std::size_t k = 0; k < member.size(); ++k) member[k] = rng() % pairs()[k].members.size();
    const int bad_at = rng() % 4 == 0 ? static_cast<int>(rng() % 300) : -1;
    const int count = static_cast<int>(rng() % 400);
    // Runs of one kind of character, as real texts have, or any mix.
    const unsigned run = rng() % 3 == 0 ? 1 + rng() % 30 : 1;
    std::string file;
    unsigned kind = 0;
    for (int c = 0; c < count; ++c) {
      if (c == bad_at) file += bad_parts()[rng() % bad_parts().size()];
      if (c % run == 0) kind = rng() % 10;
      if (kind < 3) {
        file += static_cast<char>(rng() % 0x80);
      } else if (kind < 9) {
        file += u8(a.plain[rng() % a.plain.size()]);
      } else {
        const std::size_t k = rng() % pairs().size();
        const std::vector<char32_t>& m = pairs()[k].members;
        file += u8(m[one_member ? member[k] : rng() % m.size()]);
      }
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; file.size() > 0;) {
      at += 1 + rng() % (rng() % 2 ? 8 : 300);
      if (at >= file.size()) break;
      cuts.push_back(at);
    }
    const Reading want = model_read_utf8(file);
    const Reading got = run_read(file, cuts);
    ASSERT_EQ(got.fault, want.fault);
    ASSERT_EQ(got.at, want.at);
    ASSERT_EQ(got.text, want.text);
    if (want.fault == FORM_OK) {
      for (std::size_t k = 0; k < pairs().size(); ++k) ASSERT_EQ(got.choice[k], want.choice[k]) << k;
    }
  }
}

// Each fault in the middle of a long text, where whole blocks of bytes are
// read at once: the text before it, and the fault at its first byte.
TEST_P(FileFormPaths, Utf8FaultsInALongTextStopTheReadingAtTheirFirstByte) {
  struct Case {
    const char* what;
    std::string part;
    int fault;
  };
  const std::vector<Case> cases = {
      {"a lone tail byte", "\x85", FORM_INVALID},
      {"two-byte form of an ASCII character", "\xC1\x81", FORM_INVALID},
      {"three-byte form of a two-byte character", "\xE0\x82\xA7", FORM_INVALID},
      {"a surrogate", "\xED\xB0\x80", FORM_INVALID},
      {"a first byte without its tail", "\xE6\xBC", FORM_INVALID},
      {"a two-byte first byte before ASCII", "\xC3" "A", FORM_INVALID},
      {"above U+10FFFF", "\xF4\x90\x80\x80", FORM_INVALID},
      {"an emoji", "\xF0\x9F\x98\x80", FORM_NO_SJIS},
      {"Hangul", "\xEA\xB0\x80", FORM_NO_SJIS},
      {"e acute", "\xC3\xA9", FORM_NO_SJIS},
  };
  // Kanji, kana and ASCII before it, so that the fault falls at each
  // place of a block: the characters in UTF-8 and in Shift-JIS.
  const std::vector<std::pair<std::string, std::string>> chars = {
      {"\xE6\xBC\xA2", "\x8A\xBF"}, {"a", "a"}, {"\xE5\xAD\x97", "\x8E\x9A"}, {"\xEF\xBD\xB1", "\xB1"},
      {"\xC2\xA7", "\x81\x98"}, {" ", " "}};
  for (const Case& c : cases) {
    std::string file, text;
    for (std::size_t k = 0; file.size() < 140; ++k) {
      SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(file.size()) + " bytes");
      std::string whole = file + c.part;
      for (int r = 0; r < 30; ++r) whole += chars[static_cast<std::size_t>(r) % chars.size()].first;
      const Reading got = run_read(whole, {});
      EXPECT_EQ(got.fault, c.fault);
      EXPECT_EQ(got.at, file.size());
      EXPECT_EQ(got.text, text);
      file += chars[k % chars.size()].first;
      text += chars[k % chars.size()].second;
    }
  }
}

// The character a Shift-JIS code stands for, 0 for none: the double-byte
// codes as the mapping has them, the half-width kana, ASCII.
char32_t code_char(unsigned code) {
  if (code < 0x80) return code;
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  if (code < 0x100) return 0;
  return cp932_char(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
}

// What writing must give: the file's bytes up to the first character
// without a form, and the Shift-JIS bytes taken.
struct Writing {
  std::string file;
  bool failed = false;
  std::size_t used = 0;
  long lines = 0;
};

// A UTF-8 file's bytes of a Shift-JIS text: each code as its character,
// one read back as another code written as that code is, a shared code as
// the file's member.
Writing model_write_utf8(const std::string& text, const FileForm& f) {
  Writing w;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    w.used = i;
    if (p[i] == '\n') {
      w.file += f.lf_only ? "\n" : "\r\n";
      ++w.lines;
      ++i;
      continue;
    }
    unsigned code = p[i];
    std::size_t len = 1;
    if (is_lead_byte(p[i])) {
      if (i + 1 >= text.size()) {
        w.failed = true;
        return w;
      }
      code = code << 8 | p[i + 1];
      len = 2;
    }
    const char32_t own = code_char(code);
    const unsigned home = code < 0x80 ? code : form_sjis_of(own);
    if (code >= 0x80 && (!own || !home)) {
      w.failed = true;
      return w;
    }
    char32_t u = home == code ? own : code_char(home);
    if (const int k = pair_index(home); k >= 0) {
      const uint8_t c = f.choice[k];
      u = pairs()[static_cast<std::size_t>(k)].members[c ? c - 1u : 0u];
    }
    w.file += u8(u);
    i += len;
  }
  w.used = text.size();
  return w;
}

// form_encode given the text in parts cut at `cuts` and output room of
// random sizes, as the writer hands the stream its bytes.
Writing run_write(const std::string& text, const FileForm& f, const std::vector<std::size_t>& cuts, std::mt19937& rng) {
  Writing w;
  std::size_t pos = 0;
  for (std::size_t c = 0; c <= cuts.size(); ++c) {
    const std::size_t to = c < cuts.size() ? cuts[c] : text.size();
    const bool last = c == cuts.size();
    for (;;) {
      const std::size_t room = FORM_CHAR_MAX + rng() % (rng() % 2 ? 8 : 400);
      std::string out(room, '\0');
      std::size_t used = 0;
      const long made = form_encode(f, reinterpret_cast<const unsigned char*>(text.data()) + pos, to - pos, last,
                                    reinterpret_cast<unsigned char*>(&out[0]), room, &used, &w.lines);
      if (made < 0) {
        w.failed = true;
        w.used = pos + used;
        return w;
      }
      w.file.append(out, 0, static_cast<std::size_t>(made));
      pos += used;
      // Done with this part, or only a lead byte is left for the next.
      if (pos == to || used == 0) break;
    }
  }
  w.used = pos;
  return w;
}

// Random Shift-JIS texts: every code with a character, shared codes,
// their duplicates, line ends, and now and then a byte that is none.
TEST_P(FileFormPaths, Utf8IsWrittenAsTheModelWritesItInAnyParts) {
  std::vector<unsigned> codes;
  for (unsigned code = 0xA1; code <= 0xDF; ++code) codes.push_back(code);
  for (unsigned code = 0x8140; code < 0x10000; ++code)
    if (is_lead_byte(static_cast<unsigned char>(code >> 8)) && code_char(code)) codes.push_back(code);
  std::vector<unsigned> shared;
  for (unsigned code : codes) {
    const char32_t own = code_char(code);
    if (pair_index(own < 0x80 ? own : form_sjis_of(own)) >= 0) shared.push_back(code);
  }
  shared.push_back(0x5C);
  shared.push_back(0x7E);
  std::mt19937 rng(1999);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    FileForm f = new_file_form(ENC_UTF8);
    f.lf_only = static_cast<int8_t>(rng() % 2);
    for (std::size_t k = 0; k < pairs().size(); ++k)
      f.choice[k] = static_cast<uint8_t>(rng() % (pairs()[k].members.size() + 1));
    const int count = static_cast<int>(rng() % 400);
    const unsigned run = rng() % 3 == 0 ? 1 + rng() % 30 : 1;
    std::string text;
    unsigned kind = 0;
    for (int c = 0; c < count; ++c) {
      if (c % run == 0) kind = rng() % 40;
      if (kind < 12) {
        text += static_cast<char>(rng() % 0x80);
      } else if (kind < 36) {
        text += code_bytes(codes[rng() % codes.size()]);
      } else if (kind < 38) {
        text += code_bytes(shared[rng() % shared.size()]);
      } else if (kind < 39) {
        text += "\n";
      } else {
        // Any two bytes: a lead byte before one that cannot follow it, a
        // code without a character, a byte that begins none.
        text += static_cast<char>(0x80 + rng() % 0x80);
        text += static_cast<char>(rng() % 0x100);
      }
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; !text.empty();) {
      at += 1 + rng() % (rng() % 2 ? 8 : 300);
      if (at >= text.size()) break;
      cuts.push_back(at);
    }
    const Writing want = model_write_utf8(text, f);
    const Writing got = run_write(text, f, cuts, rng);
    // A write that fails leaves what it wrote to be thrown away.
    ASSERT_EQ(got.failed, want.failed);
    ASSERT_EQ(got.used, want.used);
    if (!want.failed) {
      ASSERT_EQ(got.file, want.file);
      ASSERT_EQ(got.lines, want.lines);
    }
  }
}

// EUC-JP and Shift-JIS with LF line ends: a long text written at once
// gives what it gives one character at a time, where no block of bytes
// is taken together.
TEST_P(FileFormPaths, OtherFormsWriteLongTextsAsOneCharacterAtATime) {
  std::mt19937 rng(77);
  for (int encoding : {ENC_EUC_JP, ENC_SHIFT_JIS}) {
    for (int round = 0; round < 400; ++round) {
      SCOPED_TRACE(std::to_string(encoding) + " round " + std::to_string(round));
      FileForm f = new_file_form(encoding);
      f.lf_only = static_cast<int8_t>(encoding == ENC_SHIFT_JIS || rng() % 2);
      std::string text;
      const int count = static_cast<int>(rng() % 500);
      for (int c = 0; c < count; ++c) {
        const unsigned r = rng() % 20;
        if (r < 6) {
          text += static_cast<char>(rng() % 0x80);
        } else if (r < 8) {
          text += static_cast<char>(0xA1 + rng() % 0x3F);
        } else if (r < 19) {
          // Lead bytes of every row, now and then the IBM extensions and
          // the user's area, where some codes have no form.
          const unsigned r2 = rng() % 20;
          const unsigned lead = r2 < 15 ? 0x81 + rng() % 0x1F : r2 < 19 ? 0xE0 + rng() % 0x10 : 0xF0 + rng() % 0x0D;
          const unsigned second = 0x40 + rng() % 0xBC;
          text += static_cast<char>(lead);
          text += static_cast<char>(second == 0x7F ? 0xFC : second);
        } else {
          text += "\n";
        }
      }
      Writing whole, single;
      std::vector<std::size_t> cuts;
      whole = run_write(text, f, cuts, rng);
      const auto* p = reinterpret_cast<const unsigned char*>(text.data());
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = is_lead_byte(p[i]) && i + 1 < text.size() ? 2 : 1;
        unsigned char out[16];
        std::size_t used = 0;
        const long made = form_encode(f, p + i, len, true, out, sizeof out, &used, &single.lines);
        if (made < 0) {
          single.failed = true;
          break;
        }
        single.file.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(made));
        i += len;
        single.used = i;
      }
      ASSERT_EQ(whole.failed, single.failed);
      ASSERT_EQ(whole.used, single.used);
      if (!single.failed) {
        ASSERT_EQ(whole.file, single.file);
        ASSERT_EQ(whole.lines, single.lines);
      }
    }
  }
}

}  // namespace
