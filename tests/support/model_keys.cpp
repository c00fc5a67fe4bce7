/*
 * Types keys into the editor and makes the same changes to a plain vector of characters, then
 * compares the two. A text is written to a file and loaded into slot 0; for each key, apply
 * changes the model and press sends the key through the command loop. decode_slot then turns the
 * records back into characters and a cursor index to set against the model, and at the end the
 * saved file is compared byte by byte. run_model_keys feeds this loop with random texts and keys,
 * check_keys_against_model with a given file and key string. Both work on global editor state and
 * reset it first.
 */
#include "support/model_keys.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "config/settings.h"
#include "files/loader.h"
#include "files/writer.h"
#include "frame/command_loop.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "text/cursor.h"
#include "system/dos_path.h"
#include "system/host_fixture.h"
#include "system/keys.h"
#include "text/text_store.h"

namespace {

// One character: a byte, or a lead byte and its second byte as one value.
struct Ch {
  // A pair is stored as lead byte times 256 plus second byte: 8A BF becomes 0x8ABF. Lead bytes are
  // 0x81 or more, so a value above 0xFF is always a pair, and bytes() relies on that.
  uint16_t v;
  Ch(const std::string& bytes)  // NOLINT: characters are written as their bytes
      : v(bytes.size() > 1 ? static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                                   static_cast<unsigned char>(bytes[1]))
                           : static_cast<unsigned char>(bytes[0])) {}
  // Lets a literal stand where a Ch is wanted, as in ch == "\n". Going through std::string would
  // take two user-defined conversions, which C++ does not chain by itself.
  Ch(const char* bytes) : Ch(std::string(bytes)) {}  // NOLINT
  std::string bytes() const {
    if (v > 0xFF) return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    return std::string(1, static_cast<char>(v));
  }
  bool operator==(const Ch& o) const { return v == o.v; }
};
using Chars = std::vector<Ch>;

enum KeyKind { K_CHAR, K_TAB, K_CR, K_BS, K_DEL, K_LEFT, K_RIGHT };

struct Key {
  KeyKind kind;
  std::string bytes;  // K_CHAR: the character typed
};

class Rng {
 public:
  explicit Rng(uint64_t seed) : g_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g_); }
  int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(g_); }

 private:
  std::mt19937_64 g_;
};

std::string kanji(Rng& g) {
  int lead = g.below(4) == 0 ? g.between(0xE0, 0xFC) : g.between(0x81, 0x9F);
  int second = g.between(0x40, 0xFC);
  if (second == 0x7F) second = 0x80;
  return {static_cast<char>(lead), static_cast<char>(second)};
}

std::string random_char(Rng& g, bool tabs) {
  int r = g.below(100);
  if (r < 45) return std::string(1, static_cast<char>(g.between('a', 'z')));
  if (r < 70) return kanji(g);
  if (r < 78) return std::string(1, static_cast<char>(g.between(0xA1, 0xDF)));
  if (r < 85) return " ";
  return tabs ? "\t" : std::string(1, static_cast<char>(g.between('A', 'Z')));
}

// A starting file: lines short and long, kanji and tabs everywhere, so that
// characters stand at and around column 80 and tabs behind them; with or
// without a final line break.
Chars random_file(Rng& g, long huge) {
  Chars text;
  // One file in 40 is a single huge line without a line break. The unit adds 7 bytes a round and
  // the size is tested between rounds, so huge = 100 gives 15 rounds and 105 bytes.
  if (huge > 0 && g.below(40) == 0) {
    long bytes = 0;
    while (bytes < huge) {
      static const char* const unit[] = {"\x8A\xBF", "\x8E\x9A", "\t", "a", "b"};
      for (const char* u : unit) {
        text.push_back(u);
        bytes += static_cast<long>(std::strlen(u));
      }
    }
    return text;
  }
  int lines = g.between(1, 5);
  for (int i = 0; i < lines; ++i) {
    int shape = g.below(10);
    // Three lines in ten are very short, four lie around the record width and three run well past
    // it.
    int n = shape < 3 ? g.between(0, 12) : shape < 7 ? g.between(35, 90) : g.between(90, 260);
    if (g.below(6) == 0) {
      // a kanji right at column 79 or 80, with a tab soon after it
      int a = g.between(76, 79);
      for (int k = 0; k < a; ++k) text.push_back("a");
      text.push_back(kanji(g));
      for (int k = g.below(9); k > 0; --k) text.push_back("b");
      text.push_back("\t");
    }
    for (int k = 0; k < n; ++k) text.push_back(random_char(g, true));
    if (i + 1 < lines || g.below(2) == 0) text.push_back("\n");
  }
  return text;
}

Key random_key(Rng& g, ModelMode mode) {
  int r = g.below(100);
  // When overwriting, the share of kanji goes to the letter x and that of tabs to the right arrow,
  // so neither is typed in that mode.
  bool over = mode == MODEL_OVERWRITE;
  if (r < 22) return {K_CHAR, std::string(1, static_cast<char>(g.between('a', 'z')))};
  if (r < 27) return {K_CHAR, std::string(1, static_cast<char>(g.between(0xA1, 0xDF)))};
  if (r < 40) return over ? Key{K_CHAR, "x"} : Key{K_CHAR, kanji(g)};
  if (r < 52) return over ? Key{K_RIGHT, ""} : Key{K_TAB, ""};
  if (r < 58) return {K_CR, ""};
  if (r < 70) return {K_BS, ""};
  if (r < 79) return {K_DEL, ""};
  if (r < 89) return {K_LEFT, ""};
  return {K_RIGHT, ""};
}

std::string file_bytes(const Chars& text) {
  std::string out;
  // The model holds a line break as one character, the file as CR and LF. A tab stays one byte
  // here, however many the record uses for it.
  for (const Ch& ch : text) out += ch == "\n" ? "\r\n" : ch.bytes();
  return out;
}

// The characters of a run of record bytes: a TAB that starts a run or
// stands on a tab stop begins a tab character, the bytes after it up to the
// next stop belong to it.
void decode_bytes(const unsigned char* b, int len, int w, Chars& out, std::vector<int>* starts = nullptr) {
  // i counts from the start of b, and the tab stops are taken from it, so b must be the start of a
  // record. With w = 4, a TAB at 1 takes bytes 1 to 3; a TAB at 4 stands on a stop and begins a
  // new character.
  for (int i = 0; i < len;) {
    unsigned char c = b[i];
    if (starts) starts->push_back(i);
    if (c == '\t') {
      out.push_back("\t");
      ++i;
      while (i < len && b[i] == '\t' && i % w != 0) ++i;
    } else if (c == '\r') {
      out.push_back("\n");
      // After this step the loop takes further TAB bytes only for tabs, so a CR always counts as
      // one character of its own.
      ++i;
    } else if (is_lead_byte(c) && i + 1 < len) {
      out.push_back(std::string(reinterpret_cast<const char*>(b + i), 2));
      i += 2;
    } else {
      out.push_back(std::string(1, static_cast<char>(c)));
      ++i;
    }
  }
}

// The text as characters, and the index of the character the cursor stands
// on (-1 when it stands inside one).
Chars decode_slot(const TextSlot& s, long* cursor) {
  Chars out;
  *cursor = -1;
  const int w = s.tab_width;
  for (const LineRec* r = s.first; r; r = r->next) {
    if (r == s.current) {
      std::vector<int> starts;
      Chars whole;
      // The starts are needed for the cursor's record alone. out does not yet hold this record, so
      // out.size() is the number of characters in front of it.
      decode_bytes(r->text, r->length, w, whole, &starts);
      int k = s.cursor_column - 1;
      // Behind the record's last byte the cursor stands on the character that follows: with 100
      // characters before the record and 3 in it, the index is 103. Inside the record the column
      // must hit the start of a character, or the index stays -1.
      if (k >= r->length) {
        *cursor = static_cast<long>(out.size() + whole.size());
      } else {
        for (size_t i = 0; i < starts.size(); ++i)
          if (starts[i] == k) *cursor = static_cast<long>(out.size() + i);
      }
      out.insert(out.end(), whole.begin(), whole.end());
      continue;
    }
    decode_bytes(r->text, r->length, w, out);
  }
  return out;
}

std::string show(const Chars& text, long from, long to) {
  std::string out;
  // Clamping both ends lets the caller ask for 40 characters on either side of a place near the
  // start or end.
  if (from < 0) from = 0;
  if (to > static_cast<long>(text.size())) to = static_cast<long>(text.size());
  char buf[8];
  for (long i = from; i < to; ++i) {
    for (unsigned char b : text[i].bytes()) {
      if (b == '\t') out += "<TAB>";
      else if (b == '\n') out += "<CR>";
      else if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
      else {
        std::snprintf(buf, sizeof buf, "<%02X>", b);
        out += buf;
      }
    }
  }
  return out;
}

std::string show_bytes(const std::string& bytes) {
  Chars each;
  // Taken byte by byte, a file's CR LF shows as <0D><CR>, since the name <CR> stands for the LF.
  for (char b : bytes) each.push_back(std::string(1, b));
  return show(each, 0, static_cast<long>(each.size()));
}

std::string key_name(const Key& k) {
  switch (k.kind) {
    case K_TAB: return "<TAB>";
    case K_CR: return "<CR>";
    case K_BS: return "<BS>";
    case K_DEL: return "<DEL>";
    case K_LEFT: return "<LEFT>";
    case K_RIGHT: return "<RIGHT>";
    default: return show_bytes(k.bytes);
  }
}

void press(const Key& k) {
  // Arrows and DEL are two bytes, the prefix 0x1C and a code. What the editor leaves unread is
  // cleared below, so that the next key starts afresh.
  std::string bytes;
  switch (k.kind) {
    case K_CHAR: bytes = k.bytes; break;
    case K_TAB: bytes = "\x09"; break;
    case K_CR: bytes = "\x0D"; break;
    case K_BS: bytes = "\x08"; break;
    case K_DEL: bytes = "\x1C\x38"; break;
    case K_LEFT: bytes = "\x1C\x3A"; break;
    case K_RIGHT: bytes = "\x1C\x3B"; break;
  }
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
  int b = read_key();
  dispatch_key(b, ctrl_held());
  sys_clear_key_queue();
}

// The leading blanks that the return key copies: those of the cursor's
// record in front of the cursor.
Chars indentation(const TextSlot& s) {
  // Reads the editor's record, not the model, so it must run before the key is pressed. Blanks
  // behind the cursor do not count: with four blanks and cursor_column 3, two are copied.
  const LineRec* r = s.current;
  int n = 0;
  while (n < s.cursor_column - 1 && n < r->length && (r->text[n] == ' ' || r->text[n] == '\t')) ++n;
  Chars out;
  decode_bytes(r->text, n, s.tab_width, out);
  return out;
}

// What the key does to the model.
void apply(const Key& k, ModelMode mode, const TextSlot& s, Chars& text, long& cur) {
  const long size = static_cast<long>(text.size());
  bool over = mode == MODEL_OVERWRITE;
  switch (k.kind) {
    case K_CHAR:
    case K_TAB:
    case K_CR: {
      std::string ch = k.kind == K_CHAR ? k.bytes : k.kind == K_TAB ? "\t" : "\n";
      Chars indent;
      // At the very end of the text no indentation is copied, even in indent mode.
      if (k.kind == K_CR && mode == MODEL_INDENT && cur < size) indent = indentation(s);
      // Overwriting replaces one character by one, whatever their widths; at the end of the text
      // there is nothing to replace and the character is inserted.
      if (over && cur < size) text[cur] = ch;
      else text.insert(text.begin() + cur, ch);
      cur++;
      // The indentation goes in behind the new line break, and the cursor moves past it.
      text.insert(text.begin() + cur, indent.begin(), indent.end());
      cur += static_cast<long>(indent.size());
      break;
    }
    case K_BS:
      // The cursor moves back first, so the character erased is the one in front of it.
      if (cur > 0) text.erase(text.begin() + --cur);
      break;
    case K_DEL:
      if (cur < size) text.erase(text.begin() + cur);
      break;
    case K_LEFT:
      if (cur > 0) cur--;
      break;
    case K_RIGHT:
      if (cur < size) cur++;
      break;
  }
}

// Loads the file into slot 0 as the command line does; false on failure.
bool load_slot(const std::string& dos_name, int width) {
  if (!open_test_text(0, dos_name, width)) return false;
  text_count = 1;
  return true;
}

// These keys never leave a record that ends neither with a line end nor
// continued in the middle of a text: its line would run on into the next.
std::string open_record(const TextSlot& s) {
  LineNo n = 1;
  // The last record is left out, as a text may end without a line end.
  for (const LineRec* r = s.first; r && r->next; r = r->next, ++n) {
    bool cr = r->length > 0 && r->text[r->length - 1] == '\r' && !sjis_second_at(r->text, r->length - 1);
    if (!r->continued && !cr) return "record " + std::to_string(n) + " runs on into the next";
  }
  return "";
}

long longest_line(const Chars& text) {
  long best = 0, run = 0;
  for (const Ch& ch : text) {
    if (ch == "\n") run = 0;
    else run += ch.v > 0xFF ? 2 : 1;
    if (run > best) best = run;
  }
  return best;
}


// Loads `start` with tab width `width`, types the keys `next` gives (until
// it gives false) and compares the editor with the model after every key
// (only at the end for a text of more than `check_limit` characters) and
// the saved file at the end. Empty string when they agreed throughout.
template <class NextKey>
std::string run_text(const TempDir& files, Chars text, int width, ModelMode mode, NextKey next, long* keys,
                     size_t check_limit = 200000) {
  const std::string start = file_bytes(text);
  files.write("start.txt", start);
  if (!load_slot(files.dos("start.txt"), width)) return "the starting file did not load";
  TextSlot& s = slots[0];
  s.insert_mode = mode == MODEL_OVERWRITE ? 0 : 1;
  s.indent_mode = mode == MODEL_INDENT ? 1 : 0;
  // Fixed by the starting size and not looked at again. For a larger text the records are still
  // checked after each key, but its characters are compared only through the saved file.
  const bool each_key = text.size() <= check_limit;
  long cur = 0;
  std::string trail;
  Key key;
  for (long k = 0; next(key); ++k) {
    trail += key_name(key);
    if (keys) ++*keys;
    long before_cursor;
    Chars before;
    if (each_key) before = decode_slot(s, &before_cursor);
    // The model has to go first, because the indentation is read from the slot as it stands before
    // the key.
    apply(key, mode, s, text, cur);
    press(key);
    std::string problem = slot_problem(s);
    if (problem.empty()) problem = open_record(s);
    // Without a decoded text the report shows the model's own cursor on both sides.
    long ed_cursor = cur;
    Chars ed;
    if (problem.empty() && each_key) {
      ed = decode_slot(s, &ed_cursor);
      if (ed != text) problem = "the text differs from the model";
      else if (ed_cursor != cur) problem = "the cursor differs from the model";
    }
    if (!problem.empty()) {
      // Finds the first character where the two texts part. If the records were already found
      // wrong, ed is empty and this stays 0.
      long at = 0;
      while (at < static_cast<long>(ed.size()) && at < static_cast<long>(text.size()) && ed[at] == text[at]) ++at;
      std::string out = "key " + std::to_string(k) + ": " + problem + " (tab width " + std::to_string(width) +
                        ", cursor " + std::to_string(ed_cursor) + " vs " + std::to_string(cur) +
                        ", first difference at character " + std::to_string(at) + ")\n  start: " +
                        show_bytes(start).substr(0, 2000) + "\n  keys:  " + trail.substr(0, 4000);
      if (each_key)
        out += "\n  before: " + show(before, at - 40, at + 40) + "\n  model:  " + show(text, at - 40, at + 40) +
               "\n  editor: " + show(ed, at - 40, at + 40) + "\n  records after: " + render_text(s) + " cursor " + std::to_string(s.cursor_line) + ":" +
               std::to_string(s.cursor_column);
      free_text(0);
      return out + "\n";
    }
  }
  if (save_text_file(s.first, s.line_count, s.path, s.tab_width, SHIFT_JIS_FORM) != 0) {
    free_text(0);
    return "the save failed";
  }
  free_text(0);
  ::unlink(files.host("start.BAK").c_str());
  // The only comparison of characters for a text over the limit, and for the others a check that
  // saving turns the records back into the right bytes.
  if (files.read("start.txt") != file_bytes(text))
    return "the saved file differs from the model\n  keys: " + trail.substr(0, 4000) + "\n";
  return "";
}

// Splits a file's bytes into characters as the loader reads them.
Chars file_chars(const std::string& bytes) {
  Chars out;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A CR is dropped and the LF alone makes the line break, so "a\r\nb" gives three characters.
    // file_bytes puts the CR back.
    if (c == '\r') {
      ++i;
    } else if (c == '\n') {
      out.push_back("\n");
      ++i;
    } else if (is_lead_byte(c) && i + 1 < bytes.size()) {
      out.push_back(bytes.substr(i, 2));
      i += 2;
    } else {
      out.push_back(bytes.substr(i, 1));
      ++i;
    }
  }
  return out;
}

bool setup(std::string* failure) {
  // The screen is set up once and kept for later calls; the program state is reset on each call.
  if (!popup_stack.base_view && screen_setup() != 0) {
    *failure = "no screen";
    return false;
  }
  reset_program_state();
  return true;
}

}  // namespace

ModelReport run_model_keys(uint64_t seed, long texts, long keys_per_text, ModelMode mode, long huge) {
  ModelReport report;
  Rng g(seed);
  if (!setup(&report.failure)) return report;
  WorkingTempDir files;
  for (long t = 0; t < texts; ++t) {
    Chars text = random_file(g, huge);
    const int width = g.between(1, 9);
    // A text over 100000 characters gets about a twentieth of the keys, but at least one: 2000
    // keys become 101.
    long n = text.size() > 100000 ? keys_per_text / 20 + 1 : keys_per_text;
    long len = longest_line(text);
    if (len > report.longest) report.longest = len;
    report.texts++;
    // n is shared by reference and counts down, so the run ends after exactly n keys.
    auto next = [&](Key& k) {
      if (n-- <= 0) return false;
      k = random_key(g, mode);
      return true;
    };
    std::string problem = run_text(files, text, width, mode, next, &report.keys);
    if (!problem.empty()) {
      report.failure = "seed " + std::to_string(seed) + ", text " + std::to_string(t) + ", " + problem;
      return report;
    }
  }
  return report;
}

std::string check_keys_against_model(const std::string& file, int tab_width, const std::string& keys,
                                     ModelMode mode) {
  std::string failure;
  if (!setup(&failure)) return failure;
  WorkingTempDir files;
  size_t i = 0;
  std::string bad;
  auto next = [&](Key& k) {
    if (i >= keys.size()) return false;
    static const struct {
      const char* name;
      KeyKind kind;
    } names[] = {{"<TAB>", K_TAB}, {"<CR>", K_CR},     {"<BS>", K_BS},
                 {"<DEL>", K_DEL}, {"<LEFT>", K_LEFT}, {"<RIGHT>", K_RIGHT}};
    for (const auto& n : names) {
      // A name in angle brackets gives the special key; a "<" that starts none of the six names is
      // typed as itself.
      if (keys.compare(i, std::strlen(n.name), n.name) == 0) {
        i += std::strlen(n.name);
        k = {n.kind, ""};
        return true;
      }
    }
    unsigned char c = static_cast<unsigned char>(keys[i]);
    size_t len = is_lead_byte(c) && i + 1 < keys.size() ? 2 : 1;
    k = {K_CHAR, keys.substr(i, len)};
    i += len;
    return true;
  };
  // The largest size_t as limit means the text is compared after every key, however long the file
  // is.
  return run_text(files, file_chars(file), tab_width, mode, next, nullptr, static_cast<size_t>(-1));
}
