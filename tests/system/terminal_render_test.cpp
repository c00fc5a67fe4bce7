#include <gtest/gtest.h>

#include <string>

#include "system/glyphs.h"
#include "system/locale_text.h"
#include "system/terminal.h"
#include "system/video.h"

namespace {

int off(int row, int col) { return row * ROW_BYTES + col * 2; }

void fill(uint16_t ch, uint16_t attr) {
  for (int i = 0; i < SCREEN_CELLS; ++i) {
    vram_set_char(i * 2, ch);
    vram_set_attr(i * 2, attr);
  }
}

const RendererCursor hidden{false, 0, 0};

// A renderer that has sent a screen of blanks in white.
class TerminalRender : public ::testing::Test {
 protected:
  void SetUp() override {
    fill(0x20, 0xE1);
    renderer_invalidate();
    first = render_frame(hidden);
  }
  std::string first;
};

const std::string BEGIN = "\x1b[?2026h";
const std::string END = "\x1b[?2026l";

TEST_F(TerminalRender, FirstFrameDrawsEverythingThenNothingIsResent) {
  EXPECT_EQ(first.find(BEGIN), 0u);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  std::size_t blanks = 0;
  for (char c : first) blanks += c == ' ';
  EXPECT_GE(blanks, 2000u);
  EXPECT_EQ(render_frame(hidden), "");
}

TEST_F(TerminalRender, OneChangedCellSendsOnlyThatCell) {
  vram_set_char(off(4, 10), 'X');
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[5;11HX" + END);
  // The next cell needs no cursor placement: the terminal's cursor is there.
  vram_set_attr(off(4, 11), 0x45);  // visible, reverse, red
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[0;7;91;40m " + END);
}

TEST_F(TerminalRender, NeighbouringCellsGoInOneRun) {
  vram_set_char(off(0, 0), 'a');
  vram_set_char(off(0, 1), 'b');
  vram_set_char(off(24, 79), 'z');
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[1;1Hab\x1b[25;80Hz" + END);
}

TEST_F(TerminalRender, DoubleByteCharacterIsSentAsOneGlyphForBothCells) {
  vram_set_char(off(2, 4), 0x7C26);  // 日
  vram_set_char(off(2, 5), 0x7CA6);
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[3;5H日" + END);
  // Changing only its right half redraws both cells: here a lone left half.
  vram_set_char(off(2, 5), 'x');
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[3;5H?x" + END);
}

TEST_F(TerminalRender, CellsCoveredByAnOldWideGlyphAreRedrawn) {
  vram_set_char(off(2, 4), 0x7C26);
  vram_set_char(off(2, 5), 0x7CA6);
  render_frame(hidden);
  // The same character one cell to the right: the old left cell has to be
  // redrawn although only the cells at 5 and 6 were written.
  vram_set_char(off(2, 4), 0x20);
  vram_set_char(off(2, 5), 0x7C26);
  vram_set_char(off(2, 6), 0x7CA6);
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[3;5H 日" + END);
}

TEST_F(TerminalRender, CursorIsPlacedExplicitlyAfterAmbiguousGlyphs) {
  vram_set_char(off(1, 0), 0x98);  // ┌
  vram_set_char(off(1, 1), 0x95);  // ─
  vram_set_char(off(1, 2), 'a');
  EXPECT_EQ(render_frame(hidden), BEGIN + "\x1b[2;1H┌\x1b[2;2H─\x1b[2;3Ha" + END);
}

TEST_F(TerminalRender, HiddenCellsShowBlanks) {
  vram_set_char(off(0, 0), 'S');
  vram_set_attr(off(0, 0), 0xE0);
  std::string frame = render_frame(hidden);
  EXPECT_EQ(frame.find('S'), std::string::npos);
  EXPECT_NE(frame.find("\x1b[0;30;40m "), std::string::npos);
}

TEST_F(TerminalRender, AttributesBecomeColoursAndModes) {
  struct {
    uint16_t attr;
    const char* sgr;
  } cases[] = {
      {0xE1, "\x1b[0;97;40m"}, {0x81, "\x1b[0;92;40m"}, {0x21, "\x1b[0;94;40m"}, {0x41, "\x1b[0;91;40m"},
      {0xC1, "\x1b[0;93;40m"}, {0x01, "\x1b[0;30;40m"}, {0xE5, "\x1b[0;7;97;40m"}, {0xE9, "\x1b[0;4;97;40m"},
      {0xE3, "\x1b[0;5;97;40m"},
  };
  for (const auto& tc : cases) {
    fill('x', tc.attr);
    renderer_invalidate();
    std::string frame = render_frame(hidden);
    EXPECT_NE(frame.find(tc.sgr), std::string::npos) << std::hex << tc.attr;
  }
}

TEST_F(TerminalRender, CursorFollowsTheConsole) {
  EXPECT_EQ(render_frame({true, 11, 33}), BEGIN + "\x1b[12;34H\x1b[?25h" + END);
  EXPECT_EQ(render_frame({true, 11, 33}), "");
  EXPECT_EQ(render_frame({false, 11, 33}), BEGIN + "\x1b[?25l" + END);
}

TEST_F(TerminalRender, ShiftJisAndEucJpTerminalsGetTheirOwnBytes) {
  vram_set_char(off(0, 0), 0x7C26);  // 日
  vram_set_char(off(0, 1), 0x7CA6);
  vram_set_char(off(0, 2), 0x98);    // ┌
  vram_set_char(off(0, 3), 0x95);    // ─
  vram_set_char(off(0, 4), 0xB1);    // ｱ
  vram_set_char(off(0, 5), 0x1F);    // ↓
  std::string row = "\x1b[1;1H";
  renderer_set_encoding(LOCALE_SJIS);
  std::string frame = render_frame(hidden);
  EXPECT_NE(frame.find(row + "\x1b[0;97;40m\x93\xfa+-\xb1v"), std::string::npos);
  renderer_set_encoding(LOCALE_EUCJP);
  frame = render_frame(hidden);
  EXPECT_NE(frame.find(row + "\x1b[0;97;40m\xc6\xfc+-\x8e\xb1v"), std::string::npos);
  renderer_set_encoding(LOCALE_UTF8);
}

TEST_F(TerminalRender, AmbiguousWideTerminalGetsStandInsForOneCellGraphics) {
  vram_set_char(off(1, 0), 0x98);    // ┌
  vram_set_char(off(1, 1), 0x95);    // ─
  vram_set_char(off(1, 2), 0x7C26);  // 日
  vram_set_char(off(1, 3), 0x7CA6);
  vram_set_char(off(1, 4), 0x1C);    // →
  renderer_set_ambiguous_wide(true);
  std::string frame = render_frame(hidden);
  renderer_set_ambiguous_wide(false);
  EXPECT_NE(frame.find("\x1b[2;1H+-日>"), std::string::npos);
}

TEST(TerminalProbe, CursorPositionReports) {
  struct {
    const char* input;
    int length;
    int column;
  } cases[] = {
      {"\x1b[1;2R", 6, 2},   {"\x1b[1;3Rabc", 6, 3}, {"\x1b[25;120R", 9, 120},
      {"\x1b", -1, 0},       {"\x1b[1;", -1, 0},     {"\x1b[1;3", -1, 0},
      {"\x1b[A", 0, 0},      {"\x1b[1;5A", 0, 0},    {"a", 0, 0},
      {"\x1bOR", 0, 0},
  };
  for (const auto& tc : cases) {
    int column = 0;
    EXPECT_EQ(match_position_report(tc.input, &column), tc.length) << tc.input + 1;
    if (tc.length > 0) {
      EXPECT_EQ(column, tc.column) << tc.input + 1;
    }
  }
}

TEST(TerminalNotice, TooSmallTerminalIsToldItsSize) {
  std::string notice = too_small_notice(60, 20);
  EXPECT_NE(notice.find("80x25"), std::string::npos);
  EXPECT_NE(notice.find("60x20"), std::string::npos);
  EXPECT_NE(notice.find("\x1b[2J"), std::string::npos);
  // Lines never run past a narrow terminal.
  std::string tiny = too_small_notice(10, 2);
  EXPECT_EQ(tiny.find("SEKIRA needs"), std::string::npos);
  EXPECT_NE(tiny.find("SEKIRA nee"), std::string::npos);
  // The Japanese line (33 columns wide) is left out where it would be cut.
  const std::string japanese = "\xe5\xba\x83\xe3\x81\x92\xe3\x81\xa6";  // 広げて
  EXPECT_NE(too_small_notice(33, 20).find(japanese), std::string::npos);
  EXPECT_EQ(too_small_notice(32, 20).find(japanese), std::string::npos);
}

TEST(Glyphs, Pc98SingleByteTable) {
  struct {
    unsigned char code;
    char32_t glyph;
  } cases[] = {
      {'A', 'A'},     {' ', ' '},     {'~', '~'},     {0x5C, '\\'},   {0xA1, 0xFF61}, {0xB1, 0xFF71},
      {0xDF, 0xFF9F}, {0x95, 0x2500}, {0x96, 0x2502}, {0x98, 0x250C}, {0x99, 0x2510}, {0x9A, 0x2514},
      {0x9B, 0x2518}, {0x1C, 0x2192}, {0x1D, 0x2190}, {0x1E, 0x2191}, {0x1F, 0x2193}, {0x04, 0x25C6},
      {0x00, ' '},    {0x0D, ' '},    {0x7F, ' '},    {0xA0, ' '},    {0xFD, ' '},    {0xFF, ' '},
      {0x80, 0x2581}, {0x87, 0x2588}, {0x8F, 0x253C}, {0xE0, 0x2550}, {0xE9, 0x2665},
  };
  for (const auto& tc : cases) EXPECT_EQ(pc98_glyph(tc.code), tc.glyph) << std::hex << int(tc.code);
}

TEST(Glyphs, AmbiguousWidth) {
  EXPECT_FALSE(glyph_width_ambiguous('a'));
  EXPECT_FALSE(glyph_width_ambiguous(0xFF71));  // ｱ
  EXPECT_FALSE(glyph_width_ambiguous(0x65E5));  // 日
  EXPECT_FALSE(glyph_width_ambiguous(0x3042));  // あ
  EXPECT_FALSE(glyph_width_ambiguous(0xFF5E));  // ～
  EXPECT_TRUE(glyph_width_ambiguous(0x2500));   // ─
  EXPECT_TRUE(glyph_width_ambiguous(0x2192));   // →
  EXPECT_TRUE(glyph_width_ambiguous(0x25CB));   // ○
  EXPECT_TRUE(glyph_width_ambiguous(0x03B1));   // α
}

}  // namespace
