/*
 * Interprets the bytes of standard output as a small text console. console_write runs each byte
 * through a three-state parser: plain text goes to text_byte, which draws cells, moves the cursor
 * or counts bells, and a finished CSI sequence goes to run_csi, which moves or saves the cursor,
 * sets the visibility flags or clears cells. Parser state, parameters and a pending lead byte last
 * between calls, so sequences and double-byte characters may be split over two writes.
 */
#include "system/console.h"

#include <string>

#include "system/jis_unicode.h"
#include "system/video.h"

namespace {

ConsoleState state{0, 0, true, true, 0, 0, 0};
enum ParseState { TEXT, ESCAPE, CSI };
ParseState parse = TEXT;
std::string params;     // what follows ESC [ up to the final byte
unsigned char pending_lead = 0;

constexpr uint16_t CONSOLE_ATTR = 0xE1;  // white, visible

// Leaves i at the first character that is not a digit. The value is held at 999 so that a long run
// of digits cannot overflow, and dflt stands in when there is no digit at all.
int number_at(const std::string& s, std::size_t& i, int dflt) {
  int v = 0;
  bool any = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    if (v > 999) v = 999;
    any = true;
    ++i;
  }
  return any ? v : dflt;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void put_cell(uint16_t cell) {
  int off = state.row * ROW_BYTES + state.column * 2;
  vram_set_char(off, cell);
  vram_set_attr(off, CONSOLE_ATTR);
}

// On the last row only the column goes back to 0: nothing scrolls, and later text overwrites that
// row.
void advance(int cells) {
  state.column += cells;
  if (state.column >= SCREEN_COLUMNS) {
    state.column = 0;
    if (state.row < screen_rows() - 1) ++state.row;
  }
}

void text_byte(unsigned char b) {
  if (pending_lead) {
    unsigned char s1 = pending_lead;
    pending_lead = 0;
    // With a single column left, the character starts on the next row instead of being split.
    if (state.column >= SCREEN_COLUMNS - 1) advance(SCREEN_COLUMNS - state.column);
    uint16_t cell = sjis_to_cell(s1, b);
    put_cell(cell);
    ++state.column;
    // The right half is the same cell with bit 7 set. The column is put back afterwards so that
    // advance(2) alone decides on the wrap.
    put_cell(cell | 0x80);
    --state.column;
    advance(2);
    return;
  }
  if (is_sjis_lead(b)) {
    pending_lead = b;
    return;
  }
  switch (b) {
    case 0x07: ++state.bells; return;
    case 0x08: if (state.column > 0) --state.column; return;
    case 0x0D: state.column = 0; return;
    case 0x0A: if (state.row < screen_rows() - 1) ++state.row; return;
    default: break;
  }
  put_cell(b);
  advance(1);
}

void clear_cells(int from, int to) {
  for (int off = from; off < to; off += 2) {
    vram_set_char(off, 0x20);
    vram_set_attr(off, CONSOLE_ATTR);
  }
}

void run_csi(char final) {
  std::size_t i = 0;
  bool private_mode = !params.empty() && params[0] == '>';
  if (private_mode) {
    i = 1;
    int n = number_at(params, i, 0);
    bool set = final == 'h';
    if (final != 'h' && final != 'l') return;
    if (n == 5) state.cursor_visible = !set;
    if (n == 1) state.fkey_line_shown = !set;
    return;
  }
  switch (final) {
    case 'H':
    case 'f': {
      int row = number_at(params, i, 1);
      if (i < params.size() && params[i] == ';') ++i;
      int col = number_at(params, i, 1);
      // Parameters count from 1, the state from 0: "5;10" gives row 4, column 9.
      state.row = clamp(row - 1, 0, screen_rows() - 1);
      state.column = clamp(col - 1, 0, SCREEN_COLUMNS - 1);
      break;
    }
    case 's':
      state.saved_row = state.row;
      state.saved_column = state.column;
      break;
    case 'u':
      state.row = state.saved_row;
      state.column = state.saved_column;
      break;
    case 'J':
      if (number_at(params, i, 0) == 2) {
        clear_cells(0, screen_rows() * ROW_BYTES);
        state.row = state.column = 0;
      }
      break;
    case 'K': {
      int here = state.row * ROW_BYTES + state.column * 2;
      clear_cells(here, (state.row + 1) * ROW_BYTES);
      break;
    }
    default:
      break;  // other sequences have no effect here
  }
}

}  // namespace

void console_reset() {
  state = ConsoleState{0, 0, true, true, 0, 0, 0};
  parse = TEXT;
  params.clear();
  pending_lead = 0;
}

void console_write(const char* s, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    unsigned char b = static_cast<unsigned char>(s[k]);
    switch (parse) {
      case TEXT:
        // After a lead byte, 0x1B is taken as the second byte of the character and starts no
        // sequence.
        if (b == 0x1B && !pending_lead) {
          parse = ESCAPE;
        } else {
          text_byte(b);
        }
        break;
      case ESCAPE:
        if (b == '[') {
          parse = CSI;
          params.clear();
        } else {
          parse = TEXT;  // two-byte sequences other than CSI are ignored
        }
        break;
      case CSI:
        if (b >= 0x40 && b <= 0x7E) {
          run_csi(static_cast<char>(b));
          parse = TEXT;
        } else if (params.size() < 32) {
          params += static_cast<char>(b);
        }
        break;
    }
  }
}

const ConsoleState& console_state() { return state; }

int console_take_bells() {
  int n = state.bells;
  state.bells = 0;
  return n;
}
