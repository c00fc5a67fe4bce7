// The editor in a real terminal: tmux at 80 x 25 in UTF-8, its screen read
// back with capture-pane. Every test has a directory and a tmux server of
// its own; a test is skipped where tmux or the built program is missing.
#pragma once
#include <gtest/gtest.h>
#include <wchar.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

inline std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The standard output of a shell command.
inline std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A UTF-8 text cut into cells as a terminal in a UTF-8 locale draws it.
inline std::vector<std::string> text_cells(const std::string& utf8) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::vector<std::string> cells;
  std::mbstate_t state{};
  for (std::size_t i = 0; i < utf8.size();) {
    wchar_t wc;
    std::size_t n = std::mbrtowc(&wc, utf8.data() + i, utf8.size() - i, &state);
    if (n == 0 || n > utf8.size() - i) {
      n = 1;
      state = std::mbstate_t{};
      wc = L'?';
    }
    cells.push_back(utf8.substr(i, n));
    if (wcwidth(wc) == 2) cells.push_back("");
    i += n;
  }
  return cells;
}

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const char* bin = std::getenv("SEKIRA_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "SEKIRA_BIN is not set";
    binary = bin;
    // A server told to end by the test before may still hold a shared
    // socket: each test has its own.
    temp = std::make_unique<TempDir>("tmux");
    dir = temp->path;
    tmux = "LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -S " + shell_quoted((dir / "tmux.sock").string()) + " ";
  }
  void TearDown() override {
    if (!tmux.empty()) run(tmux + "kill-server 2>/dev/null");
  }

  // Runs the editor with `args` (shell words) in the test's directory, in
  // session `target` of 80 x 25; "END-RC=" and its exit code follow it.
  void start_editor(const std::string& args) {
    std::string script = "cd " + shell_quoted(dir.string()) + " && HOME=" + shell_quoted(dir.string()) +
                         " SEKIRA=" + shell_quoted(dir.string()) + " " + shell_quoted(binary) + " " + args +
                         "; echo END-RC=$?; sleep 60";
    run(tmux + "new-session -d -s " + target + " -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  }

  std::string screen() { return run(tmux + "capture-pane -p -t " + target); }
  // The screen with wrapped lines joined.
  std::string joined_screen() { return run(tmux + "capture-pane -p -J -t " + target); }
  // The rows of the screen, without their line ends.
  std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    std::string s = screen();
    for (std::size_t start = 0; start < s.size();) {
      std::size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      rows.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    return rows;
  }
  // A row of the screen as its cells: each character in the cells it
  // takes (a wide one's second cell is ""), and blanks to the 80th.
  std::vector<std::string> screen_cells(int row) {
    std::vector<std::string> rows = screen_rows();
    std::vector<std::string> cells = text_cells(row < static_cast<int>(rows.size()) ? rows[row] : "");
    cells.resize(80, " ");
    return cells;
  }
  void keys(const std::string& k) { run(tmux + "send-keys -t " + target + " " + k); }
  // Bytes as they are, in hexadecimal ("81 0a"), past the key names.
  void raw_bytes(const std::string& hex) { run(tmux + "send-keys -t " + target + " -H " + hex); }

  // Waits up to 30 seconds (a loaded machine) for text to appear on the
  // screen. A frame may be read half drawn: wait for the last text a step
  // draws, or for every text that is checked afterwards (wait_for_all).
  bool wait_for(const std::string& text) { return wait_for_all({text}); }
  bool wait_for_all(const std::vector<std::string>& texts) {
    for (int i = 0; i < 300; ++i) {
      std::string s = screen();
      bool all = true;
      for (const std::string& t : texts) all = all && s.find(t) != std::string::npos;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Waits up to 30 seconds for `file` to hold `bytes`; its bytes then.
  std::string wait_for_file(const std::filesystem::path& file, const std::string& bytes) {
    std::string got;
    for (int i = 0; i < 300 && (got = slurp(file)) != bytes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return got;
  }

  std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string binary, tmux;
  std::string target = "t";  // the session the helpers act on
  std::unique_ptr<TempDir> temp;
  std::filesystem::path dir;
};
