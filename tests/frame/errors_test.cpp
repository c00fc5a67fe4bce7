// The error report and the critical-error handler: windows, answers, flag.
#include "frame/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "files/loader.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "support/fresh_screen.h"
#include "support/key_feed.h"
#include "support/screen_snapshot.h"
#include "system/console.h"
#include "system/frontend.h"
#include "system/std_output.h"
#include "text/text_store.h"

namespace {

// Stored in settings.wincolor before each test, so finding it in a window's cells shows that the
// window took its colour from the settings.
constexpr uint16_t WINDOW_ATTR = 0x45;

// SetUp paints a backdrop and keeps a copy of it, then a test queues keys and calls the code under
// test, which reads them from inside its window. Each byte read adds a snapshot, so the window can
// be examined after it has closed.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    settings.wincolor = WINDOW_ATTR;
    // Something for the windows to cover and give back.
    for (int row = 0; row < 24; ++row) {
      // Letters shift by one per row ('a' starts row 0, 'b' row 1), so cells given back one place
      // off don't match the copy.
      view_locate(0, row);
      for (int c = 0; c < 80; ++c) put_char(static_cast<unsigned char>('a' + (row + c) % 26));
    }
    before = copy_planes();
    // Taking the bells also clears their count, so each later check sees just its own.
    console_take_bells();
    start_snapshots();
  }
  void TearDown() override {
    stop_snapshots();
    // Keys a failed test left unread would otherwise answer the next test's windows.
    sys_clear_key_queue();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // The framed window with interior x, y, w x h as the first key's reader
  // saw it, its rows reading `lines` (padded with blanks).
  void expect_window(int x, int y, int w, const std::vector<std::string>& lines) {
    // A fatal assertion leaves just this helper; the calling test goes on.
    ASSERT_FALSE(snapshots().empty()) << "no key was read while a window was open";
    const ScreenSnapshot& s = snapshots().front();
    int h = static_cast<int>(lines.size());
    // The frame lies one cell outside the interior: x 26 and width 28 put its sides in columns 25
    // and 54.
    EXPECT_EQ(s.cell(x - 1, y - 1), GLYPH_TOP_LEFT);
    EXPECT_EQ(s.cell(x + w, y - 1), GLYPH_TOP_RIGHT);
    EXPECT_EQ(s.cell(x - 1, y + h), GLYPH_BOTTOM_LEFT);
    EXPECT_EQ(s.cell(x + w, y + h), GLYPH_BOTTOM_RIGHT);
    for (int r = 0; r < h; ++r) {
      std::string want = lines[r];
      // Lengths count bytes, one per screen cell, so callers convert the UTF-8 text with sj()
      // first.
      want.resize(w, ' ');
      EXPECT_EQ(snapshot_row(s, y + r, x, w), want) << "row " << r;
      for (int c = 0; c < w; ++c) EXPECT_EQ(s.attr(x + c, y + r), WINDOW_ATTR) << "row " << r << " column " << c;
    }
  }

  // The windows are gone, the covered cells back, the key consumed whole.
  void expect_closed_and_key_used() {
    // The 'Q' queued behind the answer must come next; any other byte means the window read too
    // few or too many.
    EXPECT_EQ(read_key(), 'Q');
    EXPECT_EQ(copy_planes(), before);
    // The stack's resting count is 1, not 0.
    EXPECT_EQ(popup_stack.count, 1);
  }

  PlaneCopy before;
};

// Codes without a message (0, 7 and -1) still beep, open the window with a blank row and wait for
// a key.
TEST_F(ErrorsTest, ReportShowsTheMessageOfTheCode) {
  struct Case {
    int code;
    const char* message;  // UTF-8
  } cases[] = {
      {0, ""},
      {1, "    メモリがいっぱいです"},
      {2, "ファイルがオープンできません"},
      {3, "   ファイル読み込みエラー"},
      {4, "   ファイル書き込みエラー"},
      {5, "ファイルがクローズできません"},
      {7, ""},
      {-1, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    // Must be emptied for each case, since expect_window looks at the oldest snapshot.
    snapshots().clear();
    error_code = static_cast<int16_t>(k.code);
    feed_keys("kQ");
    report_error();
    EXPECT_EQ(console_take_bells(), 1);
    expect_window(26, 13, 28, {sj(k.message)});
    // Has to precede the closing check, whose own read of 'Q' may add a snapshot.
    EXPECT_EQ(snapshots().size(), 1u);
    expect_closed_and_key_used();
  }
}

TEST_F(ErrorsTest, ReportTakesAProgrammedKeyWhole) {
  error_code = 4;
  feed_keys(fkey(0x22) + "Q");
  report_error();
  expect_closed_and_key_used();
}

// With the pop-up stack full nothing may be closed that the report did not
// open; the key is still awaited.
TEST_F(ErrorsTest, ReportWithTheStackFullClosesNoOtherWindow) {
  while (popup_stack.count < POPUP_LIMIT) ASSERT_EQ(popup_open_framed(2, 2, 4, 1, WINDOW_ATTR), 0);
  error_code = 2;
  feed_keys("kQ");
  report_error();
  // One less here would mean the report closed a window after its own failed to open.
  EXPECT_EQ(popup_stack.count, POPUP_LIMIT);
  EXPECT_EQ(read_key(), 'Q');
  while (popup_stack.count > 1) popup_close_framed();
}

struct HandlerCase {
  // Selects how the code is read: code 2 asks for a retry when this is 0, but fails with the
  // PRINT.SYS message when it is 1.
  int char_device;
  int drive;
  int code;
  int answer;
  bool sets_flag;
  // Windows are centred on column 40: x 20 with width 40, x 23 with width 34.
  int x, y, w;                     // the window; w 0: none
  std::vector<std::string> lines;  // UTF-8
};

TEST_F(ErrorsTest, HandlerWindowsAnswersAndFlagByErrorCode) {
  const std::vector<HandlerCase> cases = {
      {0, 1, 0, CRITICAL_FAIL, true, 20, 8, 40, {"ドライブ B は書込み禁止のディスクです。"}},
      {0, 0, 2, CRITICAL_RETRY, false, 23, 10, 34,
       {"ドライブ A の準備をしてください。", "準備ができたら", "何かキーを押してください。"}},
      {0, 2, 8, CRITICAL_FAIL, true, 22, 10, 36, {"ドライブ C のディスクは使えません。"}},
      {0, 0, 4, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {0, 0, 6, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {0, 0, 10, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {0, 0, 11, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {0, 0, 12, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {0, 0, 1, CRITICAL_FAIL, false, 0, 0, 0, {}},
      {0, 0, 3, CRITICAL_FAIL, false, 0, 0, 0, {}},
      {0, 0, 9, CRITICAL_FAIL, false, 0, 0, 0, {}},
      {0, 0, 13, CRITICAL_FAIL, false, 0, 0, 0, {}},
      {1, 0, 1, CRITICAL_FAIL, true, 28, 13, 24, {"PRINT.SYS がありません。"}},
      {1, 0, 2, CRITICAL_FAIL, true, 28, 13, 24, {"PRINT.SYS がありません。"}},
      {1, 0, 4, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {1, 0, 9, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {1, 0, 10, CRITICAL_FAIL, true, 0, 0, 0, {}},
      {1, 0, 0, CRITICAL_FAIL, false, 0, 0, 0, {}},
      {1, 0, 8, CRITICAL_FAIL, false, 0, 0, 0, {}},
      {1, 0, 12, CRITICAL_FAIL, false, 0, 0, 0, {}},
  };
  for (const HandlerCase& k : cases) {
    // Starting from 1 as well shows that codes which don't set the flag leave it alone rather than
    // clear it.
    for (int16_t flag_before : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "device " << k.char_device << " code " << k.code << " flag "
                                        << flag_before);
      snapshots().clear();
      critical_error_flag = flag_before;
      // Without a window no key may be taken, so 'Q' is queued alone.
      feed_keys(k.w ? "kQ" : "Q");
      EXPECT_EQ(critical_error_handler(CriticalError{k.char_device, k.drive, k.code}), k.answer);
      EXPECT_EQ(critical_error_flag, k.sets_flag ? 1 : flag_before);
      if (k.w) {
        EXPECT_EQ(console_take_bells(), 1);
        std::vector<std::string> lines;
        for (const std::string& l : k.lines) lines.push_back(sj(l));
        expect_window(k.x, k.y, k.w, lines);
      } else {
        EXPECT_EQ(console_take_bells(), 0);
        EXPECT_TRUE(snapshots().empty() || snapshots().front().planes == before);
      }
      expect_closed_and_key_used();
    }
  }
}

// Each key press retries; the handler itself never loops.
TEST_F(ErrorsTest, DriveNotReadyRetriesOncePerKey) {
  // Three answers for three calls; the function key counts as one although it is two bytes.
  feed_keys(std::string("ab") + fkey(0x21) + "Q");
  CriticalError e{0, 0, 2};
  EXPECT_EQ(critical_error_handler(e), CRITICAL_RETRY);
  EXPECT_EQ(critical_error_handler(e), CRITICAL_RETRY);
  EXPECT_EQ(critical_error_handler(e), CRITICAL_RETRY);
  EXPECT_EQ(snapshots().size(), 4u);  // a, b, and the two bytes of F1
  EXPECT_EQ(critical_error_flag, 0);
  expect_closed_and_key_used();
}

// Without any further input nobody can ready the drive.
TEST_F(ErrorsTest, DriveNotReadyWithoutInputFails) {
  if (frontend_headless()) GTEST_SKIP() << "keys come from a headless run of another test";
  // No key is queued here, so the handler must give up by itself instead of answering retry.
  EXPECT_EQ(critical_error_handler(CriticalError{0, 0, 2}), CRITICAL_FAIL);
  EXPECT_EQ(critical_error_flag, 1);
  EXPECT_EQ(copy_planes(), before);
  EXPECT_EQ(popup_stack.count, 1);
}

// The handler runs inside a failing DOS call, over whatever dialog is open.
TEST_F(ErrorsTest, HandlerWindowNestsOverAnOpenWindow) {
  ASSERT_EQ(popup_open_framed(30, 9, 20, 5, 0x21), 0);
  put_string("busy");
  // Copied after the dialog's text is written, so that text must come back too.
  PlaneCopy with_dialog = copy_planes();
  ScreenView* dialog = view_current();
  feed_keys("k");
  // This window's lower border falls on row 9, over the dialog, so closing it has to restore
  // dialog cells as well as backdrop.
  EXPECT_EQ(critical_error_handler(CriticalError{0, 0, 0}), CRITICAL_FAIL);
  EXPECT_EQ(copy_planes(), with_dialog);
  // Output must go to the dialog's view again, or the interrupted code would write elsewhere.
  EXPECT_EQ(view_current(), dialog);
  popup_close_framed();
  EXPECT_EQ(copy_planes(), before);
}

}  // namespace
