// How the two video planes look as characters: the PC-98 single-byte glyph
// table and the laying out of a screen row into what a terminal or a text
// dump shows.
#pragma once
#include <cstdint>
#include <string>

// The glyph of a single-byte cell. ASCII and half-width katakana as
// themselves; the graphic characters (blocks, frame lines, arrows, card
// suits, ...) as their Unicode look-alikes; the end-of-text mark 0x04 as a
// diamond; codes without a glyph (most control codes, 0xA0, 0xFD-0xFF) as
// a blank.
char32_t pc98_glyph(unsigned char code);

// True when a terminal may draw c one or two columns wide (East Asian
// "ambiguous" characters such as frame lines and arrows): the cursor has to
// be placed explicitly after such a glyph.
bool glyph_width_ambiguous(char32_t c);

// One screen cell as shown: a glyph one or two cells wide, or the right
// part of the two-cell glyph before it (width 0).
struct ShownCell {
  char32_t glyph;
  uint8_t width;  // 1, 2, or 0 for the second cell of a two-cell glyph
  uint8_t attr;   // attribute byte; 0 for hidden cells
  bool operator==(const ShownCell&) const = default;
};

// Lays out one row of the planes. A double-byte character is one two-cell
// glyph; a lone half of one is `?`; a pair with no Unicode form is the
// geta mark. With hide_invisible, a cell without the visible bit shows a
// blank (attribute 0).
void layout_row(int row, ShownCell* cells, bool hide_invisible);
