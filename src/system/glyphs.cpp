#include "system/glyphs.h"

#include "system/jis_unicode.h"
#include "system/video.h"

namespace {

// 0x80-0x9F and 0xE0-0xFF of the PC-98 character generator; 0 = blank.
// 0xF1-0xF7 are one-cell kanji (year, month, ...) that no terminal can
// draw in one column; they show as `?`.
constexpr char32_t high_glyphs[64] = {
    // 0x80
    0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588,
    0x258F, 0x258E, 0x258D, 0x258C, 0x258B, 0x258A, 0x2589, 0x253C,
    // 0x90
    0x2534, 0x252C, 0x2524, 0x251C, 0x2594, 0x2500, 0x2502, 0x2595,
    0x250C, 0x2510, 0x2514, 0x2518, 0x256D, 0x256E, 0x2570, 0x256F,
    // 0xE0
    0x2550, 0x255E, 0x256A, 0x2561, 0x25E2, 0x25E3, 0x25E5, 0x25E4,
    0x2660, 0x2665, 0x2666, 0x2663, 0x25CF, 0x25CB, 0x2571, 0x2572,
    // 0xF0
    0x2573, '?', '?', '?', '?', '?', '?', '?',
    0, 0, 0, 0, 0, 0, 0, 0,
};

}  // namespace

char32_t pc98_glyph(unsigned char code) {
  switch (code) {
    case 0x04: return 0x25C6;  // end-of-text mark
    case 0x1C: return 0x2192;
    case 0x1D: return 0x2190;
    case 0x1E: return 0x2191;
    case 0x1F: return 0x2193;
    default: break;
  }
  if (code >= 0x20 && code < 0x7F) return code;
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  if (code >= 0x80 && code <= 0x9F) {
    char32_t g = high_glyphs[code - 0x80];
    return g ? g : ' ';
  }
  if (code >= 0xE0) {
    char32_t g = high_glyphs[32 + code - 0xE0];
    return g ? g : ' ';
  }
  return ' ';
}

bool glyph_width_ambiguous(char32_t c) {
  if (c < 0x7F) return false;
  if (c >= 0xFF61 && c <= 0xFF9F) return false;  // half-width katakana
  // Unambiguously wide: kana, CJK ideographs and punctuation, full-width forms.
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6))
    return false;
  return true;
}

void layout_row(int row, ShownCell* cells, bool hide_invisible) {
  for (int col = 0; col < SCREEN_COLUMNS; ++col) {
    int off = row * ROW_BYTES + col * 2;
    uint16_t ch = vram_char(off);
    uint8_t attr = static_cast<uint8_t>(vram_attr(off));
    bool hidden = hide_invisible && !(attr & 1);
    ShownCell& cell = cells[col];
    cell.width = 1;
    cell.attr = hidden ? 0 : attr;
    if (!(ch & 0xFF00)) {
      cell.glyph = hidden ? ' ' : pc98_glyph(static_cast<unsigned char>(ch));
      continue;
    }
    bool right_half = ch & 0x80;
    uint16_t next = col + 1 < SCREEN_COLUMNS ? vram_char(off + 2) : 0;
    if (right_half || next != (ch | 0x80)) {
      cell.glyph = hidden ? ' ' : '?';  // half of a character without its other half
      continue;
    }
    if (hidden) {
      cell.glyph = ' ';
      cells[col + 1] = cell;
      ++col;
      continue;
    }
    unsigned char s1, s2;
    char32_t c = cell_to_sjis(ch, &s1, &s2) ? cp932_char(s1, s2) : 0;
    cell.glyph = c ? c : 0x3013;  // geta mark: a code with no character
    cell.width = 2;
    cells[col + 1] = ShownCell{0, 0, cell.attr};
    ++col;
  }
}
