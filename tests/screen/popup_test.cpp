/*
 * Exercises the window stack that sits on top of the DOS screen, mostly by comparing copies of the
 * character and attribute planes taken before and after. The fixture records the screen, the key
 * table and the free far heap, then calls screen_setup; its teardown restores the screen if the
 * test has not, and expects the heap back at its old level. Set-up failures and the console's
 * escape sequences are tested without the fixture, the latter through a sink that catches the
 * output.
 */
#include "screen/popup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keyboard/function_keys.h"
#include "screen/text_output.h"
#include "screen_util.h"
#include "system/console.h"
#include "system/far_heap.h"
#include "system/keys.h"
#include "system/std_output.h"

namespace {

// A busy DOS screen: characters, double-byte pairs anywhere (also across
// the columns a frame or a saved rectangle begins on) and mixed attributes.
void fill_dos_screen(unsigned seed) {
  unsigned x = seed;
  // A small generator whose unsigned arithmetic wraps around; it gives 15-bit values, and the seed
  // decides the screen.
  auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      int o = cell_offset(c, row);
      // A pair needs two columns, so the last column of a row can only start a single-byte
      // character.
      if (c + 1 < SCREEN_COLUMNS && next() % 3 == 0) {
        uint16_t left = sjis_to_cell(static_cast<unsigned char>(0x88 + next() % 8), static_cast<unsigned char>(0x40 + next() % 0xBC));
        vram_set_char(o, left);
        // The right half of a pair is the left half's code with bit 0x80 set.
        vram_set_char(o + 2, left | 0x80);
        // The two halves get attributes of their own, so a restore that treated a pair as having
        // one attribute would be noticed.
        vram_set_attr(o, 0x21 + next() % 0xC0);
        vram_set_attr(o + 2, 0x21 + next() % 0xC0);
        ++c;
      } else {
        // Gives 0x21 to 0x7E, the printable characters without the blank.
        vram_set_char(o, 0x21 + next() % 0x5E);
        vram_set_attr(o, 0x21 + next() % 0xC0);
      }
    }
  }
}

std::string captured;
// Collects output in captured; the tests that use it empty the string before each operation.
void capture(const char* s, std::size_t n) { captured.append(s, n); }

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything to be compared later is recorded before screen_setup, which replaces the screen
    // and the keys and takes heap.
    fill_dos_screen(7);
    dos_screen = copy_planes();
    sys_get_fkey_table(user_keys);
    heap_before = far_heap_free();
    ASSERT_EQ(screen_setup(), 0);
  }
  void TearDown() override {
    // A null base_view means the test has already restored the screen itself.
    if (popup_stack.base_view) screen_restore();
    EXPECT_EQ(far_heap_free(), heap_before);
  }
  PlaneCopy dos_screen;
  unsigned char user_keys[FKEY_TABLE_SIZE];
  unsigned long long heap_before = 0;
};

TEST_F(PopupTest, SetupTakesOverTheScreen) {
  ASSERT_EQ(popup_stack.count, 1);
  const PopupEntry& main = popup_stack.entries[0];
  EXPECT_EQ(popup_stack.top, &main);
  EXPECT_EQ(main.kind, POPUP_PLAIN);
  EXPECT_EQ(view_current(), main.view);
  EXPECT_EQ(main.view->left, 0);
  EXPECT_EQ(main.view->top, 0);
  EXPECT_EQ(main.view->width, 80);
  EXPECT_EQ(main.view->height, 24);
  EXPECT_EQ(main.view->attr, default_attr());
  ScreenView* base = popup_stack.base_view;
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->width, 80);
  EXPECT_EQ(base->height, 25);
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(row_text(row), std::string(80, ' '));
    EXPECT_EQ(attr_at(37, row), default_attr());
  }
  // The main window covers rows 0 to 23. Row 24 lies outside it and must still show what DOS had
  // there, in both planes.
  PlaneCopy now = copy_planes();
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(now.chars[24 * 80 + c], dos_screen.chars[24 * 80 + c]);
    EXPECT_EQ(now.attrs[24 * 80 + c], dos_screen.attrs[24 * 80 + c]);
  }
  EXPECT_FALSE(console_state().cursor_visible);
  EXPECT_FALSE(console_state().fkey_line_shown);
  unsigned char bytes[16];
  ASSERT_EQ(sys_fkey_bytes(HK_F1, bytes), 2);
  EXPECT_EQ(bytes[0], 0x1C);
  EXPECT_EQ(bytes[1], 0x21);
  // The user's keys are kept aside at set-up; screen_restore needs them to put the table back.
  EXPECT_EQ(std::memcmp(saved_function_keys.bytes, user_keys, FKEY_TABLE_SIZE), 0);
}

TEST_F(PopupTest, MainWindowCostsItsSavedAreaAndTwoViews) {
  // The saved area is one column wider than the window on each side, 82 by 24 cells at 3 bytes
  // each, or 5904 bytes. The two views are the base view and the main window's.
  EXPECT_EQ(heap_before - far_heap_free(), 82u * 24 * 3 + 2 * sizeof(ScreenView));
}

TEST_F(PopupTest, RestoreGivesBackTheScreenTheKeysAndTheConsole) {
  put_string("\x95\xd2\x8fW abc");
  // Two windows are left open on purpose: screen_restore has to unwind them before the DOS screen
  // can come back.
  ASSERT_EQ(popup_open_framed(10, 5, 30, 4, 0x81), 0);
  ASSERT_EQ(popup_open_plain(20, 15, 10, 2, 0x41), 0);
  put_string("xyz");
  screen_restore();
  EXPECT_EQ(popup_stack.count, 0);
  EXPECT_EQ(popup_stack.base_view, nullptr);
  EXPECT_EQ(view_current(), nullptr);
  EXPECT_TRUE(copy_planes() == dos_screen);
  EXPECT_TRUE(console_state().cursor_visible);
  EXPECT_TRUE(console_state().fkey_line_shown);
  unsigned char now[FKEY_TABLE_SIZE];
  sys_get_fkey_table(now);
  EXPECT_EQ(std::memcmp(now, user_keys, FKEY_TABLE_SIZE), 0);
  EXPECT_EQ(far_heap_free(), heap_before);
  // Set-up and restore pair up again, as around the DOS shell.
  ASSERT_EQ(screen_setup(), 0);
  EXPECT_EQ(popup_stack.count, 1);
  screen_restore();
  EXPECT_TRUE(copy_planes() == dos_screen);
}

struct Window {
  int kind, x, y, w, h;
};

// Several of the windows touch the screen's edges. The 78 by 22 one has its frame on columns 0 and
// 79, so the extra column saved on each side would lie off the screen.
TEST_F(PopupTest, AnyNestingRestoresBothPlanesExactly) {
  // Each string is a run of steps: a digit opens that window of the list,
  // '-' closes the top one.
  const Window windows[] = {
      {POPUP_FRAMED, 10, 5, 30, 6},  {POPUP_PLAIN, 20, 8, 10, 3},   {POPUP_FRAMED, 1, 1, 78, 22},
      {POPUP_FRAMED, 1, 18, 5, 6},   {POPUP_FRAMED, 78, 1, 1, 1},   {POPUP_PLAIN, 0, 23, 80, 1},
      {POPUP_FRAMED, 37, 10, 6, 1},  {POPUP_PLAIN, 70, 0, 10, 24},
  };
  // For example, "02-1-3--" opens windows 0 and 2, closes 2, opens and closes 1, opens and closes
  // 3, and closes 0 last.
  const char* runs[] = {"0-", "01--", "012---", "0-1-2-3-", "34567-----", "02-1-3--", "76543210--------", "5-6-7-"};
  for (const char* run : runs) {
    SCOPED_TRACE(run);
    // What the editor shows, double-byte characters across every column
    // that a frame or a saved edge may touch.
    fill_dos_screen(static_cast<unsigned>(std::strlen(run)) * 31);
    PlaneCopy before = copy_planes();
    int open = 0;
    int stack[POPUP_LIMIT];
    for (const char* p = run; *p; ++p) {
      if (*p == '-') {
        ASSERT_GT(open, 0);
        // Each kind of window has its own closing call, so the test keeps the indexes of the open
        // windows in a stack and looks up the kind of the one on top.
        if (windows[stack[--open]].kind == POPUP_FRAMED) popup_close_framed();
        else popup_close_plain();
        continue;
      }
      const Window& w = windows[*p - '0'];
      int rc = w.kind == POPUP_FRAMED ? popup_open_framed(w.x, w.y, w.w, w.h, 0x85)
                                      : popup_open_plain(w.x, w.y, w.w, w.h, 0x45);
      ASSERT_EQ(rc, 0);
      stack[open++] = *p - '0';
      put_string("\x8a\xbf\x8e\x9a text \x82\xa0");
    }
    ASSERT_EQ(popup_stack.count, 1);
    EXPECT_EQ(view_current(), popup_stack.entries[0].view);
    EXPECT_TRUE(copy_planes() == before);
  }
}

TEST_F(PopupTest, FramedWindowDrawsFrameAndInteriorInItsAttribute) {
  ASSERT_EQ(popup_open_framed(10, 5, 4, 2, 0x85), 0);
  ScreenView* v = view_current();
  EXPECT_EQ(popup_stack.top->view, v);
  EXPECT_EQ(popup_stack.top->kind, POPUP_FRAMED);
  EXPECT_EQ(v->left, 10);
  EXPECT_EQ(v->top, 5);
  EXPECT_EQ(v->attr, 0x85);
  EXPECT_EQ(v->cursor_column, 0);
  // The position given to popup_open_framed is that of the interior. The frame lies one cell
  // outside it: from column 9, row 4 to column 14, row 7 for a 4 by 2 window at 10, 5.
  EXPECT_EQ(row_text(4, 9, 6), "\x98\x95\x95\x95\x95\x99");
  EXPECT_EQ(row_text(5, 9, 6), "\x96    \x96");
  EXPECT_EQ(row_text(6, 9, 6), "\x96    \x96");
  EXPECT_EQ(row_text(7, 9, 6), "\x9a\x95\x95\x95\x95\x9b");
  for (int row = 4; row <= 7; ++row)
    for (int c = 9; c <= 14; ++c) EXPECT_EQ(attr_at(c, row), 0x85);
  // Opening a framed window also leaves its attribute in the base view.
  EXPECT_EQ(popup_stack.base_view->attr, 0x85);
  popup_close_framed();
  EXPECT_EQ(view_current(), popup_stack.entries[0].view);
}

TEST_F(PopupTest, PlainWindowOnlyClearsItsInterior) {
  // Dots in another attribute make any cell changed outside the interior visible.
  fill_planes(0x002E, 0x0001);
  ASSERT_EQ(popup_open_plain(10, 5, 4, 2, 0x45), 0);
  EXPECT_EQ(popup_stack.top->kind, POPUP_PLAIN);
  EXPECT_EQ(row_text(4, 9, 6), "......");
  EXPECT_EQ(row_text(5, 9, 6), ".    .");
  EXPECT_EQ(row_text(6, 9, 6), ".    .");
  EXPECT_EQ(row_text(7, 9, 6), "......");
  EXPECT_EQ(attr_at(10, 5), 0x45);
  EXPECT_EQ(attr_at(9, 5), 0x0001);
  popup_close_plain();
  EXPECT_EQ(row_text(5, 9, 6), "......");
}

TEST_F(PopupTest, FrameThatCutsACharacterShowsABlankAndClosingBringsItBack) {
  fill_planes(0x002E, 0x0001);
  view_locate(8, 5);
  put_string("\x8a\xbf");  // 漢 on columns 8-9: the frame's left column is 9
  view_locate(14, 6);
  put_string("\x8e\x9a");  // 字 on columns 14-15: the frame's right column is 14
  PlaneCopy before = copy_planes();
  ASSERT_EQ(popup_open_framed(10, 5, 4, 2, 0x85), 0);
  // The frame covers the right half of the first character. Its left half cannot stand alone, so
  // it becomes a blank in the default attribute, though it lies outside the frame.
  EXPECT_EQ(cell_at(8, 5), 0x0020);
  EXPECT_EQ(attr_at(8, 5), default_attr());
  EXPECT_EQ(cell_at(9, 5), 0x0096);
  EXPECT_EQ(cell_at(14, 6), 0x0096);
  EXPECT_EQ(cell_at(15, 6), 0x0020);
  popup_close_framed();
  // This works only because the saved area reaches one column past the frame on both sides, here
  // columns 8 to 15.
  EXPECT_TRUE(copy_planes() == before);
  EXPECT_EQ(row_text(5, 8, 2), "\x8a\xbf");
  EXPECT_EQ(row_text(6, 14, 2), "\x8e\x9a");
}

TEST_F(PopupTest, TheThirtyThirdWindowFailsAndDrawsNothing) {
  // Counting starts at 1 because the main window already holds entry 0.
  for (int k = 1; k < POPUP_LIMIT; ++k) ASSERT_EQ(popup_open_framed(2 + k, 2, 20, 10, 0x81), 0) << k;
  ASSERT_EQ(popup_stack.count, POPUP_LIMIT);
  ScreenView* top = view_current();
  PlaneCopy before = copy_planes();
  unsigned long long heap = far_heap_free();
  EXPECT_EQ(popup_open_framed(40, 12, 10, 3, 0x85), -1);
  EXPECT_EQ(popup_open_plain(40, 12, 10, 3, 0x85), -1);
  EXPECT_EQ(popup_stack.count, POPUP_LIMIT);
  EXPECT_EQ(view_current(), top);
  EXPECT_EQ(popup_stack.top, &popup_stack.entries[POPUP_LIMIT - 1]);
  EXPECT_TRUE(copy_planes() == before);
  // Equal free heap shows that the refused windows left no allocation behind.
  EXPECT_EQ(far_heap_free(), heap);
  for (int k = 1; k < POPUP_LIMIT; ++k) popup_close_framed();
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(PopupTest, OpenFailsWithoutMemoryAndChangesNothing) {
  PlaneCopy before = copy_planes();
  ScreenView* main = view_current();
  unsigned long long budget = far_heap_budget();
  unsigned long long used = budget - far_heap_free();
  const unsigned long long area = 14u * 4 * 3;  // framed 10 x 2: 14 x 4 cells saved
  // The first room is a byte short of the saved area, the second holds the area but no view beside
  // it, and the third is a byte short of both. Whatever part was allocated before the failure has
  // to be given back, which the check on the free heap shows.
  for (unsigned long long room : {area - 1, area, area + static_cast<unsigned long long>(sizeof(ScreenView)) - 1}) {
    SCOPED_TRACE(room);
    // The budget is what is in use plus the room, so exactly that many bytes are free.
    set_far_heap_budget(used + room);
    EXPECT_EQ(popup_open_framed(30, 10, 10, 2, 0x85), -1);
    EXPECT_EQ(far_heap_free(), room);
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(view_current(), main);
    EXPECT_TRUE(copy_planes() == before);
  }
  set_far_heap_budget(used + area + sizeof(ScreenView));
  EXPECT_EQ(popup_open_framed(30, 10, 10, 2, 0x85), 0);
  // The old budget must be back before the teardown, which compares the free heap with the value
  // taken at set-up.
  set_far_heap_budget(budget);
  popup_close_framed();
}

TEST_F(PopupTest, RestoreClosesEveryWindowStillOpen) {
  // Plain and framed windows are mixed because each kind is closed in its own way.
  ASSERT_EQ(popup_open_plain(5, 5, 10, 3, 0x45), 0);
  ASSERT_EQ(popup_open_framed(8, 6, 10, 3, 0x85), 0);
  ASSERT_EQ(popup_open_plain(9, 7, 10, 3, 0x45), 0);
  screen_restore();
  EXPECT_TRUE(copy_planes() == dos_screen);
}

TEST_F(PopupTest, ScrollMarksStandOnTheFrameAndAreErasedToFrameLines) {
  // The frame runs over columns 9 to 16 and rows 4 to 8. The up and down marks stand on its right
  // side at the first and last interior rows, the left and right marks on its bottom line at the
  // first and last interior columns.
  ASSERT_EQ(popup_open_framed(10, 5, 6, 3, 0x81), 0);
  struct Case {
    void (*show)();
    void (*erase)();
    int column, row;  // screen position
    uint16_t mark, line;
  } cases[] = {
      {mark_up_show, mark_up_erase, 16, 5, 0x1E, 0x96},
      {mark_down_show, mark_down_erase, 16, 7, 0x1F, 0x96},
      {mark_left_show, mark_left_erase, 10, 8, 0x1D, 0x95},
      {mark_right_show, mark_right_erase, 15, 8, 0x1C, 0x95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    c.show();
    EXPECT_EQ(cell_at(c.column, c.row), c.mark);
    EXPECT_EQ(attr_at(c.column, c.row), 0x85);
    // The mark is drawn in 0x85, but the window's own attribute has to be 0x81 again afterwards,
    // or later text would take the mark's.
    EXPECT_EQ(view_attr(), 0x81);
    c.erase();
    EXPECT_EQ(cell_at(c.column, c.row), c.line);
    EXPECT_EQ(attr_at(c.column, c.row), 0x81);
    // Drawing a mark must not leave the view in raw output or waiting for the second byte of a
    // character.
    EXPECT_EQ(view_current()->raw, 0);
    EXPECT_EQ(view_current()->pending_lead, 0);
  }
  popup_close_framed();
}

// Stands outside the fixture, whose SetUp demands that screen_setup succeed.
TEST(SetupFailure, NothingStaysTakenOverWhenTheWindowsCannotBeMade) {
  fill_dos_screen(3);
  PlaneCopy dos = copy_planes();
  unsigned char keys[FKEY_TABLE_SIZE], now[FKEY_TABLE_SIZE];
  sys_get_fkey_table(keys);
  unsigned long long budget = far_heap_budget();
  unsigned long long used = budget - far_heap_free();
  // With no room the first allocation fails. With one view and 100 bytes a view fits, but not the
  // main window's 5904-byte saved area, so set-up has to undo what it had already done.
  for (unsigned long long room : {0ull, static_cast<unsigned long long>(sizeof(ScreenView)) + 100}) {
    set_far_heap_budget(used + room);
    EXPECT_EQ(screen_setup(), -1);
    EXPECT_EQ(far_heap_free(), room);
    EXPECT_EQ(popup_stack.count, 0);
    EXPECT_EQ(popup_stack.base_view, nullptr);
    EXPECT_TRUE(copy_planes() == dos);
    EXPECT_TRUE(console_state().cursor_visible);
    EXPECT_TRUE(console_state().fkey_line_shown);
    sys_get_fkey_table(now);
    EXPECT_EQ(std::memcmp(now, keys, FKEY_TABLE_SIZE), 0);
  }
  // The budget is shared by all tests in the program, so the old value is put back.
  set_far_heap_budget(budget);
}

TEST(ConsoleControl, EachOperationWritesItsSequence) {
  struct Case {
    const char* name;
    void (*op)();
    const char* bytes;
  } cases[] = {
      {"cursor_show", cursor_show, "\x1b[>5l"},       {"cursor_hide", cursor_hide, "\x1b[>5h"},
      {"fkey_line_show", fkey_line_show, "\x1b[>1l"}, {"fkey_line_hide", fkey_line_hide, "\x1b[>1h"},
      {"cursor_save", cursor_save, "\x1b[s"},         {"cursor_restore", cursor_restore, "\x1b[u"},
      {"beep", beep, "\x07"},
  };
  set_stdout_sink(capture);
  for (const Case& c : cases) {
    captured.clear();
    c.op();
    EXPECT_EQ(captured, c.bytes) << c.name;
  }
  // Without this, later output would still go to capture.
  set_stdout_sink(nullptr);
}

// The sequence takes the row first and counts from 1, while cursor_goto takes the column first and
// counts from 0: column 8, row 9 becomes "10;09", with a leading zero to keep two digits.
TEST(ConsoleControl, CursorGotoWritesTwoDigitRowAndColumn) {
  struct Case {
    int column, row;
    const char* bytes;
  } cases[] = {
      {0, 0, "\x1b[01;01H"},
      {33, 11, "\x1b[12;34H"},
      {79, 24, "\x1b[25;80H"},
      {8, 9, "\x1b[10;09H"},
  };
  set_stdout_sink(capture);
  for (const Case& c : cases) {
    captured.clear();
    cursor_goto(c.column, c.row);
    EXPECT_EQ(captured, c.bytes);
  }
  set_stdout_sink(nullptr);
}

}  // namespace
