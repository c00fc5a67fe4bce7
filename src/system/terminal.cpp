#include "system/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>

#include "system/console.h"
#include "system/glyphs.h"
#include "system/hangup.h"
#include "system/hold_file.h"
#include "system/jis_unicode.h"
#include "system/locale_text.h"
#include "system/terminal_keys.h"
#include "system/video.h"

namespace {

// ---- The renderer: the planes against what the terminal last showed ----

ShownCell shown[SCREEN_ROWS_MAX][SCREEN_COLUMNS];
uint16_t shown_chars[SCREEN_ROWS_MAX][SCREEN_COLUMNS];  // the planes as last laid out
uint8_t shown_attrs[SCREEN_ROWS_MAX][SCREEN_COLUMNS];
uint64_t shown_stamps[SCREEN_ROWS_MAX];  // each row's video stamp when last read
int shown_rows = 0;  // the screen's rows in the last frame
int shown_first = 0;  // the screen row on the terminal's top row
int visible_rows = 0;  // rows the terminal shows; 0: all
bool shown_valid = false;
RendererCursor shown_cursor{false, -1, -1};
int sent_attr = -1;         // SGR state of the terminal, -1 unknown
int term_row = -1, term_col = -1;  // the terminal's cursor, -1 unknown

void append_number(std::string& out, int v) {
  char buf[12];
  int n = std::snprintf(buf, sizeof buf, "%d", v);
  out.append(buf, static_cast<std::size_t>(n));
}

void move_to(std::string& out, int row, int col) {
  if (row == term_row && col == term_col) return;
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
  term_row = row;
  term_col = col;
}

// The attribute byte as SGR: colours are bit 5 blue, 6 red, 7 green, on the
// black background of the PC-98 screen; bit 4 (vertical line) has no
// terminal form.
void set_attr(std::string& out, int attr) {
  if (attr == sent_attr) return;
  sent_attr = attr;
  out += "\x1b[0";
  if (attr & 1) {
    if (attr & 2) out += ";5";
    if (attr & 4) out += ";7";
    if (attr & 8) out += ";4";
    int colour = ((attr >> 6) & 1) | (((attr >> 7) & 1) << 1) | (((attr >> 5) & 1) << 2);
    out += colour ? ";9" : ";3";
    append_number(out, colour);
  } else {
    out += ";30";
  }
  out += ";40m";
}

int term_encoding = LOCALE_UTF8;

// A one-cell graphic character in a Shift-JIS or EUC-JP terminal, where
// only ASCII and half-width katakana are one column wide.
char ascii_stand_in(char32_t c) {
  switch (c) {
    case 0x2500: case 0x2550: case 0x2594: case 0x2581: return '-';
    case 0x2502: case 0x2595: case 0x258F: case 0x258E: case 0x258D: return '|';
    case 0x2192: return '>';
    case 0x2190: return '<';
    case 0x2191: return '^';
    case 0x2193: return 'v';
    case 0x2571: return '/';
    case 0x2572: return '\\';
    case 0x2573: return 'X';
    default: break;
  }
  if (c >= 0x2500 && c <= 0x257F) return '+';
  if (c >= 0x2580 && c <= 0x259F) return '#';
  return '*';
}

// The glyph in the terminal's encoding.
void append_glyph(std::string& out, const ShownCell& cell) {
  if (term_encoding == LOCALE_UTF8 || cell.glyph < 0x80) {
    append_utf8(out, cell.glyph);
    return;
  }
  if (cell.glyph >= 0xFF61 && cell.glyph <= 0xFF9F) {
    if (term_encoding == LOCALE_EUCJP) out += '\x8E';
    out += static_cast<char>(cell.glyph - 0xFF61 + 0xA1);
    return;
  }
  if (cell.width != 2) {
    out += ascii_stand_in(cell.glyph);
    return;
  }
  unsigned char b[2];
  if (unicode_to_cp932(cell.glyph, b) != 2) {
    b[0] = 0x81;  // geta mark
    b[1] = 0xAC;
  }
  if (term_encoding == LOCALE_SJIS) {
    out += static_cast<char>(b[0]);
    out += static_cast<char>(b[1]);
    return;
  }
  uint16_t jis = sjis_to_cell(b[0], b[1]);
  int j1 = (jis & 0x7F) + 0x20, j2 = jis >> 8;
  if (j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) {  // the extension rows have no EUC-JP form
    j1 = 0x22;
    j2 = 0x2E;
  }
  out += static_cast<char>(j1 | 0x80);
  out += static_cast<char>(j2 | 0x80);
}

// The terminal draws East Asian ambiguous characters two columns wide
// (found out when the screen is taken): one-cell graphic characters then
// have to be ASCII stand-ins as well.
bool ambiguous_wide = false;

void put_glyph(std::string& out, int row, int col, const ShownCell& cell) {
  bool ambiguous = term_encoding == LOCALE_UTF8 && glyph_width_ambiguous(cell.glyph);
  if (ambiguous && ambiguous_wide && cell.width == 1) {
    move_to(out, row, col);
    set_attr(out, cell.attr);
    out += ascii_stand_in(cell.glyph);
    ++term_col;
    return;
  }
  if (cell.width == 2 && ambiguous && col + 1 < SCREEN_COLUMNS) {
    // Where the terminal draws it one column wide, the second cell must
    // not keep what it showed before.
    move_to(out, row, col + 1);
    set_attr(out, cell.attr);
    out += ' ';
    term_col = -1;
  }
  move_to(out, row, col);
  set_attr(out, cell.attr);
  append_glyph(out, cell);
  if (ambiguous) {
    term_col = -1;  // place the cursor explicitly after it
  } else {
    term_col += cell.width;
  }
}

// ---- The terminal ----


int in_fd = 0, out_fd = 1;
struct termios saved_termios;
bool started = false;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
bool too_small = false;
bool input_ended = false;   // read gave the end of the input or an error
int term_columns = 0, term_rows = 0;
void (*rows_handler)() = nullptr;
std::string input;          // bytes read but not yet parsed
std::deque<KeyEvent> parsed;

// Bracketed paste (2004) is asked for with the alternate screen and given
// up with it: a terminal without it ignores the request, and the shell gets
// its pastes as before.
const char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?2004h";
const char LEAVE_SEQUENCE[] = "\x1b[0m\x1b[?2004l\x1b[?7h\x1b[?25h\x1b[?1049l";

void write_all(const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(out_fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // the terminal is gone; nothing more to do
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}
void write_all(const std::string& s) { write_all(s.data(), s.size()); }

void set_raw() {
  struct termios raw = saved_termios;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd, TCSADRAIN, &raw);
}

// Async-signal-safe: only write and tcsetattr.
void restore_from_signal() {
  if (!raw_active) return;
  raw_active = 0;
  ssize_t ignored = write(out_fd, LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
  (void)ignored;
  tcsetattr(in_fd, TCSADRAIN, &saved_termios);
}

void on_fatal_signal(int sig) {
  restore_from_signal();
  hold_file_remove_at_signal();
  // The handler was installed with SA_RESETHAND: the default action follows.
  raise(sig);
}

void on_winch(int) { resized = 1; }

void on_stop(int) {
  int was_raw = raw_active;
  restore_from_signal();
  // Stop for real: the default action, with the signal let through now
  // rather than after this handler (which would only come back here).
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Running again.
  struct sigaction sa{};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  if (was_raw) continued = 1;
}

void install_handlers() {
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU}) sigaction(sig, &sa, nullptr);
  // The modified texts are kept at the next key wait; whatever the program
  // is doing meanwhile goes on undisturbed. Each of them is blocked while
  // another one's handler runs, so the first to come is the one noted.
  sa.sa_handler = hangup_signal_handler;
  sa.sa_flags = SA_RESTART;
  hangup_add_signals(&sa.sa_mask);
  hangup_install(sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sa.sa_handler = on_winch;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = on_stop;
  sigaction(SIGTSTP, &sa, nullptr);
}

void query_size() {
  struct winsize ws{};
  if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    term_columns = ws.ws_col;
    term_rows = ws.ws_row;
  } else {
    term_columns = SCREEN_COLUMNS;
    term_rows = SCREEN_ROWS;
  }
}

// Keys are not for an editor the user cannot see.
bool too_small_now() { return term_columns < SCREEN_COLUMNS || term_rows < SCREEN_ROWS; }
bool notice_up() { return raw_active && too_small_now(); }

// poll for the terminal's input, with the hangup signals and SIGWINCH let
// through only while it waits: one that came just before cannot leave it
// waiting (it gives -1 with EINTR instead; a resize only when the frame is
// drawn before each wait, else it would come back at once).
int wait_for_input(struct pollfd* pfd, int timeout_ms, bool redraws) {
  sigset_t block, old;
  sigemptyset(&block);
  hangup_add_signals(&block);
  sigaddset(&block, SIGWINCH);
  sigprocmask(SIG_BLOCK, &block, &old);
  int ready = -1;
  if (hangup_signal() || (redraws && resized)) {
    errno = EINTR;
  } else {
    sigset_t during = old;
    hangup_remove_signals(&during);
    sigdelset(&during, SIGWINCH);
    struct timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    ready = ppoll(pfd, 1, timeout_ms < 0 ? nullptr : &ts, &during);
  }
  int err = errno;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return ready;
}

// A resize or a return from a stop, taken at the point where the editor
// waits for a key.
void handle_signals() {
  if (continued) {
    continued = 0;
    set_raw();
    raw_active = 1;
    write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
    resized = 1;
  }
  if (resized) {
    resized = 0;
    query_size();
    too_small = false;  // a notice of the new size, or the screen in full
    renderer_invalidate();
  }
}

}  // namespace

std::string render_frame(const RendererCursor& wanted) {
  // Another height: drawn anew, from a cleared terminal.
  // A terminal lower than the screen (shrunk while a dialog was open)
  // shows its bottom rows, where the dialogs and the key labels are.
  const int rows = screen_rows();
  const int first = visible_rows > 0 && visible_rows < rows ? rows - visible_rows : 0;
  if (rows != shown_rows || first != shown_first) renderer_invalidate();
  shown_rows = rows;
  shown_first = first;
  RendererCursor cursor = wanted;
  if (cursor.row < first) cursor.visible = false;
  static ShownCell now[SCREEN_ROWS_MAX][SCREEN_COLUMNS];
  static bool dirty[SCREEN_ROWS_MAX][SCREEN_COLUMNS];
  bool row_dirty[SCREEN_ROWS_MAX] = {};  // now[r] holds the row's new layout, not all as shown
  bool any = false;
  for (int r = first; r < rows; ++r) {
    // A row nobody wrote to since the last frame is as it was; one whose
    // cells are as they were needs no laying out.
    uint64_t stamp = vram_row_stamp(r);
    if (shown_valid && stamp == shown_stamps[r]) continue;
    shown_stamps[r] = stamp;
    bool same_cells = shown_valid;
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      int off = r * ROW_BYTES + c * 2;
      uint16_t ch = vram_char(off), attr = static_cast<uint8_t>(vram_attr(off));
      if (ch != shown_chars[r][c] || attr != shown_attrs[r][c]) same_cells = false;
      shown_chars[r][c] = ch;
      shown_attrs[r][c] = static_cast<uint8_t>(attr);
    }
    if (same_cells) continue;
    layout_row(r, now[r], true);
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      dirty[r][c] = !shown_valid || !(now[r][c] == shown[r][c]);
      row_dirty[r] = row_dirty[r] || dirty[r][c];
    }
    any = any || row_dirty[r];
  }
  // A changed cell of a two-cell glyph, old or new, takes its partner along.
  for (int r = first; any && r < rows; ++r) {
    if (!row_dirty[r]) continue;
    for (bool changed = true; changed;) {
      changed = false;
      for (int c = 0; c < SCREEN_COLUMNS; ++c) {
        if (!dirty[r][c]) continue;
        auto mark = [&](int col) {
          if (col >= 0 && col < SCREEN_COLUMNS && !dirty[r][col]) dirty[r][col] = changed = true;
        };
        if (now[r][c].width == 0) mark(c - 1);
        if (now[r][c].width == 2) mark(c + 1);
        if (shown_valid && shown[r][c].width == 0) mark(c - 1);
        if (shown_valid && shown[r][c].width == 2) mark(c + 1);
      }
    }
  }
  bool cursor_moved = cursor.visible != shown_cursor.visible ||
                      (cursor.visible && (cursor.row != shown_cursor.row || cursor.column != shown_cursor.column));
  if (!any && !cursor_moved) return {};

  std::string out;
  out.reserve(any ? 256 : 32);
  out += "\x1b[?2026h";
  if (!shown_valid) {
    out += "\x1b[0m\x1b[2J";
    sent_attr = term_row = term_col = -1;
  }
  if (any) {
    if (shown_cursor.visible) out += "\x1b[?25l";
    for (int r = first; r < rows; ++r)
      if (row_dirty[r])
        for (int c = 0; c < SCREEN_COLUMNS; ++c)
          if (dirty[r][c] && now[r][c].width != 0) put_glyph(out, r - first, c, now[r][c]);
  }
  if (cursor.visible) {
    move_to(out, cursor.row - first, cursor.column);
    if (any || !shown_cursor.visible) out += "\x1b[?25h";
  } else if (shown_cursor.visible) {
    out += "\x1b[?25l";
  }
  out += "\x1b[?2026l";
  // A row laid out but not dirty is as shown already.
  for (int r = first; r < rows; ++r)
    if (row_dirty[r]) std::memcpy(shown[r], now[r], sizeof shown[r]);
  shown_valid = true;
  shown_cursor = cursor;
  return out;
}

void renderer_set_encoding(int encoding) {
  term_encoding = encoding;
  renderer_invalidate();
}

int match_position_report(const std::string& s, int* column) {
  const char* p = s.c_str();
  std::size_t n = s.size();
  std::size_t i = 0;
  const char want[] = "\x1b[";
  for (; i < 2; ++i) {
    if (i >= n) return -1;
    if (p[i] != want[i]) return 0;
  }
  int numbers[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::size_t start = i;
    while (i < n && p[i] >= '0' && p[i] <= '9' && i - start < 4) numbers[k] = numbers[k] * 10 + (p[i++] - '0');
    if (i >= n) return -1;
    if (i == start) return 0;
    if (p[i] != (k == 0 ? ';' : 'R')) return 0;
    ++i;
  }
  *column = numbers[1];
  return static_cast<int>(i);
}

void renderer_set_ambiguous_wide(bool wide) {
  ambiguous_wide = wide;
  renderer_invalidate();
}

void renderer_invalidate() {
  shown_valid = false;
  shown_cursor = RendererCursor{false, -1, -1};
  sent_attr = term_row = term_col = -1;
}

std::string too_small_notice(int columns, int rows) {
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  char line[96];
  std::snprintf(line, sizeof line, "SEKIRA needs 80x25; this terminal is %dx%d.", columns, rows);
  const char* lines[] = {line, "Please enlarge the window.",
                         "端末を 80x25 以上に広げてください"};
  for (int i = 0; i < 3 && i < rows; ++i) {
    out += "\x1b[";
    append_number(out, i + 1);
    out += ";1H";
    // Cut to the width; the Japanese line only when it fits (33 columns).
    std::string text = lines[i];
    if (i == 2 && (columns < 33 || term_encoding != LOCALE_UTF8)) continue;
    if (i < 2 && static_cast<int>(text.size()) > columns) text.resize(static_cast<std::size_t>(columns));
    out += text;
  }
  return out;
}

int terminal_start() {
  if (!isatty(in_fd) || !isatty(out_fd)) {
    std::fprintf(stderr, "sekira: standard input and output must be a terminal (or give --keys=FILE)\n");
    return 1;
  }
  if (tcgetattr(in_fd, &saved_termios) != 0) {
    std::fprintf(stderr, "sekira: cannot read the terminal settings: %s\n", std::strerror(errno));
    return 1;
  }
  install_handlers();
  query_size();
  renderer_set_encoding(locale_encoding());
  started = true;
  return 0;
}

namespace {

bool width_probed = false;
bool awaiting_report = false;

// Takes a position report at the start of `input` as the answer to the
// width probe.
bool take_position_report() {
  int column = 0;
  int len = match_position_report(input, &column);
  if (len <= 0) return false;
  input.erase(0, static_cast<std::size_t>(len));
  awaiting_report = false;
  bool wide = column >= 3;
  if (wide != ambiguous_wide) {
    ambiguous_wide = wide;
    renderer_invalidate();
  }
  return true;
}

// Draws a frame line at the top left and asks where the cursor went. The
// answer usually comes at once; one that comes later is taken when it
// arrives (see terminal_next_key).
void probe_ambiguous_width() {
  width_probed = true;
  awaiting_report = true;
  write_all("\x1b[H\xe2\x94\x80\x1b[6n");
  for (int waited = 0; awaiting_report && waited < 200; waited += 10) {
    struct pollfd pfd{in_fd, POLLIN, 0};
    if (poll(&pfd, 1, 10) > 0) {
      char buf[64];
      ssize_t n = read(in_fd, buf, sizeof buf);
      if (n > 0) input.append(buf, static_cast<std::size_t>(n));
    }
    // The report may follow keys typed ahead; those stay in `input`.
    for (std::size_t at = 0; at < input.size(); ++at) {
      if (input[at] != 0x1b) continue;
      std::string rest = input.substr(at);
      std::string before = input.substr(0, at);
      input = rest;
      bool taken = take_position_report();
      input = before + input;
      if (taken) break;
    }
  }
}

}  // namespace

void terminal_enter() {
  if (!started || raw_active) return;
  tcgetattr(in_fd, &saved_termios);  // the shell may have changed them
  set_raw();
  raw_active = 1;
  write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
  query_size();
  too_small = false;
  renderer_invalidate();
  input.clear();
  parsed.clear();
  if (!width_probed && term_encoding == LOCALE_UTF8) probe_ambiguous_width();
}

void terminal_leave() {
  if (!raw_active) return;
  // The screen given back is not drawn: the alternate screen goes anyway.
  for (int bells = console_take_bells(); bells > 0; --bells) terminal_beep();
  raw_active = 0;
  write_all(LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
  tcsetattr(in_fd, TCSADRAIN, &saved_termios);
}

void terminal_stop() { terminal_leave(); }

int terminal_rows() { return term_rows > 0 ? term_rows : SCREEN_ROWS; }
void terminal_set_rows_handler(void (*handler)()) { rows_handler = handler; }

void terminal_flush_frame() {
  handle_signals();
  if (!raw_active) return;
  if (rows_handler && term_columns >= SCREEN_COLUMNS && clamp_screen_rows(term_rows) != screen_rows()) rows_handler();
  if (too_small_now()) {
    if (!too_small) write_all(too_small_notice(term_columns, term_rows));
    too_small = true;
    renderer_invalidate();
  } else {
    too_small = false;
    visible_rows = term_rows;
    const ConsoleState& con = console_state();
    std::string frame = render_frame({con.cursor_visible, con.row, con.column});
    if (!frame.empty()) write_all(frame);
  }
  for (int bells = console_take_bells(); bells > 0; --bells) terminal_beep();
}

void terminal_beep() {
  if (raw_active) write_all("\a", 1);
}

bool terminal_paste_pending() { return !parsed.empty() && parsed.front().pasted; }

namespace {

constexpr std::size_t PASTE_MARK = sizeof PASTE_START - 1;

// `input` begins with the start of a paste: reads on until its end is in
// `input` too, and gives its place; npos when a hangup or the end of the
// input came first.
std::size_t read_to_paste_end() {
  std::size_t from = PASTE_MARK;
  for (;;) {
    std::size_t end = input.find(PASTE_END, from);
    if (end != std::string::npos) return end;
    // The end mark may have begun in the last bytes read.
    from = std::max(PASTE_MARK, input.size() - std::min(input.size(), PASTE_MARK - 1));
    if (hangup_signal() || input_ended) return std::string::npos;
    struct pollfd pfd{in_fd, POLLIN, 0};
    if (wait_for_input(&pfd, -1, false) < 0) {
      if (errno == EINTR) continue;
      input_ended = true;
      continue;
    }
    char buf[65536];
    ssize_t n = read(in_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      input_ended = true;
      continue;
    }
    input.append(buf, static_cast<std::size_t>(n));
  }
}

// A whole paste becomes the bytes the editor types, each marked pasted; one
// beep (after them) for all the characters left out.
bool take_paste() {
  std::size_t end = read_to_paste_end();
  if (end == std::string::npos) return false;
  std::string bytes;
  int left_out = paste_key_bytes(reinterpret_cast<const unsigned char*>(input.data()) + PASTE_MARK,
                                 end - PASTE_MARK, term_encoding, bytes);
  input.erase(0, end + PASTE_MARK);
  for (char b : bytes) parsed.push_back(KeyEvent{KEY_BYTE, static_cast<unsigned char>(b), false, true});
  if (left_out) parsed.push_back(KeyEvent{KEY_BEEP, 0, false});
  return true;
}

}  // namespace

KeyEvent terminal_next_key(int timeout_ms) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (int sig = hangup_signal()) return {KEY_HANGUP, sig, false};
    if (input_ended) return {KEY_HANGUP, 0, false};
    if (!parsed.empty()) {
      KeyEvent ev = parsed.front();
      parsed.pop_front();
      handle_signals();
      if (notice_up()) {
        terminal_beep();
        continue;
      }
      return ev;
    }
    bool timed_out = false;
    if (awaiting_report && !input.empty()) {
      int column;
      if (take_position_report()) continue;
      if (match_position_report(input, &column) < 0) {
        // Maybe the start of the late report: wait a moment for the rest.
        struct pollfd pfd{in_fd, POLLIN, 0};
        if (poll(&pfd, 1, ESCAPE_TIMEOUT_MS) > 0) {
          char buf[256];
          ssize_t n = read(in_fd, buf, sizeof buf);
          if (n > 0) {
            input.append(buf, static_cast<std::size_t>(n));
            continue;
          }
        }
      }
    }
    if (input.compare(0, PASTE_MARK, PASTE_START) == 0) {
      take_paste();
      continue;
    }
    if (!input.empty()) {
      KeyEvent evs[2];
      int count = 0;
      int used = parse_terminal_key(reinterpret_cast<const unsigned char*>(input.data()), input.size(), false, evs,
                                    &count, term_encoding);
      if (used > 0) {
        input.erase(0, static_cast<std::size_t>(used));
        parsed.insert(parsed.end(), evs, evs + count);
        continue;
      }
    }
    // Waiting: this is where the screen is brought up to date.
    if (input.empty()) terminal_flush_frame();
    int wait = input.empty() ? -1 : ESCAPE_TIMEOUT_MS;
    if (timeout_ms >= 0 && input.empty()) {
      auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      // Rounded up: a wait cut short by a millisecond would only come back.
      wait = left <= 0 ? 0 : static_cast<int>(left) + 1;
    }
    struct pollfd pfd{in_fd, POLLIN, 0};
    int ready = wait_for_input(&pfd, wait, input.empty());
    if (ready == 0 && input.empty() && timeout_ms >= 0 && steady_clock::now() >= deadline)
      return {KEY_TIMEOUT, 0, false};
    if (ready < 0) {
      if (errno == EINTR) continue;  // a resize (redrawn at the top) or a hangup
      input_ended = true;
      continue;
    }
    if (ready == 0) {
      timed_out = true;
    } else {
      char buf[256];
      ssize_t n = read(in_fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // The terminal is gone: a hangup, whether or not its signal comes.
        input_ended = true;
        continue;
      }
      input.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (timed_out && !input.empty()) {
      KeyEvent evs[2];
      int count = 0;
      int used = parse_terminal_key(reinterpret_cast<const unsigned char*>(input.data()), input.size(), true, evs,
                                    &count, term_encoding);
      if (used <= 0) used = 1;
      input.erase(0, static_cast<std::size_t>(used));
      parsed.insert(parsed.end(), evs, evs + count);
    }
  }
}
