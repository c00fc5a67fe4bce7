// Key dispatch of the command loop on texts built in memory.
#include "frame/command_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/loaded_text.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/screen_snapshot.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/host_fixture.h"
#include "system/console.h"
#include "system/file_stamp.h"
#include "system/keys.h"
#include "system/video.h"
#include "text/history.h"
#include "text/text_store.h"

namespace {

// One key press: its bytes, read while CTRL is held or not.
struct Press {
  std::string bytes;
  int ctrl = 0;
};

Press key(const std::string& bytes) { return {bytes, 0}; }
Press ctrl(char letter) { return {std::string(1, static_cast<char>(letter & 0x1F)), 1}; }
Press code(int c) { return {std::string("\x1C", 1) + static_cast<char>(c), 0}; }

void press(const std::vector<Press>& keys) {
  for (const Press& p : keys) {
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(p.bytes.data()), static_cast<int>(p.bytes.size()),
                        p.ctrl);
    int b = read_key();
    dispatch_key(b, ctrl_held());
    EXPECT_SLOT_OK(*current_slot);
    EXPECT_EQ(cursor_problem(*current_slot), "");
  }
  sys_clear_key_queue();
}

class CommandLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    if (!popup_stack.base_view) {
      ASSERT_EQ(screen_setup(), 0);
    }
  }
  void TearDown() override {
    reset_program_state();
  }
};

struct Case {
  const char* what;
  std::string before;
  LineNo line;
  int column;
  std::vector<Press> keys;
  std::string after;
  LineNo want_line;
  int want_column;
  int modified;
  int free_mode = 0;
};

void run_cases(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.what);
    build_text(0, k.before);
    current_slot->free_mode = static_cast<int16_t>(k.free_mode);
    place_cursor(k.line, k.column);
    press(k.keys);
    EXPECT_EQ(render_text(*current_slot), k.after);
    EXPECT_EQ(current_slot->cursor_line, k.want_line);
    EXPECT_EQ(current_slot->cursor_column, k.want_column);
    EXPECT_EQ(current_slot->modified, k.modified);
  }
}

}  // namespace

TEST_F(CommandLoopTest, CommandNumberFirstMatchWins) {
  EXPECT_EQ(command_number(0x05), 1);
  EXPECT_EQ(command_number(0x19), 9);
  EXPECT_EQ(command_number(0x0D), 0);
  settings.delline = 0x05;  // the same key as lineup
  EXPECT_EQ(command_number(0x05), 1);
  settings.lineup = 0x01;
  EXPECT_EQ(command_number(0x05), 9);
}

TEST_F(CommandLoopTest, ControlKeys) {
  const Case cases[] = {
      {"Ctrl+D, Ctrl+X, Ctrl+S, Ctrl+E move", "abc$|def$|", 1, 1, {ctrl('D'), ctrl('X'), ctrl('D'), ctrl('S'), ctrl('E')},
       "abc$|def$|", 1, 2, 0},
      {"Ctrl+G deletes the character", "abc$|", 1, 2, {ctrl('G')}, "ac$|", 1, 2, 1},
      {"Ctrl+G beyond the end does nothing at all", "abc$|", 1, 9, {ctrl('G')}, "abc$|", 1, 9, 0, 1},
      {"Ctrl+N inserts a line", "abc$|", 1, 2, {ctrl('N')}, "$|abc$|", 1, 1, 1},
      {"Ctrl+Y deletes the line", "abc$|def", 1, 2, {ctrl('Y')}, "def", 1, 2, 1},
      {"Ctrl+M, Ctrl+I, Ctrl+H do nothing", "abc$|", 1, 2, {ctrl('M'), ctrl('I'), ctrl('H')}, "abc$|", 1, 2, 0},
      {"a letter read with CTRL held is not typed", "abc$|", 1, 2, {{"q", 1}}, "abc$|", 1, 2, 0},
      // The prefix of a programmed key read with CTRL held is ignored; its
      // code byte then comes as an ordinary byte and is typed.
      {"programmed key with CTRL held", "abc$|", 1, 2, {{"\x1C", 1}, key("\x3B")}, "a;bc$|", 1, 3, 1},
  };
  run_cases(cases, std::size(cases));
}

TEST_F(CommandLoopTest, FixedKeys) {
  const Case cases[] = {
      {"BS deletes the character before the cursor", "abc$|", 1, 3, {key("\x08")}, "ac$|", 1, 2, 1},
      {"BS at column 1 joins with the line above", "abc$|def", 2, 1, {key("\x08")}, "abcdef", 1, 4, 1},
      {"BS at the very beginning changes nothing", "abc", 1, 1, {key("\x08")}, "abc", 1, 1, 0},
      {"TAB inserts a tab", "abc$|", 1, 2, {key("\t")}, "a~~~~~~~bc$|", 1, 9, 1},
      {"CR splits the line", "abcd$|", 1, 3, {key("\r")}, "ab$|cd$|", 2, 1, 1},
      {"free: CR beyond the end of a middle record", "abc$|def", 1, 20, {key("\r")}, "abc$|$|def", 2, 1, 1, 1},
      {"free: CR beyond the end of the last record", "abc$|def", 2, 20, {key("\r")}, "abc$|def$|", 3, 1, 1, 1},
      {"free: CR beyond a record whose line runs on into the next", "ab~~~~~~|cd$|", 1, 20, {key("\r")},
       "ab~~~~~~$|cd$|", 2, 1, 1, 1},
      {"free: CR beyond a line ending in a double-byte character", "<82A0>", 1, 20, {key("\r")}, "<82A0>$|", 2, 1,
       1, 1},
      {"free: CR beyond a record ending in a character whose second half is 0x0D", "a<810D>|cd$|", 1, 20,
       {key("\r")}, "a<810D>$|cd$|", 2, 1, 1, 1},
      {"ESC does nothing", "abc$|", 1, 2, {key("\x1B")}, "abc$|", 1, 2, 0},
      {"a typed byte", "abc$|", 1, 2, {key("x")}, "axbc$|", 1, 3, 1},
      {"a control code is typed too", "abc$|", 1, 2, {key("\x01")}, "a<01>bc$|", 1, 3, 1},
      {"half-width katakana is one byte", "abc$|", 1, 2, {key("\xB1")}, "a<B1>bc$|", 1, 3, 1},
      {"a kanji reads its second byte", "abc$|", 1, 2, {key("\x88\x9F")}, "a<889F>bc$|", 1, 4, 1},
  };
  run_cases(cases, std::size(cases));
}

TEST_F(CommandLoopTest, ProgrammedKeys) {
  std::string many;
  for (int i = 0; i < 60; ++i) many += "x$|";
  const Case cases[] = {
      {"arrows", "abc$|def$|", 1, 1, {code(0x3C), code(0x3B), code(0x39), code(0x3A), code(0x3B)}, "abc$|def$|", 1, 2,
       0},
      {"DEL deletes", "abc$|", 1, 1, {code(0x38)}, "bc$|", 1, 1, 1},
      {"free: DEL beyond the end marks the text modified", "abc$|", 1, 9, {code(0x38)}, "abc$|", 1, 9, 1, 1},
      {"DEL that pads the record moves on past the filler", rep(79, 'a') + "z+|<82A0>c$|", 1, 80, {code(0x38)},
       rep(79, 'a') + "=|<82A0>c$|", 2, 1, 1},
      {"ROLL UP pages down", many, 1, 1, {code(0x35)}, many, 23, 1, 0},
      {"ROLL DOWN after ROLL UP", many, 1, 1, {code(0x35), code(0x36)}, many, 1, 1, 0},
      {"HOME goes to the top", many, 30, 1, {code(0x3D)}, many, 1, 1, 0},
      {"SHIFT+HOME goes to the bottom", many, 3, 1, {code(0x3F)}, many, 61, 1, 0},
      {"SHIFT+HOME then HOME", many, 3, 1, {code(0x3F), code(0x3D)}, many, 1, 1, 0},
      {"F7 and shifted keys do nothing", "abc$|", 1, 2, {code(0x27), code(0x2B), code(0x34)}, "abc$|", 1, 2, 0},
      {"HELP goes to the end of the line", "abc$|", 1, 2, {code(0x3E)}, "abc$|", 1, 4, 0},
      {"F6 and F8 to F10 without their commands do nothing", "abc$|", 1, 2,
       {code(0x26), code(0x28), code(0x29), code(0x2A)}, "abc$|", 1, 2, 0},
  };
  run_cases(cases, std::size(cases));
}

TEST_F(CommandLoopTest, InsSwitchesTheMode) {
  build_text(0, "abc$|");
  press({code(0x37), key("x")});
  EXPECT_EQ(current_slot->insert_mode, 0);
  EXPECT_EQ(render_text(*current_slot), "xbc$|");
  press({code(0x37), key("y")});
  EXPECT_EQ(current_slot->insert_mode, 1);
  EXPECT_EQ(render_text(*current_slot), "xybc$|");
}

// The region keys reach the region commands: F9 and F10 mark, F8 opens the
// region menu (R clears), F8 and F6 without a region or a hold show their
// notice, which waits for a key.
TEST_F(CommandLoopTest, RegionKeysReachTheRegionCommands) {
  build_text(0, "a$|b$|c$|d");
  console_take_bells();
  press({code(0x29), ctrl('x'), ctrl('x'), code(0x2A)});
  EXPECT_EQ(current_slot->region_start_line, 1);
  EXPECT_EQ(current_slot->region_end_line, 3);
  press({key("\x1C\x28R")});
  EXPECT_EQ(current_slot->region_start_line, 0);
  EXPECT_EQ(console_take_bells(), 0);
  press({key("\x1C\x28q"), key("\x1C\x26q")});
  EXPECT_EQ(console_take_bells(), 2);
  EXPECT_EQ(render_text(*current_slot), "a$|b$|c$|d");
  EXPECT_EQ(popup_stack.count, 1);
}

// The whole loop: it draws, reads keys until the quit flag is set and then
// returns without reading further.
TEST_F(CommandLoopTest, LoopRunsUntilQuit) {
  build_text(0, "abc$|def");
  // F5 E quits; the modified text is then offered for saving (N declines)
  std::string keys = "xy\x1C\x25" "ENzz";
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
  current_slot->modified = 0;
  command_loop();
  EXPECT_EQ(render_text(*current_slot), "xyabc$|def");
  EXPECT_EQ(current_slot->modified, 1);
  EXPECT_EQ(read_key(), 'z');  // the rest was not read
  sys_clear_key_queue();
  // The text row shows the typed bytes.
  EXPECT_EQ(vram_char(1 * ROW_BYTES + 0) & 0xFF, 'x');
  EXPECT_EQ(vram_char(1 * ROW_BYTES + 2) & 0xFF, 'y');
}

// ESC at an exit question: the loop goes on with every text as it was, the
// texts after it unasked; the next exit asks again.
TEST_F(CommandLoopTest, EscAtAnExitQuestionKeepsTheEditorRunning) {
  const struct {
    const char* what;
    int16_t second_modified;  // text 1 modified from the start
    std::string answers;      // at the first exit
    std::string declines;     // at the second exit: N for each modified text
  } cases[] = {
      {"ESC at the first text", 0, "\x1B", "N"},
      {"ESC at the first text, the second unasked", 1, "\x1B", "NN"},
      {"N at the first text, ESC at the second", 1, "N\x1B", "NN"},
      {"ESC on the no item", 0, std::string("\x1C\x3C\x1B", 3), "N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(1, "two$|");
    build_text(0, "one$|");
    text_count = 2;
    slots[0].modified = 0;
    slots[1].modified = c.second_modified;
    // Typed into text 0, F5 E quits, the answers; typed again, quit again
    // and decline.
    std::string keys = "x\x1C\x25" "E" + c.answers + "y\x1C\x25" "E" + c.declines + "zz";
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
    command_loop();
    EXPECT_EQ(render_text(slots[0]), "xyone$|");
    EXPECT_EQ(render_text(slots[1]), "two$|");
    EXPECT_EQ(slots[0].modified, 1);
    EXPECT_EQ(slots[1].modified, c.second_modified);
    EXPECT_EQ(text_count, 2);
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(read_key(), 'z');  // the loop ended at the second exit
    sys_clear_key_queue();
    free_text(1);
  }
}

TEST_F(CommandLoopTest, LoopWithoutAnyTextReturnsWhenTheSelectorIsCancelled) {
  WorkingTempDir dir;
  // ESC at the pattern, or the pattern deleted
  for (const char* keys : {"\x1B", "\x08\x08\x08\x1C\x38\x1C\x38\x1C\x38\r"}) {
    SCOPED_TRACE(keys);
    clear_slot(0);
    text_count = 0;
    std::string k = std::string(keys) + "z";
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(k.data()), static_cast<int>(k.size()), 0);
    command_loop();
    EXPECT_EQ(text_count, 0);
    EXPECT_EQ(slots[0].first, nullptr);
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(read_key(), 'z');  // nothing read after the cancel
    sys_clear_key_queue();
  }
}

// Where the hardware cursor stands each time the loop waits for a key: on
// the cursor's cell of the current text's window, below its status row.
namespace {

struct Seen {
  int byte, row, column;
  bool visible;
};
std::vector<Seen> seen;

void note_cursor(int byte) {
  const ConsoleState& c = console_state();
  seen.push_back({byte, c.row, c.column, c.cursor_visible});
}

}  // namespace

TEST_F(CommandLoopTest, CursorStandsOnTheCurrentWindowsCell) {
  for (int split : {1, 0}) {
    SCOPED_TRACE(split);
    build_text(1, "one$|two$|three");
    place_cursor(2, 3);
    build_text(0, "a$|b$|cdefg$|h");
    place_cursor(3, 5);
    text_count = 2;
    split_display = static_cast<int16_t>(split);
    // F1 M makes the second text current, F5 E leaves, N N decline the
    // saves.
    seen.clear();
    sys_set_key_queue_observer(note_cursor);
    std::string keys = "x\x1C\x21My\x1C\x25" "ENN";
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
    command_loop();
    sys_set_key_queue_observer(nullptr);
    sys_clear_key_queue();
    int second_row = split ? 12 + 1 : 1;  // below the second window's status row
    const Seen want[] = {
        {'x', 3, 4, true},
        {0x1C, 3, 5, true},
        {0x21, 3, 5, false},  // the code byte is read with the cursor hidden
        {'y', second_row + 1, 2, true},
        {0x1C, second_row + 1, 3, true},
        {0x25, second_row + 1, 3, false},
    };
    // The loop's own reads; the menus' (M, E, N, N) come between and after.
    const size_t loop_reads[] = {0, 1, 2, 4, 5, 6};
    ASSERT_EQ(seen.size(), 10u);
    for (size_t i = 0; i < std::size(want); ++i) {
      SCOPED_TRACE(i);
      const Seen& got = seen[loop_reads[i]];
      EXPECT_EQ(got.byte, want[i].byte);
      EXPECT_EQ(got.row, want[i].row);
      EXPECT_EQ(got.column, want[i].column);
      EXPECT_EQ(got.visible, want[i].visible);
    }
    if (split) {
      EXPECT_EQ(window_height, 12);
    }
    window_height = 24;
    free_text(1);
  }
}

// Starting without a text: the load command's result decides whether the
// loop reports, leaves quietly or edits the text it opened.
TEST_F(CommandLoopTest, LoopWithoutATextOpensOne) {
  WorkingTempDir dir;
  dir.write("new.txt", "new\r\n");
  dir.mkdir("sub");
  const struct {
    const char* what;
    std::string keys;    // at the pattern prompt and in the listing
    int bells;           // the report beeps
    int16_t want_count;  // text_count afterwards
  } cases[] = {
      // The listing: 名前入力 ドライブ変更 ..\ new.txt sub\ ; the name
      // "sub" typed names a directory.
      {"a failed open is reported, the report takes a key", "\r\rsub\rk", 1, 0},
      {"an opened text is edited", "\r\x1C\x3B\x1C\x3B\x1C\x3B\r", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    free_text(0);
    clear_slot(0);
    clear_slot(1);
    text_count = 0;
    console_take_bells();
    // an opened text gets "k" typed into it, then F5 E quits and N declines
    // the save
    std::string keys = c.keys + (c.want_count ? "k\x1C\x25" "ENz" : "z");
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
    window_height = 12;  // the loop sets the height itself
    command_loop();
    EXPECT_EQ(console_take_bells(), c.bells);
    EXPECT_EQ(read_key(), 'z');
    sys_clear_key_queue();
    EXPECT_EQ(text_count, c.want_count);
    EXPECT_EQ(popup_stack.count, 1);
    if (c.want_count) {
      EXPECT_EQ(render_text(slots[0]), "knew$|");
      EXPECT_EQ(std::string(slots[0].base_name), "new.txt");
      EXPECT_EQ(current_slot, &slots[0]);
      EXPECT_EQ(window_height, 24);
    } else {
      EXPECT_EQ(slots[0].first, nullptr);
    }
  }
}

// The status marks as the loop shows them each time it waits for a key:
// they follow the modified flag through typing, saving, undo and redo, and
// in split display stand on the current text's row.
TEST_F(CommandLoopTest, StatusMarksFollowTheTextsState) {
  TempDir dir;
  const std::string none = "    ", mod = sj("変更"), cur = sj("ｶﾚﾝﾄ");
  auto marks = [](const std::string& current, const std::string& modified, const char* width) {
    return current + " " + modified + " " + sj("ﾀﾌﾞ ") + width;
  };
  struct Wait {
    size_t read;  // index among the reads of queued bytes
    std::string row0, row12;
  };
  const struct {
    const char* what;
    int16_t split, count;
    std::string keys;
    std::vector<Wait> waits;
  } cases[] = {
      {"typed, saved, undone and redone to the saved state",
       0,
       1,
       // x; F2 S Y saves; F7 takes x back (the saved text had it); SHIFT+F7
       // brings it back; y; F5 E, N declines the save
       std::string("x\x1C\x22SY\x1C\x27\x1C\x31y\x1C\x25") + "EN",
       {{0, marks(none, none, "08"), ""},
        {1, marks(none, mod, "08"), ""},
        {5, marks(none, none, "08"), ""},
        {7, marks(none, mod, "08"), ""},
        {9, marks(none, none, "08"), ""},
        {10, marks(none, mod, "08"), ""}}},
      {"split display, each text current in turn",
       1,
       2,
       // a into text 0; F1 M; b into text 1; F1 M; F5 E, N N
       std::string("a\x1C\x21Mb\x1C\x21M\x1C\x25") + "ENN",
       {{0, marks(cur, none, "08"), marks(none, none, "04")},
        {1, marks(cur, mod, "08"), marks(none, none, "04")},
        {4, marks(none, mod, "08"), marks(cur, none, "04")},
        {5, marks(none, mod, "08"), marks(cur, mod, "04")},
        {8, marks(cur, mod, "08"), marks(none, mod, "04")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a.txt", "abc\r\n");
    if (c.count == 2) build_text(1, "two$|", 4);
    build_text(0, "abc$|");
    set_text_path(&slots[0], dir.dos("a.txt").c_str());
    file_stamp_of(slots[0].path, &slots[0].file);  // the text shows the file as it is
    text_count = c.count;
    split_display = c.split;
    start_snapshots();
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(c.keys.data()), static_cast<int>(c.keys.size()), 0);
    command_loop();
    stop_snapshots();
    sys_clear_key_queue();
    ASSERT_EQ(snapshots().size(), c.keys.size());
    for (const Wait& w : c.waits) {
      SCOPED_TRACE(w.read);
      const ScreenSnapshot& shot = snapshots()[w.read];
      EXPECT_EQ(snapshot_row(shot, 0, 40, 16), w.row0);
      if (!w.row12.empty()) {
        EXPECT_EQ(snapshot_row(shot, 12, 40, 16), w.row12);
      }
      bool sign = w.row0.compare(0, 4, cur) == 0;
      EXPECT_EQ(shot.attr(40, 0), sign ? 0x61 : 0x65);
    }
    EXPECT_EQ(dir.read("a.txt"), c.count == 1 ? "xabc\r\n" : "abc\r\n");
    free_text(1);
    split_display = 0;
  }
}

// Pasted text goes in as typed but without the return key's indentation,
// and one undo takes all of it back; a key typed after it is a key again.
TEST_F(CommandLoopTest, PastedTextKeepsItsOwnIndentationAndIsOneStep) {
  const struct {
    const char* what;
    std::string before;
    LineNo line;
    int column;
    int16_t insert_mode;
    std::string pasted;  // as the terminal hands it over: CR for each line break
    std::string after;   // with the "!" typed after the paste
  } cases[] = {
      {"indented lines into the middle of an indented line", "    head$|    tail$|", 1, 9, 1,
       "\r    one\r        two\r    three", "    head$|    one$|        two$|    three!$|    tail$|"},
      {"a tab stays a tab", "x$|", 1, 1, 1, "\ta\r\tb\r", "~~~~~~~~a$|~~~~~~~~b$|!x$|"},
      {"kanji and kana", "$|", 1, 1, 1, "\x8a\xbf\xb6\r", "<8ABF><B6>$|!$|"},
      {"overwrite mode overwrites", "abcdef$|", 1, 1, 0, "XY", "XY!def$|"},
      {"a line longer than a row", "$|", 1, 1, 1, std::string(100, 'q') + "\r",
       rep(80, 'q') + "+|" + rep(20, 'q') + "$|!$|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, c.before);
    text_count = 1;
    current_slot->indent_mode = 1;
    current_slot->insert_mode = c.insert_mode;
    current_slot->modified = 0;
    place_cursor(c.line, c.column);
    sys_queue_pasted_bytes(reinterpret_cast<const unsigned char*>(c.pasted.data()), static_cast<int>(c.pasted.size()));
    // "!" typed after it, then F5 E and N at the save question
    const std::string keys = "!\x1C\x25" "ENz";
    sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
    command_loop();
    EXPECT_EQ(read_key(), 'z');
    sys_clear_key_queue();
    EXPECT_EQ(render_text(slots[0]), c.after);
    EXPECT_EQ(slots[0].modified, 1);
    EXPECT_SLOT_OK(slots[0]);
    // The "!" is a step of its own, the whole paste one more.
    EXPECT_EQ(history_undo_steps(0), 2);
    ASSERT_EQ(history_undo(0), 0);
    ASSERT_EQ(history_undo(0), 0);
    EXPECT_EQ(render_text(slots[0]), c.before);
    EXPECT_EQ(slots[0].modified, 0);
    EXPECT_EQ(slots[0].cursor_line, c.line);
    EXPECT_EQ(slots[0].cursor_column, c.column);
  }
}
