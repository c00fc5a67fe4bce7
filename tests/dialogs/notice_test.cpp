// The notice: beep, window of texts, one key awaited, window closed.
#include "dialogs/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "support/fresh_screen.h"
#include "support/key_feed.h"
#include "support/screen_snapshot.h"
#include "system/console.h"
#include "system/frontend.h"
#include "system/std_output.h"

namespace {

// Exercises notice() on a screen covered with a known letter pattern. SetUp draws the pattern,
// keeps a copy of the planes in `before` and starts the snapshots; a test then feeds keys, calls
// notice() and looks at the snapshot taken while the key was awaited. Afterwards the planes, the
// key queue and the popup stack show whether the notice put everything back.
constexpr uint16_t ATTR = 0x65;

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    // Each row starts 7 letters after the one above (A, H, O, ...). As 7 and 26 share no factor,
    // the 24 rows begin with different letters, so cells put back one row or column off do not
    // match `before`.
    for (int row = 0; row < 24; ++row) {
      view_locate(0, row);
      for (int c = 0; c < 80; ++c) put_char(static_cast<unsigned char>('A' + (row * 7 + c) % 26));
    }
    before = copy_planes();
    // Taking the bells also resets their count, so each later check can expect exactly 1 per
    // notice.
    console_take_bells();
    start_snapshots();
  }
  void TearDown() override {
    stop_snapshots();
    sys_clear_key_queue();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  PlaneCopy before;
};

TEST_F(NoticeTest, ShowsTheTextsInItsWindowUntilAKey) {
  struct Case {
    const char* name;
    NoticePlace place;
    std::vector<std::string> texts;  // UTF-8
    std::vector<std::string> rows;   // UTF-8, as the window shows them
  } cases[] = {
      {"no text", {10, 3, 8, 1}, {}, {""}},
      {"one text", {26, 13, 28, 1}, {"ファイルがオープンできません"}, {"ファイルがオープンできません"}},
      // Texts run on from where the last one stopped; a newline takes the
      // next row.
      {"texts in a row", {26, 10, 28, 2}, {"保存された領域は", "ありません。\n", "何かキーを押してください。"},
       {"保存された領域はありません。", "何かキーを押してください。"}},
      {"letters and kanji", {23, 10, 34, 3}, {"ドライブ ", "C", " の準備をしてください。", "準備ができたら\n"},
       {"ドライブ C の準備をしてください。", "準備ができたら", ""}},
      {"at the screen's corner", {1, 1, 4, 1}, {"ab"}, {"ab"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> sjis;
    for (const std::string& t : k.texts) sjis.push_back(sj(t));
    // The pointers are taken once `sjis` is complete; a push_back after that could move the
    // strings and leave them dangling.
    std::vector<const char*> texts;
    for (const std::string& t : sjis) texts.push_back(t.c_str());
    for (NoticeFallback fallback : {NOTICE_TEXTS_DROPPED, NOTICE_TEXTS_TO_VIEW_IN_USE}) {
      SCOPED_TRACE(fallback);
      // `k` is for the notice to take; `Q` stays behind to show that nothing more was read.
      feed_keys("kQ");
      snapshots().clear();
      EXPECT_TRUE(notice(k.place, texts.data(), static_cast<int>(texts.size()), ATTR, fallback));
      EXPECT_EQ(console_take_bells(), 1);
      ASSERT_EQ(snapshots().size(), 1u) << "a notice reads one key";
      const ScreenSnapshot& s = snapshots()[0];
      const NoticePlace& p = k.place;
      // The frame lies one cell outside the place given: {26, 13, 28, 1} has its corners at 25,12
      // and 54,14, and {1, 1, 4, 1} starts at 0,0.
      EXPECT_EQ(s.cell(p.x - 1, p.y - 1), GLYPH_TOP_LEFT);
      EXPECT_EQ(s.cell(p.x + p.width, p.y + p.height), GLYPH_BOTTOM_RIGHT);
      for (int r = 0; r < p.height; ++r) {
        std::string want = sj(k.rows[r]);
        // Widths count Shift-JIS bytes, a kanji taking two: the drive text has 33, so one blank
        // fills its row of 34.
        want.resize(p.width, ' ');
        EXPECT_EQ(snapshot_row(s, p.y + r, p.x, p.width), want) << "row " << r;
        for (int c = 0; c < p.width; ++c) EXPECT_EQ(s.attr(p.x + c, p.y + r), ATTR) << "row " << r << " col " << c;
      }
      EXPECT_EQ(read_key(), 'Q') << "the notice read past its key";
      EXPECT_EQ(copy_planes(), before);
      EXPECT_EQ(popup_stack.count, 1);
    }
  }
}

TEST_F(NoticeTest, TakesAProgrammedKeyWhole) {
  const char* texts[] = {"x"};
  // Had the notice taken just part of the queued key, the rest would reach read_key before `Q`.
  feed_keys(fkey(0x21) + "Q");
  EXPECT_TRUE(notice(NoticePlace{30, 10, 4, 1}, texts, 1, ATTR));
  EXPECT_EQ(read_key(), 'Q');
  EXPECT_EQ(copy_planes(), before);
}

// Without its window a notice still beeps and waits; it closes nothing it
// did not open, and its texts go to the view in use only when asked to.
TEST_F(NoticeTest, WithoutAWindowStillWaitsAndClosesNothingElse) {
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(40, 5, 6, 1, 0x21), 0);
  ScreenView* top = view_current();
  const char* texts[] = {"ab", "cd"};
  struct Case {
    NoticeFallback fallback;
    const char* shown;  // the top window's row afterwards
  } cases[] = {
      {NOTICE_TEXTS_DROPPED, "      "},
      {NOTICE_TEXTS_TO_VIEW_IN_USE, "abcd  "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fallback);
    // Blanking the row moves the position on, so it is set back to 0,0, where "abcd" is expected.
    view_locate(0, 0);
    put_string("      ");
    view_locate(0, 0);
    feed_keys("kQ");
    EXPECT_TRUE(notice(NoticePlace{10, 10, 8, 1}, texts, 2, ATTR, k.fallback));
    EXPECT_EQ(console_take_bells(), 1);
    EXPECT_EQ(read_key(), 'Q');
    EXPECT_EQ(popup_stack.count, POPUP_LIMIT);
    EXPECT_EQ(view_current(), top);
    EXPECT_EQ(row_text(5, 40, 6), k.shown);
  }
  while (popup_stack.count > 1) popup_close_framed();
  EXPECT_EQ(copy_planes(), before);
}

// The end of the input is the one answer that is no key.
TEST_F(NoticeTest, TellsWhenTheInputHasEnded) {
  if (frontend_headless()) GTEST_SKIP() << "keys come from a headless run of another test";
  const char* texts[] = {"x"};
  // No key is fed, so the wait meets the end of the input; the window must be closed even then.
  EXPECT_FALSE(notice(NoticePlace{30, 10, 4, 1}, texts, 1, ATTR));
  EXPECT_EQ(copy_planes(), before);
  EXPECT_EQ(popup_stack.count, 1);
}

}  // namespace
