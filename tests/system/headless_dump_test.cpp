#include <gtest/gtest.h>

#include <string>

#include "system/headless.h"
#include "system/video.h"

namespace {

void clear_planes(uint16_t attr = 0xE1) {
  for (int i = 0; i < SCREEN_CELLS; ++i) {
    vram_set_char(i * 2, 0x20);
    vram_set_attr(i * 2, attr);
  }
}

int off(int row, int col) { return row * ROW_BYTES + col * 2; }

std::string line_of(const std::string& frame, int row) {
  std::size_t start = 0;
  for (int r = 0; r < row; ++r) start = frame.find('\n', start) + 1;
  return frame.substr(start, frame.find('\n', start) - start);
}

TEST(HeadlessDump, TextFrameIs25LinesOf80Cells) {
  clear_planes();
  std::string frame = text_frame();
  ASSERT_EQ(frame.size(), 25u * 81u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(line_of(frame, r), std::string(80, ' '));
}

TEST(HeadlessDump, TextFrameShowsCharactersAsTheScreenDoes) {
  clear_planes();
  vram_set_char(off(0, 0), 'A');
  // 日 (0x93 0xFA): cells 0x7C26, 0x7CA6.
  vram_set_char(off(0, 1), 0x7C26);
  vram_set_char(off(0, 2), 0x7CA6);
  vram_set_char(off(0, 3), 0xB1);          // half-width katakana
  vram_set_char(off(0, 4), 0x98);          // frame corner
  vram_set_char(off(0, 5), 0x95);
  vram_set_char(off(0, 6), 0x1F);          // down arrow
  vram_set_char(off(0, 7), 0x04);          // end-of-text mark
  vram_set_char(off(0, 8), 0x2204);        // left half of あ ...
  vram_set_char(off(0, 9), 0x2584);        // ... beside the right half of another character
  vram_set_char(off(0, 79), 0x2204);       // left half in the last column
  vram_set_char(off(1, 0), 0x2284);        // right half at the start of a row
  vram_set_char(off(1, 1), 'x');
  vram_set_attr(off(1, 1), 0xE0);          // not visible
  vram_set_char(off(1, 2), 0x0A);          // control codes are blanks
  std::string frame = text_frame();
  EXPECT_EQ(line_of(frame, 0), "A日ｱ┌─↓◆??" + std::string(69, ' ') + "?");
  EXPECT_EQ(line_of(frame, 1), "?" + std::string(79, ' '));
  std::size_t lines = 0;
  for (char ch : frame) lines += ch == '\n';
  EXPECT_EQ(lines, 25u);
}

TEST(HeadlessDump, VramFrameIsCellsThenAttributes) {
  clear_planes(0x81);
  vram_set_char(off(0, 0), 0x7C26);
  vram_set_char(off(24, 79), 0x1234);
  vram_set_attr(off(24, 79), 0x45);
  std::string frame = vram_frame();
  ASSERT_EQ(frame.size(), VRAM_FRAME_BYTES);
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(frame[i]); };
  EXPECT_EQ(byte(0), 0x26);
  EXPECT_EQ(byte(1), 0x7C);
  EXPECT_EQ(byte(2), 0x20);
  EXPECT_EQ(byte(3), 0x00);
  EXPECT_EQ(byte(3998), 0x34);
  EXPECT_EQ(byte(3999), 0x12);
  EXPECT_EQ(byte(4000), 0x81);
  EXPECT_EQ(byte(5999), 0x45);
}


// A taller screen: the frames hold its rows, the last ones included, and
// the rows below it stay out.
TEST(HeadlessDump, FramesHoldTheRowsInForce) {
  for (int rows : {40, 60, 100}) {
    SCOPED_TRACE(rows);
    set_screen_rows(rows);
    for (int i = 0; i < SCREEN_ROWS_MAX * SCREEN_COLUMNS; ++i) {
      vram_set_char(i * 2, 0x20);
      vram_set_attr(i * 2, 0xE1);
    }
    vram_set_char(off(rows - 1, 79), 'Z');
    vram_set_attr(off(rows - 1, 79), 0x45);
    if (rows < SCREEN_ROWS_MAX) vram_set_char(off(rows, 0), 'X');
    std::string text = text_frame();
    ASSERT_EQ(text.size(), static_cast<std::size_t>(rows) * 81u);
    EXPECT_EQ(line_of(text, rows - 1), std::string(79, ' ') + "Z");
    EXPECT_EQ(text.find('X'), std::string::npos);
    std::string vram = vram_frame();
    const std::size_t cells = static_cast<std::size_t>(rows) * SCREEN_COLUMNS;
    ASSERT_EQ(vram.size(), cells * 3);
    EXPECT_EQ(vram[cells * 2 - 2], 'Z');
    EXPECT_EQ(static_cast<unsigned char>(vram[cells * 3 - 1]), 0x45);
  }
  set_screen_rows(SCREEN_ROWS);
}

}  // namespace
