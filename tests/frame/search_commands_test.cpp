// The three commands of the string menu with their prompts, highlights,
// questions and notices, on texts built in memory and keys queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "frame/command_loop.h"
#include "frame/menu_commands.h"
#include "frame/search_commands.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "support/fresh_screen.h"
#include "support/key_feed.h"
#include "support/program_state.h"
#include "support/screen_snapshot.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/console.h"
#include "system/far_heap.h"
#include "system/std_output.h"
#include "text/history.h"

namespace {

constexpr int CODE_F3 = 0x23;
constexpr char SENTINEL = 0x7E;

class SearchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    split_display = 1;
    saved_budget = far_heap_budget();
  }
  void TearDown() override {
    stop_snapshots();
    sys_clear_key_queue();
    set_far_heap_budget(saved_budget);
    reset_program_state();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // A text as the command loop shows it before F3.
  void open_text(const std::string& desc) {
    build_text(0, desc);
    draw_status_line(0);
    draw_text_window(0);
  }

  // Runs the string menu's item `letter` with `keys` (the item's letter
  // first); every key must be read, none past them.
  void run_item(char letter, const std::string& keys) {
    console_take_bells();
    start_snapshots();
    feed_keys(std::string(1, letter) + keys + SENTINEL);
    function_key_menu(CODE_F3);
    stop_snapshots();
    EXPECT_EQ(read_key(), SENTINEL) << "the command read too few or too many keys";
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_SLOT_OK(*current_slot);
  }

  // The snapshot taken when the key at `index` of the keys (after the
  // menu's letter) was read.
  const ScreenSnapshot& at_key(size_t index) const { return snapshots().at(index + 1); }
  std::string text_at(size_t index, int row, int column, int n) const {
    return snapshot_row(at_key(index), row, column, n);
  }
  // Which of the cells column..column+n-1 of a row are highlighted.
  std::string highlight_at(size_t index, int row, int column, int n) const {
    std::string out;
    for (int c = column; c < column + n; ++c) out += at_key(index).attr(c, row) == settings.txtcolor + 4 ? '#' : '.';
    return out;
  }

  unsigned long long saved_budget = 0;
};

std::string lines(int n, int foo_at_1, int foo_at_2) {
  std::string desc;
  for (int i = 1; i <= n; ++i) {
    desc += i == foo_at_1 || i == foo_at_2 ? "a foo" : "line " + std::to_string(i);
    desc += "$|";
  }
  return desc;
}

const std::string SEARCH_PROMPT = sj("検索する文字列を入力してください。( 255 文字以内 )");
const std::string REPLACE_PROMPT = sj("置換する文字列を入力してください。( 255 文字以内 )");
const std::string CONTINUE_QUESTION = sj("検索を続けますか？");
const std::string REPLACE_QUESTION = sj("置換しますか？");

}  // namespace

TEST_F(SearchCommands, PromptsAskForTheStringsAndAnEmptyOneEndsTheCommand) {
  open_text("foo$|");
  struct Case {
    const char* what;
    char item;
    std::string keys;
    bool second_prompt;
  } cases[] = {
      {"search: ESC in the prompt", 'F', "abc\x1B", false},
      {"replace all: ESC for the search string", 'R', "\x1B", false},
      {"replace all: ESC for the replacement", 'R', "foo\r\x1B", true},
      {"confirmation: ESC for the replacement", 'S', "foo\rX\x1B", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_item(c.item, c.keys);
    EXPECT_EQ(render_text(*current_slot), "foo$|");
    EXPECT_EQ(current_slot->modified, 0);
    EXPECT_EQ(console_take_bells(), 0);
    EXPECT_EQ(text_at(0, 10, 14, 52), SEARCH_PROMPT + "  ");
    EXPECT_EQ(at_key(0).cell(19, 13), GLYPH_VLINE);  // the field's window
    if (c.second_prompt) {
      size_t k = 4;  // "foo" and CR
      EXPECT_EQ(text_at(k, 11, 14, 52), REPLACE_PROMPT + "  ");
      EXPECT_EQ(at_key(k).cell(19, 15), GLYPH_VLINE);
      // The search prompt has been closed.
      EXPECT_NE(text_at(k, 10, 14, 52), SEARCH_PROMPT + "  ");
    }
  }
}

TEST_F(SearchCommands, SearchHighlightsEachMatchAndLeavesTheCursorWhereTheUserStopped) {
  open_text("abc foo$|xx$|foo bar$|");
  run_item('F', "foo\ryn");
  // The first question: the match in row 1 is highlighted, the question is
  // below it.
  EXPECT_EQ(highlight_at(4, 1, 0, 10), "....###...");
  EXPECT_EQ(text_at(4, 16, 31, 18), CONTINUE_QUESTION);
  EXPECT_EQ(text_at(4, 19, 37, 9), sj("Y/ は  い"));
  // Yes: the window is drawn again and the second match is highlighted.
  EXPECT_EQ(highlight_at(5, 1, 0, 10), "..........");
  EXPECT_EQ(highlight_at(5, 3, 0, 10), "###.......");
  EXPECT_EQ(console_take_bells(), 2);
  const TextSlot& s = *current_slot;
  EXPECT_EQ(s.cursor_line, 3);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_EQ(s.current, record_at(s, 3));
  EXPECT_EQ(s.top_line, 1);
  EXPECT_EQ(s.modified, 0);
}

TEST_F(SearchCommands, TheQuestionGoesAboveAMatchInTheLowerHalf) {
  open_text(lines(30, 20, 0));
  run_item('F', "foo\r\x1B");
  EXPECT_EQ(highlight_at(4, 20, 0, 6), "..###.");
  EXPECT_EQ(text_at(4, 3, 31, 18), CONTINUE_QUESTION);
  EXPECT_EQ(text_at(4, 6, 37, 9), sj("Y/ は  い"));
  // ESC leaves the cursor on the match.
  EXPECT_EQ(current_slot->cursor_line, 20);
  EXPECT_EQ(current_slot->cursor_column, 3);
}

TEST_F(SearchCommands, MatchesBelowTheWindowComeToItsMiddleAndTheWindowGoesBackWhenNothingMoreIsFound) {
  open_text(lines(100, 50, 80));
  place_cursor(5, 2);
  LineRec* top = current_slot->top_record;
  run_item('F', "foo\ryy ");
  // Line 50 on the window's 12th text row: top line 39.
  EXPECT_EQ(highlight_at(4, 12, 0, 6), "..###.");
  EXPECT_EQ(text_at(4, 12, 0, 5), "a foo");
  EXPECT_EQ(text_at(4, 1, 0, 7), "line 39");
  EXPECT_EQ(text_at(4, 16, 31, 18), CONTINUE_QUESTION);
  // Line 80 likewise: top line 69.
  EXPECT_EQ(highlight_at(5, 12, 0, 6), "..###.");
  EXPECT_EQ(text_at(5, 1, 0, 7), "line 69");
  // Nothing more: the notice waits for a key.
  EXPECT_EQ(text_at(6, 10, 27, 26), sj("見つかりません。") + rep(10, ' '));
  EXPECT_EQ(text_at(6, 11, 27, 26), sj("何かキーを押してください。"));
  EXPECT_EQ(console_take_bells(), 3);
  const TextSlot& s = *current_slot;
  EXPECT_EQ(s.top_line, 1);
  EXPECT_EQ(s.top_record, top);
  EXPECT_EQ(s.cursor_line, 5);
  EXPECT_EQ(s.cursor_column, 2);
}

TEST_F(SearchCommands, AMatchOverTwoRecordsIsHighlightedOnTwoRows) {
  open_text(rep(78, 'x') + "fo+|o!$|");
  run_item('F', "foo\rn");
  EXPECT_EQ(highlight_at(4, 1, 76, 4), "..##");
  EXPECT_EQ(highlight_at(4, 2, 0, 3), "#..");
  EXPECT_EQ(current_slot->cursor_line, 1);
  EXPECT_EQ(current_slot->cursor_column, 79);
}

TEST_F(SearchCommands, TheHighlightOfTheSecondWindowIsOnItsOwnRows) {
  build_text(0, "foo$|");
  build_text(1, "abc$|xfoo$|");
  window_height = 12;
  draw_text_window(0);
  draw_text_window(1);
  run_item('F', "foo\rn");
  // Text 1's window begins on row 12; line 2 is on row 14, in the lower
  // half: the question goes above.
  EXPECT_EQ(highlight_at(4, 14, 0, 5), ".###.");
  EXPECT_EQ(highlight_at(4, 1, 0, 5), ".....");
  EXPECT_EQ(text_at(4, 3, 31, 18), CONTINUE_QUESTION);
  EXPECT_EQ(render_text(slots[0]), "foo$|");
  EXPECT_EQ(current_slot->cursor_line, 2);
  EXPECT_EQ(current_slot->cursor_column, 2);
}

TEST_F(SearchCommands, ReplaceAllCountsTheReplacementsAndMovesNothing) {
  open_text("ABAB$|");
  run_item('R', "AB\rABAB\r ");
  // "AB", CR, "ABAB", CR: the count waits for the key after them.
  EXPECT_EQ(text_at(8, 10, 24, 32), "00002" + sj(" 個の文字列を置換しました。"));
  EXPECT_EQ(text_at(8, 11, 24, 32), sj("何かキーを押してください。") + rep(6, ' '));
  EXPECT_EQ(console_take_bells(), 1);
  EXPECT_EQ(render_text(*current_slot), "ABABABAB$|");
  EXPECT_EQ(current_slot->cursor_column, 1);
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_EQ(current_slot->modified, 1);
}

TEST_F(SearchCommands, NoMatchCountsNoReplacements) {
  open_text("abc$|");
  run_item('R', "foo\rbar\r ");
  EXPECT_EQ(text_at(8, 10, 24, 5), "00000");
  EXPECT_EQ(current_slot->modified, 0);
}

TEST_F(SearchCommands, ACountOfSixDigitsWidensTheWindow) {
  std::string desc;
  for (int i = 0; i < 100000; ++i) desc += "foo$|";
  open_text(desc);
  run_item('R', "foo\rx\r ");
  EXPECT_EQ(text_at(6, 10, 23, 33), "100000" + sj(" 個の文字列を置換しました。"));
  EXPECT_EQ(record_at(*current_slot, 100000)->text[0], 'x');
}

TEST_F(SearchCommands, ReplaceWithConfirmationAnsweredYesNoAndEsc) {
  open_text("foo foo foo foo$|");
  run_item('S', "foo\rX\ryn\x1B");
  EXPECT_EQ(render_text(*current_slot), "X foo foo foo$|");
  // "foo", CR, "X", CR, then the questions.
  EXPECT_EQ(text_at(6, 16, 33, 14), REPLACE_QUESTION);
  EXPECT_EQ(highlight_at(6, 1, 0, 8), "###.....");
  EXPECT_EQ(highlight_at(7, 1, 0, 8), "..###...");  // after the replacement, drawn anew
  EXPECT_EQ(text_at(7, 1, 0, 5), "X foo");
  EXPECT_EQ(highlight_at(8, 1, 0, 10), "......###.");
  EXPECT_EQ(console_take_bells(), 3);
  // ESC leaves the cursor on the match it was asked about.
  EXPECT_EQ(current_slot->cursor_column, 7);
  EXPECT_EQ(current_slot->modified, 1);
}

TEST_F(SearchCommands, DecliningResumesAfterTheMatchWhateverTheReplacement) {
  open_text("aaaa$|");
  run_item('S', "aa\rxyz\rny ");
  EXPECT_EQ(render_text(*current_slot), "aaxyz$|");
}

TEST_F(SearchCommands, ConfirmedReplacementsThenNothingFoundPutTheCursorAndWindowBack) {
  open_text(lines(100, 50, 80));
  place_cursor(3, 1);
  run_item('S', "foo\rbar\ryy ");
  EXPECT_EQ(render_text(*current_slot).find("foo"), std::string::npos);
  EXPECT_EQ(current_slot->top_line, 1);
  EXPECT_EQ(current_slot->cursor_line, 3);
  EXPECT_EQ(text_at(10, 10, 27, 16), sj("見つかりません。"));
}

// --- Memory ----------------------------------------------------------------

namespace {

void leave_room_for(int records) {
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE + records * sizeof(LineRec) - 1);
}

const std::string full_line = rep(75, 'x') + "foo$|";

}  // namespace

TEST_F(SearchCommands, ReplaceAllShowsTheCountThenTheMemoryError) {
  open_text(full_line + full_line + full_line);
  leave_room_for(2);
  run_item('R', "foo\rbarbaz\r  ");
  set_far_heap_budget(saved_budget);
  EXPECT_EQ(text_at(11, 10, 24, 5), "00001");
  EXPECT_NE(text_at(12, 13, 0, 80).find(sj("メモリがいっぱいです")), std::string::npos) << text_at(12, 13, 0, 80);
  EXPECT_EQ(render_text(*current_slot), rep(75, 'x') + "barba+|z$|" + full_line + full_line);
}

TEST_F(SearchCommands, AConfirmedReplacementWithoutMemoryLeavesTheMatchAndTheCursorOnIt) {
  open_text("a$|" + full_line);
  leave_room_for(1);
  run_item('S', "foo\rbarbaz\ry ");
  set_far_heap_budget(saved_budget);
  EXPECT_NE(text_at(12, 13, 0, 80).find(sj("メモリがいっぱいです")), std::string::npos) << text_at(12, 13, 0, 80);
  EXPECT_EQ(render_text(*current_slot), "a$|" + full_line);
  EXPECT_EQ(current_slot->modified, 0);
  EXPECT_EQ(current_slot->cursor_line, 2);
  EXPECT_EQ(current_slot->cursor_column, 76);
}

// SHIFT+F3 searches again for the last search string, from just after the
// cursor, as F3 F goes on; without a last string it is F3 F.
TEST_F(SearchCommands, ShiftF3SearchesAgainFromJustAfterTheCursor) {
  const std::string again("\x1C\x2D", 2);
  struct Step {
    const char* what;
    char item;         // a string menu item first, or 0 for SHIFT+F3 alone
    std::string keys;  // after SHIFT+F3 (or the item's letter)
    LineNo line;
    int column;
    int bells;
    std::string highlight = "";  // row 1, columns 0-11, at the first question
  };
  const struct {
    const char* what;
    std::string text;
    int free_mode;
    std::vector<Step> steps;
  } cases[] = {
      {"without a last string: F3 F's prompt",
       "foo bar foo$|xx$|foo$|",
       0,
       {{"the prompt, then N at the first match", 0, "foo\rn", 1, 1, 1, "###........."},
        {"again: the match after the cursor's", 0, "n", 1, 9, 1, "........###."},
        {"again: the next line's", 0, "n", 3, 1, 1},
        {"again: nothing more; the cursor stays", 0, " ", 3, 1, 1}}},
      {"the string of F3 F, then yes to go on",
       "foo bar foo$|xx$|foo$|",
       0,
       {{"F3 F", 'F', "foo\rn", 1, 1, 1},
        {"again, yes, then no", 0, "yn", 3, 1, 2, "........###."}}},
      {"ESC at a later prompt keeps the last string",
       "ab ab ab$|",
       0,
       {{"F3 F", 'F', "ab\rn", 1, 1, 1}, {"F3 F given up", 'F', "\x1B", 1, 1, 0}, {"again", 0, "n", 1, 4, 1}}},
      {"the string of a replacement with confirmation",
       "xy xy xy$|",
       0,
       {{"F3 S, ESC at the first match", 'S', "xy\rZ\r\x1B", 1, 1, 1}, {"again", 0, "n", 1, 4, 1}}},
      {"a cursor on a kanji searches from after the whole character",
       "<8ABF><8ABF>a<8ABF>$|",
       0,
       {{"F3 F", 'F', "<8ABF>\rn", 1, 1, 1}, {"again", 0, "n", 1, 3, 1}, {"again", 0, "n", 1, 6, 1}}},
      {"a free cursor beyond its line searches from the next record",
       "ab$|ab$|",
       1,
       {{"F3 F", 'F', "ab\rn", 1, 1, 1}, {"again from beyond the line", 0, "n", 2, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forget_last_search();
    open_text(c.text);
    current_slot->free_mode = static_cast<int16_t>(c.free_mode);
    for (const Step& st : c.steps) {
      SCOPED_TRACE(st.what);
      std::string keys = st.keys;
      // The notation's <HHHH> for a kanji typed into the prompt.
      for (size_t p; (p = keys.find("<8ABF>")) != std::string::npos;) keys.replace(p, 6, "\x8a\xbf");
      if (c.free_mode && st.item == 0) current_slot->cursor_column = 10;
      draw_text_window(0);  // as the loop does before each key: the last highlight goes
      if (st.item) {
        run_item(st.item, keys);
      } else {
        console_take_bells();
        start_snapshots();
        feed_keys(again + keys + SENTINEL);
        dispatch_key(read_key(), ctrl_held());
        stop_snapshots();
        EXPECT_EQ(read_key(), SENTINEL) << "the command read too few or too many keys";
        EXPECT_EQ(popup_stack.count, 1);
      }
      EXPECT_EQ(current_slot->cursor_line, st.line);
      EXPECT_EQ(current_slot->cursor_column, st.column);
      EXPECT_EQ(console_take_bells(), st.bells);
      if (!st.highlight.empty()) {
        // The snapshot of the first answer's read: after the item's letter
        // or the key's two bytes, and the prompt's keys when there is one.
        size_t first_key = st.item ? 1 : 2;
        size_t prompt = st.keys.find('\r');
        size_t at = first_key + (prompt == std::string::npos ? 0 : prompt + 1);
        std::string got;
        for (int col = 0; col < 12; ++col) got += snapshots().at(at).attr(col, 1) == settings.txtcolor + 4 ? '#' : '.';
        EXPECT_EQ(got, st.highlight);
      }
      EXPECT_EQ(render_text(*current_slot), c.text);
      EXPECT_SLOT_OK(*current_slot);
    }
  }
  forget_last_search();
}

// Enter on an empty replacement field replaces each match by nothing; the
// count and undo work as for any replacement, and ESC still gives up.
TEST_F(SearchCommands, AnEmptyReplacementDeletesEachMatch) {
  const std::string long_line = rep(79, 'x') + "=|<8ABF>ab" + rep(76, 'y') + "+|zab$|";
  const struct {
    const char* what;
    std::string text;
    char item;
    std::string keys;  // after the item's letter
    std::string after;
    const char* count;  // shown by replace-all, else null
  } cases[] = {
      {"replace all", "ab ab$|xab$|", 'R', "ab\r\r ", " $|x$|", "00003"},
      {"replace all over records of one line", long_line, 'R', "ab\r\r ",
       rep(79, 'x') + "=|<8ABF>" + rep(76, 'y') + "z$|", "00002"},
      {"replace all, a kanji match", "a<8ABF>b<8ABF>$|", 'R', "<8ABF>\r\r ", "ab$|", "00002"},
      {"confirmation: yes, no, yes", "ab ab ab$|", 'S', "ab\r\ryny ", " ab $|", nullptr},
      {"replace all: ESC for the replacement changes nothing", "ab ab$|", 'R', "ab\r\x1B", "ab ab$|", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_text(c.text);
    std::string keys = c.keys;
    for (size_t p; (p = keys.find("<8ABF>")) != std::string::npos;) keys.replace(p, 6, "\x8a\xbf");
    history_begin(0, STEP_COMMAND);
    run_item(c.item, keys);
    history_end();
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_EQ(current_slot->modified, c.after == c.text ? 0 : 1);
    if (c.count) {
      EXPECT_EQ(text_at(keys.size() - 1, 10, 24, 5), c.count);
    }
    // Undo gives the text back byte for byte.
    while (history_undo(0) == 0) {
    }
    EXPECT_EQ(render_text(*current_slot), c.text);
    EXPECT_EQ(current_slot->modified, 0);
  }
}
