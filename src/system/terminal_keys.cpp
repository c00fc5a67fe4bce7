/*
 * Turns the bytes a terminal sends into the editor's key events, with text converted to Shift-JIS
 * bytes. parse_terminal_key looks at the first byte: ESC leads to parse_csi or parse_ss3, which
 * share letter_key and the modifier tests, and bytes from 0x80 up are decoded as UTF-8 or by
 * parse_legacy_text. No state is kept between calls; the caller removes the bytes reported as used
 * and calls again, with timed_out set once no more input came. paste_key_bytes runs pasted text
 * through the same parser, but filters control bytes first.
 */
#include "system/terminal_keys.h"

#include "system/jis_unicode.h"
#include "system/keys.h"
#include "system/locale_text.h"

namespace {

constexpr unsigned char ESC = 0x1B;
// Bounds how long an unfinished CSI sequence is waited for, so that endless parameter bytes cannot
// hold up the keyboard.
constexpr std::size_t MAX_SEQUENCE = 32;

KeyEvent byte_key(int b, bool ctrl) { return {KEY_BYTE, b, ctrl}; }
KeyEvent host_key(int k) { return {KEY_HOST, k, false}; }

// Shift+F1-F10 as the numbered sequences of rxvt and the Linux console
// (ESC [ 23 ~ ... ESC [ 34 ~); xterm's F11 and F12 arrive as Shift+F1, F2.
int shifted_function_key(int n) {
  switch (n) {
    case 23: return 0;
    case 24: return 1;
    case 25: return 2;
    case 26: return 3;
    case 28: return 4;
    case 29: return 5;
    case 31: return 6;
    case 32: return 7;
    case 33: return 8;
    case 34: return 9;
    default: return -1;
  }
}

// ESC [ n ~ (and rxvt's ESC [ n $ for Shift, ^ and @ for Ctrl).
int tilde_key(int n, bool shift, bool ctrl) {
  // The numbering skips 16, so the function keys come in two runs: 15 gives f = 4 (F5) and 17
  // gives f = 5 (F6).
  int f = -1;
  if (n >= 11 && n <= 15) f = n - 11;
  if (n >= 17 && n <= 21) f = n - 17 + 5;
  if (f >= 0) return shift ? HK_SHIFT_F1 + f : HK_F1 + f;
  int sf = shifted_function_key(n);
  if (sf >= 0) return HK_SHIFT_F1 + sf;
  switch (n) {
    case 1:
    case 7: return shift ? HK_SHIFT_HOME : HK_HOME;
    case 2: return HK_INS;
    case 3: return HK_DEL;
    case 4:
    case 8: return ctrl ? HK_SHIFT_HOME : HK_HELP;  // End; Ctrl+End is the end of the text
    case 5: return HK_ROLL_DOWN;  // Page Up
    case 6: return HK_ROLL_UP;    // Page Down
    default: return -1;
  }
}

// The letter finals of CSI and SS3 sequences.
int letter_key(unsigned char final, bool shift, bool ctrl) {
  switch (final) {
    case 'A': return HK_UP;
    case 'B': return HK_DOWN;
    case 'C': return HK_RIGHT;
    case 'D': return HK_LEFT;
    case 'a': return HK_UP;  // rxvt Ctrl+arrows
    case 'b': return HK_DOWN;
    case 'c': return HK_RIGHT;
    case 'd': return HK_LEFT;
    case 'H': return shift ? HK_SHIFT_HOME : HK_HOME;
    case 'F': return ctrl ? HK_SHIFT_HOME : HK_HELP;  // End; Ctrl+End is the end of the text
    case 'P':
    case 'Q':
    case 'R':
    // The four finals are consecutive letters, as the key codes are taken to be: R is 2 past P and
    // gives F3.
    case 'S': return (shift ? HK_SHIFT_F1 : HK_F1) + (final - 'P');
    default: return -1;
  }
}

// Numeric parameters "a;b" of a sequence; missing ones are 1.
void read_params(const unsigned char* p, std::size_t len, int* first, int* modifier) {
  // "5;2" gives first 5 and modifier 2, while ";5" leaves first at 1. Parameters after the second
  // are read but not stored.
  int values[2] = {1, 1};
  int index = 0;
  bool any = false;
  int v = 0;
  for (std::size_t i = 0; i <= len; ++i) {
    if (i == len || p[i] == ';') {
      if (index < 2 && any) values[index] = v;
      ++index;
      v = 0;
      any = false;
    } else if (p[i] >= '0' && p[i] <= '9') {
      // Digits stop counting once v reaches 10000, so v stays below 100000 and cannot overflow.
      if (v < 10000) v = v * 10 + (p[i] - '0');
      any = true;
    }
  }
  *first = values[0];
  *modifier = values[1];
}

// The modifier is sent as 1 plus a bit mask, with Shift as 1 and Ctrl as 4: 2 is Shift, 5 is Ctrl
// and 6 is both.
bool shift_in(int modifier) { return modifier > 1 && ((modifier - 1) & 1); }
bool ctrl_in(int modifier) { return modifier > 1 && ((modifier - 1) & 4); }

// ESC [ ...: returns the bytes used, 0 when incomplete.
int parse_csi(const unsigned char* buf, std::size_t n, KeyEvent* events, int* count) {
  if (n < 3) return 0;
  if (buf[2] == '[') {  // Linux console F1-F5: ESC [ [ A ... E
    if (n < 4) return 0;
    if (buf[3] >= 'A' && buf[3] <= 'E') events[(*count)++] = host_key(HK_F1 + (buf[3] - 'A'));
    return 4;
  }
  std::size_t i = 2;
  while (i < n && buf[i] >= 0x30 && buf[i] <= 0x3F) ++i;  // parameters
  std::size_t params_end = i;
  while (i < n && buf[i] >= 0x20 && buf[i] <= 0x2F && buf[i] != '$') ++i;  // intermediates
  // No final byte yet: ask for more, unless the sequence has reached the limit, when all of it is
  // dropped.
  if (i >= n) return i >= MAX_SEQUENCE ? static_cast<int>(i) : 0;
  unsigned char final = buf[i];
  if (!(final >= 0x40 && final <= 0x7E) && final != '$')
    return static_cast<int>(i);  // broken sequence: dropped up to the stray byte
  int first, modifier;
  read_params(buf + 2, params_end - 2, &first, &modifier);
  // Private sequences and those with intermediates are not keys. They are still used up whole,
  // with no event, so their bytes do not turn up as typed text.
  bool plain = params_end == i && buf[2] != '<' && buf[2] != '?' && buf[2] != '>';
  int key = -1;
  if (plain) {
    if (final == '~' || final == '$' || final == '^' || final == '@')
      key = tilde_key(first, final == '$' || shift_in(modifier), final == '^' || final == '@' || ctrl_in(modifier));
    else if (final == 'Z')
      events[(*count)++] = byte_key(0x09, false);  // Shift+Tab
    else
      key = letter_key(final, shift_in(modifier), ctrl_in(modifier));
  }
  if (key >= 0) events[(*count)++] = host_key(key);
  return static_cast<int>(i + 1);
}

// ESC O x (application cursor and keypad keys, F1-F4).
int parse_ss3(const unsigned char* buf, std::size_t n, KeyEvent* events, int* count) {
  std::size_t i = 2;
  while (i < n && buf[i] >= '0' && buf[i] <= '9') ++i;  // old xterm modifier: ESC O 2 P
  if (i >= n) return 0;
  unsigned char final = buf[i];
  // Only the last digit counts: ESC O 2 P gives modifier 2, hence Shift+F1. Without a digit, 1
  // means no modifier.
  int modifier = i > 2 ? buf[i - 1] - '0' : 1;
  int key = letter_key(final, shift_in(modifier), ctrl_in(modifier));
  if (key >= 0) {
    events[(*count)++] = host_key(key);
  } else if (final == 'M') {
    events[(*count)++] = byte_key(0x0D, false);  // keypad Enter
  } else if (final >= 'j' && final <= 'y') {
    // Indexed from j, in the order of the finals: p is 6 past j and gives 0, y gives 9.
    static const char keypad[] = "*+,-./0123456789";
    events[(*count)++] = byte_key(keypad[final - 'j'], false);
  } else if (final == 'X') {
    events[(*count)++] = byte_key('=', false);
  }
  return static_cast<int>(i + 1);
}

// Text from a Shift-JIS or EUC-JP terminal: the bytes used, 0 when the
// character is cut short.
int parse_legacy_text(const unsigned char* buf, std::size_t n, bool timed_out, int encoding, KeyEvent* events,
                      int* count) {
  unsigned char b = buf[0];
  int len;
  unsigned char s1 = 0, s2 = 0;
  bool valid = false;
  if (encoding == LOCALE_SJIS) {
    if (is_sjis_lead(b)) {
      len = 2;
      if (n >= 2) {
        s1 = b;
        s2 = buf[1];
        valid = is_second_byte(s2);
        if (!valid) len = 1;  // the byte after it is a key of its own
      }
    } else {
      len = 1;
      s1 = b;
      valid = b >= 0xA1 && b <= 0xDF;
    }
  } else {
    len = b == 0x8F ? 3 : 2;  // JIS X 0212 (three bytes) has no Shift-JIS form
    if (n >= static_cast<std::size_t>(len)) {
      if (b == 0x8E) {
        s1 = buf[1];
        valid = s1 >= 0xA1 && s1 <= 0xDF;
        len = valid ? 2 : 1;
        if (valid) {
          events[(*count)++] = byte_key(s1, false);
          return len;
        }
      } else if (b >= 0xA1 && b <= 0xFE && buf[1] >= 0xA1 && buf[1] <= 0xFE) {
        // JIS rows are packed two to a lead byte, the odd row in the lower half of the second
        // bytes. EUC B0 A1 gives j1 0x30 and j2 0x21, hence 0x88 0x9F. The 0x1F or 0x20 steps over
        // 0x7F, which is no second byte.
        int j1 = b & 0x7F, j2 = buf[1] & 0x7F;
        s1 = static_cast<unsigned char>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
        s2 = static_cast<unsigned char>(j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E));
        valid = true;
        len = 2;
      } else if (b != 0x8F) {
        len = 1;
      }
    }
  }
  // Cut short: wait for the rest, or after the timeout give up all the bytes with a single beep.
  if (n < static_cast<std::size_t>(len)) {
    if (!timed_out) return 0;
    events[(*count)++] = {KEY_BEEP, 0, false};
    return static_cast<int>(n);
  }
  if (!valid) {
    events[(*count)++] = {KEY_BEEP, 0, false};
    return len;
  }
  events[(*count)++] = byte_key(s1, false);
  if (len == 2) events[(*count)++] = byte_key(s2, false);
  return len;
}

}  // namespace

// Returns the bytes used, or 0 with no events when more are needed. One call gives at most two
// events, so callers pass an array of two; a sequence that is no known key can use bytes and give
// none.
int parse_terminal_key(const unsigned char* buf, std::size_t n, bool timed_out, KeyEvent* events, int* count,
                       int encoding) {
  *count = 0;
  if (n == 0) return 0;
  unsigned char b = buf[0];
  if (b == ESC) {
    int used = 0;
    if (n >= 2 && buf[1] == '[') {
      used = parse_csi(buf, n, events, count);
    } else if (n >= 2 && buf[1] == 'O') {
      used = parse_ss3(buf, n, events, count);
    } else if (n >= 2) {
      used = -1;  // ESC before another key (Alt+key): the ESC key, then that key
    }
    if (used > 0) return used;
    if (used == 0 && !timed_out) return 0;
    // Only the ESC is used up here; what follows it is parsed by the next call. After a timeout, a
    // lone ESC [ thus becomes the ESC key and then a typed [.
    events[(*count)++] = byte_key(ESC, false);
    return 1;
  }
  if (b == 0x7F || b == 0x08) {
    events[(*count)++] = byte_key(0x08, false);  // Backspace
    return 1;
  }
  if (b == 0x09 || b == 0x0D) {
    events[(*count)++] = byte_key(b, false);
    return 1;
  }
  // Backspace, Tab, Enter and ESC were taken above, so what is left was typed with Ctrl: 0x01 is
  // Ctrl+A.
  if (b < 0x20) {
    events[(*count)++] = byte_key(b, true);
    return 1;
  }
  if (b < 0x80) {
    events[(*count)++] = byte_key(b, false);
    return 1;
  }
  if (encoding != LOCALE_UTF8) return parse_legacy_text(buf, n, timed_out, encoding, events, count);
  char32_t c;
  int len = decode_utf8(buf, n, &c);
  if (len == 0) {
    if (!timed_out) return 0;
    events[(*count)++] = {KEY_BEEP, 0, false};  // a character cut short
    return static_cast<int>(n);
  }
  if (len < 0) {
    // One byte only, so that a good character right after a bad byte is still read.
    events[(*count)++] = {KEY_BEEP, 0, false};
    return 1;
  }
  unsigned char bytes[2];
  int k = unicode_to_cp932(c, bytes);
  // The character has no CP932 form: it is used up whole and beeps once.
  if (k == 0) {
    events[(*count)++] = {KEY_BEEP, 0, false};
  } else {
    for (int i = 0; i < k; ++i) events[(*count)++] = byte_key(bytes[i], false);
  }
  return len;
}

// Appends to out and returns how many characters could not be converted; take_paste makes one beep
// of them.
int paste_key_bytes(const unsigned char* buf, std::size_t n, int encoding, std::string& out) {
  int left_out = 0;
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = buf[i];
    if (b == 0x0D || b == 0x0A) {
      out += static_cast<char>(0x0D);
      // CR LF counts as one line break, and a lone LF becomes CR, the byte the Enter key gives.
      i += b == 0x0D && i + 1 < n && buf[i + 1] == 0x0A ? 2 : 1;
      continue;
    }
    if (b == 0x09) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Other control bytes, ESC among them, are dropped and not counted, so pasted text cannot act
    // as editor commands.
    if (b < 0x20 || b == 0x7F) {
      ++i;
      continue;
    }
    if (b < 0x80) {  // the common case, taken without the parser
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    KeyEvent events[2];
    int count = 0;
    // The paste is complete, so timed_out is true: a character cut short at the end is counted as
    // left out instead of being waited for.
    int used = parse_terminal_key(buf + i, n - i, true, events, &count, encoding);
    if (used <= 0) used = 1;
    for (int k = 0; k < count; ++k) {
      if (events[k].kind == KEY_BYTE) out += static_cast<char>(events[k].value);
      else left_out++;
    }
    i += static_cast<std::size_t>(used);
  }
  return left_out;
}
