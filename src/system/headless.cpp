/*
 * Runs the program from a key script and writes the screen out as frames. headless_start reads the
 * whole key file, has parse_key_notation turn it into a list of events and opens the dump files.
 * headless_next_key then walks that list, and a dump event met on the way writes a frame instead
 * of being returned. Frames are built afresh from the video planes, so they show the screen as it
 * stands when the next key is asked for. The script, the position in it and the two descriptors
 * are shared state that headless_start sets up and headless_stop partly clears.
 */
#include "system/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/glyphs.h"
#include "system/jis_unicode.h"
#include "system/keys.h"
#include "system/video.h"

namespace {

struct NamedKey {
  const char* name;
  KeyEvent event;
};

// Names stand here in capitals, because name_event raises its input to capitals before it
// compares. LT is needed since a bare `<` opens a key name.
const NamedKey named_keys[] = {
    {"CR", {KEY_BYTE, 0x0D, false}},        {"TAB", {KEY_BYTE, 0x09, false}},
    {"BS", {KEY_BYTE, 0x08, false}},        {"ESC", {KEY_BYTE, 0x1B, false}},
    {"LT", {KEY_BYTE, '<', false}},         {"DUMP", {KEY_DUMP, 0, false}},
    {"UP", {KEY_HOST, HK_UP, false}},       {"DOWN", {KEY_HOST, HK_DOWN, false}},
    {"LEFT", {KEY_HOST, HK_LEFT, false}},   {"RIGHT", {KEY_HOST, HK_RIGHT, false}},
    {"INS", {KEY_HOST, HK_INS, false}},     {"DEL", {KEY_HOST, HK_DEL, false}},
    {"ROLLUP", {KEY_HOST, HK_ROLL_UP, false}}, {"ROLLDOWN", {KEY_HOST, HK_ROLL_DOWN, false}},
    {"HOME", {KEY_HOST, HK_HOME, false}},   {"S-HOME", {KEY_HOST, HK_SHIFT_HOME, false}},
    {"HELP", {KEY_HOST, HK_HELP, false}},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0xHH" -> HH, or -1.
int hex_byte(const std::string& s) {
  // Only a capital X is tested, as name_event has already raised the text: `0x1b` arrives as
  // `0X1B` and gives 1 * 16 + 11 = 27.
  if (s.size() != 4 || s[0] != '0' || (s[1] != 'X')) return -1;
  int hi = hex_digit(s[2]), lo = hex_digit(s[3]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The name in brackets, upper-cased, to one event.
bool name_event(std::string name, KeyEvent* ev) {
  // The cast to unsigned char matters: toupper is undefined for a negative char, which a UTF-8
  // byte in the name can be.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const NamedKey& k : named_keys) {
    if (name == k.name) {
      *ev = k.event;
      return true;
    }
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = std::atoi(name.c_str() + 1);
    // Spelling the number out again refuses what atoi lets pass, such as `F05` or `F1X`.
    if (n >= 1 && n <= 10 && name == "F" + std::to_string(n)) {
      *ev = {KEY_HOST, HK_F1 + n - 1, false};
      return true;
    }
  }
  if (name.size() >= 4 && name.compare(0, 3, "S-F") == 0) {
    int n = std::atoi(name.c_str() + 3);
    if (n >= 1 && n <= 10 && name == "S-F" + std::to_string(n)) {
      *ev = {KEY_HOST, HK_SHIFT_F1 + n - 1, false};
      return true;
    }
  }
  int b = hex_byte(name);
  if (b >= 0) {
    *ev = {KEY_BYTE, b, false};
    return true;
  }
  if (name.size() > 2 && name.compare(0, 2, "C-") == 0) {
    std::string rest = name.substr(2);
    b = hex_byte(rest);
    if (b >= 0) {
      *ev = {KEY_BYTE, b, true};
      return true;
    }
    // `@`, the letters and `[` to `_` fall onto 0x00 to 0x1F by their low five bits: `C-A` gives
    // 0x41 & 0x1F = 1 and `C-[` gives 0x1B.
    if (rest.size() == 1 && (std::strchr("@[\\]^_", rest[0]) || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
      *ev = {KEY_BYTE, rest[0] & 0x1F, true};
      return true;
    }
  }
  return false;
}

// Both descriptors are -1 while no such file is open, and headless_dump passes over them then.
int screen_fd = -1;
int vram_fd = -1;
std::vector<KeyEvent> script;
std::size_t next_event = 0;

// A short write goes on from where it stopped and an interrupted one is repeated. A result of 0
// counts as failure, or the loop might never end.
bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reports its own failure, so that the caller only has to give up.
int open_dump(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) std::fprintf(stderr, "sekira: %s: %s\n", path.c_str(), std::strerror(errno));
  return fd;
}

}  // namespace

// Events are appended as they are read, so after an error `events` still holds those parsed before
// it.
int parse_key_notation(const std::string& text, std::vector<KeyEvent>& events, std::string& error) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  int line = 1;
  for (std::size_t i = 0; i < n;) {
    if (s[i] == '\n' || s[i] == '\r') {
      // Only LF raises the count, so a CR LF pair is one line.
      line += s[i] == '\n';
      ++i;
      continue;
    }
    if (s[i] == '<') {
      std::size_t close = text.find('>', i + 1);
      std::size_t eol = text.find('\n', i + 1);
      // The `>` must come on the same line and within 16 bytes of the `<`, which limits a name to
      // 15 bytes. A forgotten `>` is thus reported where it happened instead of swallowing later
      // text.
      if (close == std::string::npos || (eol != std::string::npos && eol < close) || close - i > 16) {
        error = "line " + std::to_string(line) + ": '<' without a key name (write <LT> for the character)";
        return -1;
      }
      std::string name = text.substr(i + 1, close - i - 1);
      KeyEvent ev;
      if (!name_event(name, &ev)) {
        error = "line " + std::to_string(line) + ": unknown key <" + name + ">";
        return -1;
      }
      events.push_back(ev);
      i = close + 1;
      continue;
    }
    char32_t c;
    int len = decode_utf8(s + i, n - i, &c);
    if (len <= 0) {
      error = "line " + std::to_string(line) + ": not UTF-8";
      return -1;
    }
    unsigned char bytes[2];
    int count = unicode_to_cp932(c, bytes);
    if (count == 0) {
      error = "line " + std::to_string(line) + ": '" + text.substr(i, static_cast<std::size_t>(len)) +
              "' has no Shift-JIS form";
      return -1;
    }
    // A character of two bytes becomes two key events, one for each byte.
    for (int k = 0; k < count; ++k) events.push_back({KEY_BYTE, bytes[k], false});
    i += static_cast<std::size_t>(len);
  }
  return 0;
}

std::string text_frame() {
  std::string out;
  const int rows = screen_rows();
  // Three bytes a cell is room for any glyph up to U+FFFF in UTF-8, plus one for the LF: 80 * 3 +
  // 1 = 241 a row.
  out.reserve(static_cast<std::size_t>(rows) * (SCREEN_COLUMNS * 3 + 1));
  ShownCell cells[SCREEN_COLUMNS];
  for (int row = 0; row < rows; ++row) {
    layout_row(row, cells, true);
    // Width 0 marks the right part of a glyph already written, so a row with double-byte
    // characters has fewer than 80 characters.
    for (const ShownCell& c : cells)
      if (c.width) append_utf8(out, c.glyph);
    out += '\n';
  }
  return out;
}

std::size_t vram_frame_bytes() { return static_cast<std::size_t>(screen_rows()) * SCREEN_COLUMNS * 3; }

std::string vram_frame() {
  const int cells = screen_rows() * SCREEN_COLUMNS;
  std::string out(vram_frame_bytes(), '\0');
  // Attributes follow all the characters: with 25 rows there are 2000 cells, so cell 81 has its
  // character at bytes 162 and 163 and its attribute at 4000 + 81.
  for (int i = 0; i < cells; ++i) {
    uint16_t ch = vram_char(i * 2);
    out[static_cast<std::size_t>(i) * 2] = static_cast<char>(ch & 0xFF);
    out[static_cast<std::size_t>(i) * 2 + 1] = static_cast<char>(ch >> 8);
    out[static_cast<std::size_t>(cells) * 2 + static_cast<std::size_t>(i)] =
        static_cast<char>(vram_attr(i * 2) & 0xFF);
  }
  return out;
}

int headless_start(const std::string& keys_file, const std::string& screen_file, const std::string& vram_file) {
  std::FILE* f = std::fopen(keys_file.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "sekira: %s: %s\n", keys_file.c_str(), std::strerror(errno));
    return 1;
  }
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  // The error flag has to be read before fclose, which ends the life of `f`.
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "sekira: %s: read error\n", keys_file.c_str());
    return 1;
  }
  std::string error;
  script.clear();
  next_event = 0;
  if (parse_key_notation(text, script, error) != 0) {
    std::fprintf(stderr, "sekira: %s: %s\n", keys_file.c_str(), error.c_str());
    return 1;
  }
  // Opening empties the files, so it waits until the script has parsed: a mistake in the keys
  // leaves earlier dumps as they were.
  if (!screen_file.empty() && (screen_fd = open_dump(screen_file)) < 0) return 1;
  if (!vram_file.empty() && (vram_fd = open_dump(vram_file)) < 0) return 1;
  return 0;
}

bool headless_next_key(KeyEvent* event) {
  while (next_event < script.size()) {
    KeyEvent ev = script[next_event++];
    if (ev.kind == KEY_DUMP) {
      headless_dump();
      continue;
    }
    *event = ev;
    return true;
  }
  return false;
}

// A failed write is only reported; the run goes on, and the other file still gets its frame.
void headless_dump() {
  if (screen_fd >= 0 && !write_all(screen_fd, text_frame()))
    std::fprintf(stderr, "sekira: cannot write the screen dump: %s\n", std::strerror(errno));
  if (vram_fd >= 0 && !write_all(vram_fd, vram_frame()))
    std::fprintf(stderr, "sekira: cannot write the video dump: %s\n", std::strerror(errno));
}

void headless_stop() {
  if (screen_fd >= 0) close(screen_fd);
  if (vram_fd >= 0) close(vram_fd);
  // Back to -1, so that a later dump or a second stop does not touch a closed descriptor.
  screen_fd = vram_fd = -1;
}
