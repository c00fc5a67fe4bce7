// The fixture of the command tests: texts built in memory in the two slots
// with their files in a temporary directory, keys in the headless notation
// that must all be read, and the windows open as each queued key was read.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/loaded_text.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/screen_snapshot.h"
#include "support/slot_check.h"
#include "support/temp_dir.h"
#include "system/console.h"
#include "system/dos_path.h"
#include "system/frontend.h"
#include "system/headless.h"
#include "system/host_options.h"
#include "system/keys.h"
#include "system/std_output.h"
#include "system/video.h"
#include "text/text_store.h"

// Builds a text of `lines` in slot `slot`: every line but the last ends
// with a CR, as the loader leaves a file without a final line break.
inline void make_text(int slot, const std::vector<std::string>& lines, const std::string& dos_path) {
  TextSlot& s = slots[slot];
  std::memset(&s, 0, sizeof s);
  LineRec* prev = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineRec* r = new_line_rec();
    ASSERT_NE(r, nullptr);
    std::string bytes = lines[i];
    if (i + 1 < lines.size()) bytes += '\r';
    ASSERT_LE(bytes.size(), 80u);
    std::memcpy(r->text, bytes.data(), bytes.size());
    r->length = static_cast<int16_t>(bytes.size());
    r->prev = prev;
    if (prev) prev->next = r;
    else s.first = r;
    prev = r;
  }
  s.last = prev;
  s.line_count = static_cast<LineNo>(lines.size());
  set_text_path(&s, dos_path.c_str());
  s.cursor_column = 1;
  s.cursor_line = 1;
  s.left_column = 1;
  s.top_line = 1;
  s.top_record = s.first;
  s.current = s.first;
  s.insert_mode = 1;
  s.indent_mode = 1;
  s.tab_width = 8;
}

inline std::vector<std::string> numbered_lines(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
  return v;
}

// Puts the cursor on record `line` without touching the window.
inline void put_cursor(TextSlot& s, LineNo line, int column) {
  LineRec* r = s.first;
  for (LineNo k = 1; k < line; ++k) r = r->next;
  s.current = r;
  s.cursor_line = line;
  s.cursor_column = static_cast<int16_t>(column);
}

inline LineRec* record_at(const TextSlot& s, LineNo line) {
  LineRec* r = s.first;
  for (LineNo k = 1; k < line; ++k) r = r->next;
  return r;
}

// The single-byte characters of a screen row from `column` on.
inline std::string screen_text(int row, int column, int count) {
  std::string out;
  for (int c = column; c < column + count; ++c) out += static_cast<char>(vram_char(row * ROW_BYTES + c * 2) & 0xFF);
  return out;
}

inline void set_env(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys for the dialogs, in the headless notation. Every key given must be
// read: expect_keys_used() checks that none is left over.
inline void feed_keys(const std::string& dir, const std::string& notation) {
  std::string file = dir + "/keys";
  {
    std::ofstream out(file);
    out << notation;
  }
  if (!frontend_headless()) {
    host_options.keys_file = file;
    ASSERT_EQ(frontend_start(), 0);
  } else {
    ASSERT_EQ(headless_start(file, "", ""), 0);
  }
}

inline void expect_keys_used() {
  KeyEvent ev;
  EXPECT_FALSE(headless_next_key(&ev)) << "a key was left unread";
}

class CommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    set_stdout_sink(console_write);
    console_reset();
    ASSERT_EQ(screen_setup(), 0);
    split_display = 1;
    ASSERT_EQ(host_to_dos_path(dir_.path.c_str(), dos_dir_), 0);
    console_take_bells();
    // No test may start the user's own interpreter.
    const char* old = std::getenv("COMSPEC");
    had_comspec_ = old != nullptr;
    if (old) old_comspec_ = old;
    set_env("COMSPEC", "");
  }

  void TearDown() override {
    set_env("COMSPEC", had_comspec_ ? old_comspec_.c_str() : nullptr);
    reset_program_state();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  void keys(const std::string& notation) { feed_keys(dir_.path, notation); }

  std::string dos_file(const std::string& name) const { return dos_dir_ + "\\" + name; }
  std::string host_file(const std::string& name) const { return dir_.host(name); }

  // Two texts as the command loop leaves them on entry.
  void open_two(int lines0 = 3, int lines1 = 3) {
    make_text(0, numbered_lines(lines0), dos_file("FIRST.TXT"));
    make_text(1, numbered_lines(lines1), dos_file("SECOND.TXT"));
    text_count = 2;
    current_text = 0;
    current_slot = &slots[0];
    window_height = split_display ? 12 : 24;
  }

  void open_one(const std::vector<std::string>& lines) {
    make_text(0, lines, dos_file("ONLY.TXT"));
    text_count = 1;
    current_text = 0;
    current_slot = &slots[0];
    window_height = 24;
  }

  TempDir dir_{"commands"};
  std::string dos_dir_;
  bool had_comspec_ = false;
  std::string old_comspec_;
};

// The windows above the main window, as each queued key was read.
struct WindowSeen {
  int x, y, width, height, attr;
  bool operator==(const WindowSeen&) const = default;
};

inline std::vector<std::vector<WindowSeen>>& windows_seen() {
  static std::vector<std::vector<WindowSeen>> seen;
  return seen;
}

inline void record_windows(int byte) {
  snapshot_observer(byte);
  std::vector<WindowSeen> open;
  for (int i = 1; i < popup_stack.count; ++i) {
    const ScreenView* v = popup_stack.entries[i].view;
    open.push_back(WindowSeen{v->left, v->top, v->width, v->height, v->attr & 0xFF});
  }
  windows_seen().push_back(open);
}

// Keys read ahead of the headless input, each one recording the screen.
inline void queue_keys(const std::string& bytes) {
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
  snapshots().clear();
  windows_seen().clear();
  sys_set_key_queue_observer(record_windows);
}

inline void stop_recording() {
  sys_set_key_queue_observer(nullptr);
  sys_clear_key_queue();
}

inline std::string padded(const char* utf8, int width) {
  std::string text = sj(utf8);
  text.resize(width, ' ');
  return text;
}
