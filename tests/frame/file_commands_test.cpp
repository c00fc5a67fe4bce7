// The file commands over real files: load, save as, insert-read and append
// through the file selector, the save question before them, and the second
// window opened on a chosen file.
#include "frame/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/loaded_text.h"
#include "files/writer.h"
#include "frame/command_fixture.h"
#include "frame/command_loop.h"
#include "frame/menu_commands.h"
#include "frame/window_commands.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/fresh_screen.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/console.h"
#include "system/dos_path.h"
#include "system/file_stamp.h"
#include "system/far_heap.h"
#include "system/file_form.h"
#include "system/host_fixture.h"
#include "system/jis_unicode.h"
#include "system/keys.h"
#include "system/rescue_copies.h"
#include "system/std_output.h"
#include "text/text_store.h"

namespace {

constexpr char SENTINEL = 0x7E;
const std::string CR = "\r";
const std::string ESC = "\x1B";

// The pattern as offered, 名前入力, the name and RETURN.
std::string typed(const std::string& name) { return CR + CR + name + CR; }

void queue(const std::string& keys) {
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(keys.data()), static_cast<int>(keys.size()), 0);
}

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    dos_reset_drives();
    ASSERT_EQ(dos_map_drive(2, dir.path.c_str()), 0);  // C: is the test's directory
    split_display = 1;
    console_take_bells();
  }
  void TearDown() override {
    sys_clear_key_queue();
    reset_program_state();
    set_far_heap_budget(DEFAULT_FAR_HEAP);
    dos_reset_drives();
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // A text of `desc` in slot 0 that belongs to C:\orig.txt.
  void text(const std::string& desc) {
    build_text(0, desc);
    set_text_path(&slots[0], "C:\\orig.txt");
    text_count = 1;
  }

  // Types `keys` through the key dispatch, as the command loop does, each
  // command reading its own.
  void press(const std::string& keys) {
    queue(keys + SENTINEL);
    for (int b; (b = read_key()) != SENTINEL;) dispatch_key(b, ctrl_held());
    sys_clear_key_queue();
    EXPECT_EQ(popup_stack.count, 1) << "a window was left open";
    EXPECT_SLOT_OK(slots[0]);
    EXPECT_EQ(cursor_problem(slots[0]), "");
  }

  // The bytes slot 0 saves as.
  std::string saved() {
    EXPECT_EQ(save_text_file(slots[0].first, slots[0].line_count, "C:\\saved.txt", slots[0].tab_width, slots[0].form), 0);
    return dir.read("saved.txt");
  }

  // Runs `command` with `keys`, which it must read to the last.
  int run(int (*command)(int), const std::string& keys, int slot = 0) {
    queue(keys + SENTINEL);
    int rc = command(slot);
    EXPECT_EQ(read_key(), SENTINEL) << "the command read past its keys, or stopped short";
    sys_clear_key_queue();
    EXPECT_EQ(popup_stack.count, 1) << "a window was left open";
    EXPECT_SLOT_OK(slots[slot]);
    return rc;
  }

  WorkingTempDir dir;
};

TEST_F(FileCommands, LoadReplacesTheTextWithTheChosenFile) {
  dir.write("a.txt", "one\r\ntwo\r\n");
  dir.write("tail.txt", "x\r\ny");
  dir.write("tab.txt", "\tz\n");
  const struct {
    const char* what;
    std::string keys;
    std::string want_text, want_name;
  } cases[] = {
      {"a file chosen in the listing", CR + "\x1C\x3B\x1C\x3B" + CR, "one$|two$|", "a.txt"},
      {"a typed name", typed("tail.txt"), "x$|y", "tail.txt"},
      {"a name found case-blind keeps the case it was typed in", typed("A.TXT"), "one$|two$|", "A.TXT"},
      {"a new name gives an empty text named so", typed("new.txt"), "", "new.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text("old$|text");
    slots[0].modified = 1;
    place_cursor(2, 3);
    EXPECT_EQ(run(load_command, c.keys), 0);
    EXPECT_EQ(render_text(slots[0]), c.want_text);
    EXPECT_EQ(std::string(slots[0].base_name), c.want_name);
    EXPECT_EQ(std::string(slots[0].path), "C:\\" + c.want_name);
    EXPECT_EQ(slots[0].modified, 0);
    EXPECT_EQ(slots[0].cursor_line, 1);
    EXPECT_EQ(slots[0].cursor_column, 1);
    EXPECT_EQ(slots[0].region_start_line, 0);
  }
  EXPECT_FALSE(dir.exists("new.txt")) << "the new file comes with its first save";
}

TEST_F(FileCommands, LoadTakesTheModesAndTabWidthOfTheSettings) {
  dir.write("tab.txt", "\tz\n");
  settings.insmode = 0;
  settings.indmode = 0;
  settings.fremode = 1;
  settings.tabsize = 4;
  text("old");
  slots[0].tab_width = 8;
  EXPECT_EQ(run(load_command, typed("tab.txt")), 0);
  EXPECT_EQ(render_text(slots[0]), "~~~~z$|");
  EXPECT_EQ(slots[0].insert_mode, 0);
  EXPECT_EQ(slots[0].indent_mode, 0);
  EXPECT_EQ(slots[0].free_mode, 1);
  EXPECT_EQ(slots[0].tab_width, 4);
}

TEST_F(FileCommands, ALoadThatFailsOrIsCancelledKeepsTheText) {
  dir.write("big.txt", std::string(3000, '\n'));
  dir.mkdir("sub");
  const struct {
    const char* what;
    std::string keys;
    bool short_heap;
    int want_rc;
    int16_t want_error;
  } cases[] = {
      {"ESC at the pattern", ESC, false, 0, 0},
      {"no memory for the file's records", typed("big.txt"), true, 1, ERR_MEMORY},
      {"a directory's name", typed("sub"), false, 1, ERR_OPEN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text("keep$|me");
    slots[0].modified = 1;
    LineRec* first = slots[0].first;
    error_code = 0;
    if (c.short_heap) set_far_heap_budget(far_heap_budget() - far_heap_free() + 60000);
    EXPECT_EQ(run(load_command, c.keys), c.want_rc);
    set_far_heap_budget(DEFAULT_FAR_HEAP);
    EXPECT_EQ(error_code, c.want_error);
    EXPECT_EQ(render_text(slots[0]), "keep$|me");
    EXPECT_EQ(slots[0].first, first);
    EXPECT_EQ(std::string(slots[0].path), "C:\\orig.txt");
    EXPECT_EQ(slots[0].modified, 1);
  }
}

TEST_F(FileCommands, SaveAsLeavesTheNameAndTheModifiedFlag) {
  dir.mkdir("sub");
  text("one$|two");
  slots[0].modified = 1;
  EXPECT_EQ(run(save_as_command, typed("copy.txt")), 0);
  EXPECT_EQ(dir.read("copy.txt"), "one\r\ntwo");
  EXPECT_EQ(std::string(slots[0].base_name), "orig.txt");
  EXPECT_EQ(slots[0].modified, 1);
  // A save that fails: the result and the error, nothing else changes.
  EXPECT_EQ(run(save_as_command, typed("sub")), 1);
  EXPECT_EQ(error_code, ERR_OPEN);
  EXPECT_EQ(slots[0].modified, 1);
  // Cancelled: nothing written.
  EXPECT_EQ(run(save_as_command, ESC), 0);
  EXPECT_FALSE(dir.exists("orig.txt"));
}

TEST_F(FileCommands, TheSaveQuestionBeforeALoad) {
  dir.write("b.txt", "bee\r\n");
  const struct {
    const char* what;
    std::string keys;  // the text menu's letter, the answer, the selector
    bool orig_is_directory;
    std::string want_text, want_orig;
  } cases[] = {
      {"yes saves, then loads", "LY" + typed("b.txt"), false, "bee$|", "mine"},
      {"no loads without saving", "LN" + typed("b.txt"), false, "bee$|", ""},
      {"ESC cancels the load", "L" + ESC, false, "mine", ""},
      // The directory that took the new text's name counts as a file
      // created meanwhile: yes to writing over it, then the report.
      {"a failing save stops the load", "LYY" + std::string("k"), true, "mine", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.orig_is_directory) dir.mkdir("orig.txt");
    text("mine");
    slots[0].modified = 1;
    queue(c.keys + SENTINEL);
    text_menu();
    EXPECT_EQ(read_key(), SENTINEL);
    sys_clear_key_queue();
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(render_text(slots[0]), c.want_text);
    // The failing save's error report beeps and takes the key "k".
    EXPECT_EQ(console_take_bells(), c.orig_is_directory ? 1 : 0);
    if (!c.orig_is_directory) {
      EXPECT_EQ(dir.read("orig.txt"), c.want_orig);
    }
    if (c.want_text == "mine") {
      EXPECT_EQ(slots[0].modified, 1);
    }
    std::filesystem::remove_all(dir.host("orig.txt"));
  }
}

TEST_F(FileCommands, InsertReadPutsTheFileBeforeTheCursorsLine) {
  dir.write("xy.txt", "x\r\ny\r\n");
  dir.write("open.txt", "x\r\ny");
  const struct {
    const char* what;
    std::string file;
    LineNo line, top;
    std::string want;
    LineNo want_top;
  } cases[] = {
      {"at line 1 the file's first line becomes the text's first", "xy.txt", 1, 1, "x$|y$|a$|b$|c$|d", 1},
      {"on the window's top row below line 1", "xy.txt", 3, 3, "a$|b$|x$|y$|c$|d", 3},
      {"in the middle of the window", "xy.txt", 3, 1, "a$|b$|x$|y$|c$|d", 1},
      {"on the last line", "xy.txt", 4, 1, "a$|b$|c$|x$|y$|d", 1},
      {"a file without a final line break gets one", "open.txt", 2, 1, "a$|x$|y$|b$|c$|d", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text("a$|b$|c$|d");
    slots[0].top_line = c.top;
    slots[0].top_record = record_at(slots[0], c.top);
    place_cursor(c.line, 1);
    EXPECT_EQ(run(insert_read_command, typed(c.file)), 0);
    EXPECT_EQ(render_text(slots[0]), c.want);
    EXPECT_EQ(slots[0].modified, 1);
    EXPECT_EQ(slots[0].cursor_line, c.line) << "the cursor stands on the first inserted line";
    EXPECT_EQ(slots[0].current->text[0], 'x');
    EXPECT_EQ(slots[0].top_line, c.want_top);
    EXPECT_EQ(cursor_problem(slots[0]), "");
    EXPECT_EQ(run(save_as_command, typed("saved.txt")), 0);
    std::string want_file = c.want;
    std::string bytes;
    for (char ch : want_file) bytes += ch == '$' ? std::string("\r\n") : ch == '|' ? std::string() : std::string(1, ch);
    EXPECT_EQ(dir.read("saved.txt"), bytes);
  }
}

// The lines of a file as a text file holds them, each ended by CR LF.
std::string file_of(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

std::string fn(int code) { return std::string(1, static_cast<char>(KEY_PREFIX)) + static_cast<char>(code); }

// Lines put in before the cursor's line by a paste, a region copy or an
// insert-read go in front of the line's first row, whichever row of a long
// line the cursor is on, and their last line ends with a line break; F7
// takes each back and SHIFT+F7 puts it in again. The saved file is
// compared with the list of lines.
TEST_F(FileCommands, LinesPutInBeforeALongLineGoInFrontOfItsFirstRow) {
  dir.write("open.txt", "N1\r\nN2");
  dir.write("closed.txt", "N1\r\nN2\r\n");
  dir.write("long.txt", "N1\r\n" + rep(100, 'Y'));
  const std::string hold = fn(KEY_F8) + "H";
  const struct {
    const char* what;
    LineNo region_end;       // the region from line 1 to this record; 0: none
    std::string keys;        // with the cursor on the long line
    bool hold_first;         // the region is held before the cursor moves
    std::vector<std::string> lines;
  } commands[] = {
      {"paste of a held line", 1, fn(KEY_F6), true, {"held"}},
      {"paste of a held region ending inside the long line", 2, fn(KEY_F6), true, {"held", rep(80, 'X')}},
      {"copy of a line", 1, fn(KEY_F8) + "C", false, {"held"}},
      {"copy of a region ending inside the long line", 2, fn(KEY_F8) + "C", false, {"held", rep(80, 'X')}},
      {"insert-read of a file without a final line break", 0, fn(KEY_F2) + "I" + typed("open.txt"), false,
       {"N1", "N2"}},
      {"insert-read of a file with one", 0, fn(KEY_F2) + "I" + typed("closed.txt"), false, {"N1", "N2"}},
      {"insert-read of a file ending in a long line", 0, fn(KEY_F2) + "I" + typed("long.txt"), false,
       {"N1", rep(100, 'Y')}},
  };
  for (int length : {80, 200}) {
    const std::vector<std::string> lines = {"held", rep(length, 'X'), "tail"};
    const int rows = length / ROW_WIDTH + 1;
    for (const auto& c : commands) {
      for (int row = 1; row <= rows; ++row) {
        SCOPED_TRACE(std::string(c.what) + ", a line of " + std::to_string(length) + ", cursor on its row " +
                     std::to_string(row));
        dir.write("a.txt", file_of(lines));
        ASSERT_TRUE(open_test_text(0, "C:\\a.txt", 8));
        text_count = 1;
        if (c.region_end) {
          place_cursor(1, 1);
          press(fn(KEY_F9));
          place_cursor(c.region_end, 1);
          press(fn(KEY_F10));
          if (c.hold_first) press(hold);
        }
        place_cursor(1 + row, 1);
        press(c.keys);
        std::vector<std::string> want = {lines[0]};
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        want.insert(want.end(), lines.begin() + 1, lines.end());
        EXPECT_EQ(saved(), file_of(want));
        EXPECT_EQ(slots[0].cursor_line, 2) << "the cursor stands on the first line put in";
        press(fn(KEY_F7));
        EXPECT_EQ(saved(), file_of(lines));
        press(fn(KEY_SHIFT_F7));
        EXPECT_EQ(saved(), file_of(want));
      }
    }
  }
}

// Every command that can free the text's last record leaves a place to
// type after its last character, as CTRL-Y does: a full last row is
// followed by an empty one. So does their redo after an undo.
TEST_F(FileCommands, TheTextsEndStaysReachableAfterEveryCommandThatShortensIt) {
  const std::string esc = ESC;
  const struct {
    const char* what;
    std::string file;
    int tab_width;
    LineNo mark_from, mark_to;  // a region first, when mark_from is not 0
    std::string keys;
  } cases[] = {
      {"a region delete from a long line's second row to the end", "a1\r\n" + rep(100, 'x') + "\r\nz3\r\n", 8, 3,
       5, fn(KEY_F8) + "D"},
      {"a region delete from a full line's line-end row to the end", "a1\r\n" + rep(80, 'x') + "\r\nz3\r\n", 8, 3,
       5, fn(KEY_F8) + "D"},
      {"a replace-all that shortens the last line to a full row", "a1\r\n" + rep(79, 'x') + "Ayy", 8, 0, 0,
       fn(KEY_F3) + "RAyy" + CR + "B" + CR + esc},
      {"a replace-all along a line of many rows", "a1\r\nAyy" + rep(17 * ROW_WIDTH - 1, 'x'), 8, 0, 0,
       fn(KEY_F3) + "RAyy" + CR + "B" + CR + esc},
      {"a tab width change that widens the last line to a full row", "a1\r\n\t" + rep(72, 'x'), 4, 0, 0,
       fn(KEY_F4) + "T8" + CR},
  };
  // The bytes saved now, and the same with a character typed at the end.
  auto end_takes_a_character = [&](const std::string& bytes) {
    ASSERT_LT(slots[0].last->length, ROW_WIDTH) << render_text(slots[0]);
    place_cursor(slots[0].line_count, slots[0].last->length + 1);
    press("E");
    EXPECT_EQ(saved(), bytes + "E");
    press(fn(KEY_F7));
    EXPECT_EQ(saved(), bytes);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a.txt", c.file);
    ASSERT_TRUE(open_test_text(0, "C:\\a.txt", c.tab_width));
    text_count = 1;
    if (c.mark_from) {
      place_cursor(c.mark_from, 1);
      press(fn(KEY_F9));
      place_cursor(c.mark_to, 1);
      press(fn(KEY_F10));
    }
    const std::string records = render_text(slots[0]);
    press(c.keys);
    ASSERT_NE(render_text(slots[0]), records) << "the command changed nothing";
    const std::string after = saved();
    end_takes_a_character(after);
    press(fn(KEY_F7));
    EXPECT_EQ(saved(), c.file);
    press(fn(KEY_SHIFT_F7));
    EXPECT_EQ(saved(), after);
    end_takes_a_character(after);
  }
}

TEST_F(FileCommands, InsertReadMovesTheRegion) {
  dir.write("xy.txt", "x\r\ny\r\n");
  const struct {
    LineNo line;
    LineNo want_start, want_end;
  } cases[] = {{1, 4, 5}, {2, 4, 5}, {3, 2, 5}, {4, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    text("a$|b$|c$|d");
    TextSlot& s = slots[0];
    s.region_start_line = 2;
    s.region_end_line = 3;
    s.region_start = record_at(s, 2);
    s.region_end = record_at(s, 3);
    LineRec* start = s.region_start;
    LineRec* end = s.region_end;
    place_cursor(c.line, 1);
    EXPECT_EQ(run(insert_read_command, typed("xy.txt")), 0);
    EXPECT_EQ(s.region_start_line, c.want_start);
    EXPECT_EQ(s.region_end_line, c.want_end);
    EXPECT_EQ(s.region_start, start);
    EXPECT_EQ(s.region_end, end);
  }
}

TEST_F(FileCommands, AppendGoesAfterTheLastLine) {
  dir.write("xy.txt", "x\r\ny\r\n");
  dir.write("open.txt", "x\r\ny");
  const struct {
    const char* what;
    std::string before, file, want;
  } cases[] = {
      {"after an empty last record: one empty line between", "a$|", "xy.txt", "a$|$|x$|y$|"},
      {"after a line without a break: that line ends first", "a", "xy.txt", "a$|x$|y$|"},
      {"a file without a final break", "a", "open.txt", "a$|x$|y"},
      {"after a full last record", rep(80, 'a'), "xy.txt", rep(80, 'a') + "+|$|x$|y$|"},
      {"after a lone lead byte: a blank completes its character", "ab<88>", "xy.txt", "ab<8820>$|x$|y$|"},
      {"after a lone lead byte in column 80, where no character begins", rep(79, 'a') + "<88>", "xy.txt",
       rep(79, 'a') + "=|<8820>$|x$|y$|"},
      {"after a lone lead byte in column 79", rep(78, 'a') + "<88>", "xy.txt", rep(78, 'a') + "<8820>+|$|x$|y$|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text(c.before);
    LineRec* first = slots[0].first;
    EXPECT_EQ(run(append_command, typed(c.file)), 0);
    EXPECT_EQ(render_text(slots[0]), c.want);
    EXPECT_EQ(slots[0].modified, 1);
    EXPECT_EQ(slots[0].current, first) << "the cursor stays";
    EXPECT_EQ(slots[0].cursor_line, 1);
  }
}

// A model of the characters of the shared codes over random UTF-8 texts:
// a file with some members (or none) of each pair opened, pair codes typed
// into it, a file with members of its own inserted or appended. For each
// pair the saved text writes the text's file's member; where it had none,
// the pair's first when a code of it was typed, else the inserted file's
// member, else the first. Everything else comes back as it was.
TEST_F(FileCommands, SharedCodesOfInsertedFilesAndTypedKeysAreWrittenAsAModelSays) {
  struct Pair {
    std::vector<char32_t> members;
    unsigned code;
  };
  std::vector<Pair> pairs;
  for (int k = 0; k < form_pair_count(); ++k) {
    char32_t m[4];
    unsigned code;
    const int n = form_pair_members(k, m, 4, &code);
    pairs.push_back({std::vector<char32_t>(m, m + n), code});
  }
  ASSERT_GT(pairs.size(), 5u);
  const char32_t plain[] = {U'a', U'z', U' ', 0x6F22, 0x3042, 0xFF76};  // a z blank 漢 あ ｶ
  std::mt19937 rng(2626);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::size_t count = pairs.size();
    // -1: the file has no member of the pair.
    std::vector<int> own(count), brought(count);
    std::vector<bool> typed_code(count);
    for (std::size_t k = 0; k < count; ++k) {
      const int n = static_cast<int>(pairs[k].members.size());
      own[k] = rng() % 3 == 0 ? static_cast<int>(rng() % n) : -1;
      brought[k] = rng() % 2 ? static_cast<int>(rng() % n) : -1;
      typed_code[k] = rng() % 4 == 0;
    }
    // Lines of characters: plain ones, and the members a file uses.
    auto lines_of = [&](const std::vector<int>& members) {
      std::vector<std::vector<char32_t>> lines(1 + rng() % 4);
      for (auto& line : lines)
        for (int i = rng() % 6; i > 0; --i) line.push_back(plain[rng() % std::size(plain)]);
      for (std::size_t k = 0; k < count; ++k)
        if (members[k] >= 0) {
          auto& line = lines[rng() % lines.size()];
          line.insert(line.begin() + static_cast<long>(rng() % (line.size() + 1)), pairs[k].members[members[k]]);
        }
      return lines;
    };
    const std::vector<std::vector<char32_t>> text_lines = lines_of(own), file_lines = lines_of(brought);
    const bool bom = rng() % 2, lf = rng() % 2, append = rng() % 2;
    const std::string end = lf ? "\n" : "\r\n";
    // 漢 first: a file of ASCII alone would be Shift-JIS.
    auto utf8_file = [&](const std::vector<std::vector<char32_t>>& lines, const std::string& line_end) {
      std::string bytes = "\xE6\xBC\xA2";
      for (const auto& line : lines) {
        for (char32_t c : line) append_utf8(bytes, c);
        bytes += line_end;
      }
      return bytes;
    };
    dir.write("text.txt", (bom ? "\xEF\xBB\xBF" : "") + utf8_file(text_lines, end));
    dir.write("file.txt", utf8_file(file_lines, rng() % 2 ? "\n" : "\r\n"));
    text("");
    ASSERT_EQ(run(load_command, typed("text.txt")), 0);
    ASSERT_EQ(slots[0].form.encoding, ENC_UTF8);
    std::vector<unsigned> typed_codes;
    for (std::size_t k = 0; k < count; ++k)
      if (typed_code[k]) {
        const unsigned code = pairs[k].code;
        typed_codes.push_back(code);
        if (code == static_cast<unsigned char>(SENTINEL)) {
          // press() would take it for the end of its keys.
          queue("~");
          dispatch_key(read_key(), ctrl_held());
          continue;
        }
        std::string key;
        if (code > 0xFF) key += static_cast<char>(code >> 8);
        press(key + static_cast<char>(code & 0xFF));
      }
    ASSERT_EQ(run(append ? append_command : insert_read_command, typed("file.txt")), 0);

    // What the save writes for each pair's code.
    std::vector<char32_t> written(count);
    for (std::size_t k = 0; k < count; ++k) {
      const int m = own[k] >= 0 ? own[k] : typed_code[k] ? 0 : brought[k] >= 0 ? brought[k] : 0;
      written[k] = pairs[k].members[m];
    }
    auto as_written = [&](char32_t c) {
      for (std::size_t k = 0; k < count; ++k)
        for (char32_t m : pairs[k].members)
          if (m == c) return written[k];
      return c;
    };
    auto line_bytes = [&](const std::vector<char32_t>& line) {
      std::string bytes;
      for (char32_t c : line) append_utf8(bytes, as_written(c));
      return bytes + end;
    };
    std::string typed_text;
    for (unsigned code : typed_codes)
      for (std::size_t k = 0; k < count; ++k)
        if (pairs[k].code == code) append_utf8(typed_text, written[k]);
    // The text's first line is 漢 and its first list line, the typed
    // codes in front; the inserted file goes before it, the appended one
    // after an empty line.
    std::string own_part = typed_text + "\xE6\xBC\xA2" + line_bytes(text_lines[0]);
    for (std::size_t i = 1; i < text_lines.size(); ++i) own_part += line_bytes(text_lines[i]);
    std::string file_part = "\xE6\xBC\xA2" + line_bytes(file_lines[0]);
    for (std::size_t i = 1; i < file_lines.size(); ++i) file_part += line_bytes(file_lines[i]);
    const std::string want = (bom ? "\xEF\xBB\xBF" : "") + (append ? own_part + end + file_part : file_part + own_part);
    EXPECT_EQ(saved(), want);
  }
}

TEST_F(FileCommands, InsertReadAndAppendOfANameThatIsNoFileDoNothing) {
  for (auto command : {insert_read_command, append_command}) {
    text("a$|b");
    EXPECT_EQ(run(command, typed("none.txt")), 0);
    EXPECT_EQ(render_text(slots[0]), "a$|b");
    EXPECT_EQ(slots[0].modified, 0);
    EXPECT_EQ(run(command, ESC), 0);
    EXPECT_EQ(render_text(slots[0]), "a$|b");
  }
}

// A typed name with a wildcard names no one file: every command that takes
// a name refuses it with the open error and changes nothing, on the disk
// or in the text, also where files match it.
TEST_F(FileCommands, ATypedNameWithAWildcardIsRefusedByEveryCommand) {
  dir.write("z1.txt", "z\r\n");
  dir.write("z2.txt", "zz\r\n");
  const struct {
    const char* what;
    int (*command)();
  } commands[] = {
      {"load", [] { return load_command(0); }},
      {"save as", [] { return save_as_command(0); }},
      {"insert-read", [] { return insert_read_command(0); }},
      {"append", [] { return append_command(0); }},
      {"the second window", [] { return window_open(); }},
      {"the region save", [] { return save_records_as(slots[0].first, 1, 8, SHIFT_JIS_FORM); }},
  };
  for (const auto& c : commands) {
    for (const char* name : {"*.txt", "z?.txt", "z*", "new?", "*"}) {
      SCOPED_TRACE(std::string(c.what) + " " + name);
      text("a$|b");
      error_code = 0;
      queue(typed(name) + SENTINEL);
      EXPECT_EQ(c.command(), 1);
      EXPECT_EQ(read_key(), SENTINEL);
      sys_clear_key_queue();
      EXPECT_EQ(error_code, ERR_OPEN);
      EXPECT_EQ(popup_stack.count, 1);
      EXPECT_EQ(text_count, 1);
      EXPECT_EQ(render_text(slots[0]), "a$|b");
      EXPECT_EQ(std::string(slots[0].path), "C:\\orig.txt");
      EXPECT_EQ(slots[0].modified, 0);
      EXPECT_FALSE(dir.exists(name)) << "no file of that name";
      free_text(0);
    }
  }
  EXPECT_EQ(dir.read("z1.txt"), "z\r\n");
  EXPECT_EQ(dir.read("z2.txt"), "zz\r\n");
}

TEST_F(FileCommands, WindowOpenLoadsTheSecondText) {
  dir.write("b.txt", "bee\r\n");
  text("a");
  // Cancelled: still one text.
  queue(ESC + SENTINEL);
  EXPECT_EQ(window_open(), 0);
  EXPECT_EQ(read_key(), SENTINEL);
  EXPECT_EQ(text_count, 1);
  EXPECT_EQ(slots[1].first, nullptr);
  queue(typed("b.txt") + SENTINEL);
  EXPECT_EQ(window_open(), 0);
  EXPECT_EQ(read_key(), SENTINEL);
  EXPECT_EQ(text_count, 2);
  EXPECT_EQ(current_text, 1);
  EXPECT_EQ(current_slot, &slots[1]);
  EXPECT_EQ(window_height, 12);
  EXPECT_EQ(render_text(slots[1]), "bee$|");
  EXPECT_EQ(render_text(slots[0]), "a");
  EXPECT_SLOT_OK(slots[1]);
  // With two texts it only beeps.
  console_take_bells();
  EXPECT_EQ(window_open(), 0);
  EXPECT_EQ(console_take_bells(), 1);
  sys_clear_key_queue();
}


// A save under the writing notice reports a failure only when asked to,
// and then while the notice still stands below the report.
TEST_F(FileCommands, SaveUnderTheNoticeReportsOnlyWhenAsked) {
  const int attr = settings.wincolor & 0xFF;
  const struct {
    const char* what;
    const char* name;
    bool report;
    int result;
    std::vector<std::vector<WindowSeen>> windows;  // at each key read
  } cases[] = {
      {"saved, reporting asked", "C:\\saved.txt", true, 0, {}},
      {"saved", "C:\\saved.txt", false, 0, {}},
      {"failed, reported", "C:\\nodir\\x.txt", true, 1, {{{35, 13, 10, 1, attr}, {26, 13, 28, 1, attr}}}},
      {"failed, left to the caller", "C:\\nodir\\x.txt", false, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    text("one$|two");
    std::filesystem::remove(dir.path + "/saved.txt");
    queue_keys(std::string(c.windows.empty() ? "" : "k") + SENTINEL);
    EXPECT_EQ(save_under_notice(slots[0].first, slots[0].line_count, c.name, 8, SHIFT_JIS_FORM, c.report), c.result);
    sys_set_key_queue_observer(nullptr);
    EXPECT_EQ(read_key(), SENTINEL) << "the save read past its keys, or stopped short";
    stop_recording();
    EXPECT_EQ(windows_seen(), c.windows);
    EXPECT_EQ(console_take_bells(), static_cast<int>(c.windows.size()));
    EXPECT_EQ(popup_stack.count, 1);
    EXPECT_EQ(dir.exists("saved.txt"), c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(dir.read("saved.txt"), "one\r\ntwo");
    }
    free_text(0);
  }
}

// The text menu's save-all, on texts built in memory.
class CurrentTextCommands : public CommandFixture {};

TEST_F(CurrentTextCommands, SaveAllSavesUnmodifiedTextsToo) {
  open_two(2, 2);
  slots[0].modified = 0;
  slots[1].modified = 1;
  save_all_command();
  EXPECT_EQ(read_file(host_file("FIRST.TXT")), "line 1\r\nline 2");
  EXPECT_EQ(read_file(host_file("SECOND.TXT")), "line 1\r\nline 2");
  EXPECT_EQ(slots[0].modified, 0);
  EXPECT_EQ(slots[1].modified, 0);
  EXPECT_EQ(console_take_bells(), 0);
}

TEST_F(CurrentTextCommands, SaveAllStopsAtTheFirstFailure) {
  open_two(2, 2);
  // A directory that does not exist cannot take the first text.
  set_text_path(&slots[0], dos_file("NODIR\\FIRST.TXT").c_str());
  slots[0].modified = 1;
  slots[1].modified = 1;
  save_all_command();
  EXPECT_EQ(slots[0].modified, 1);
  EXPECT_EQ(slots[1].modified, 1);
  EXPECT_NE(error_code, 0);
  EXPECT_EQ(console_take_bells(), 1);  // the error report
  struct stat st;
  EXPECT_NE(stat(host_file("SECOND.TXT").c_str(), &st), 0);
  EXPECT_EQ(popup_stack.count, 1);
}

TEST_F(CurrentTextCommands, SaveAllKeepsWhatWasSavedBeforeAFailure) {
  open_two(2, 2);
  set_text_path(&slots[1], dos_file("NODIR\\SECOND.TXT").c_str());
  slots[0].modified = 1;
  slots[1].modified = 1;
  save_all_command();
  EXPECT_EQ(slots[0].modified, 0);
  EXPECT_EQ(slots[1].modified, 1);
  EXPECT_EQ(read_file(host_file("FIRST.TXT")), "line 1\r\nline 2");
}

}  // namespace

namespace {

// A copy of unsaved edits that an earlier run left beside the file is
// offered before the loaded text is shown.
TEST_F(FileCommands, LoadOffersTheCopyAnEarlierRunLeft) {
  const struct {
    const char* what;
    long copy_age;       // seconds the copy is older than the file (negative: newer)
    std::string answer;  // the keys after the load's own
    bool short_heap;     // the copy cannot be read, the file can
    std::string want_text;
    int want_modified;
    bool copy_stays;
  } cases[] = {
      {"yes takes the copy", -60, "y", false, "edited$|", 1, true},
      {"no keeps the file", -60, "n", false, "file$|", 0, true},
      {"ESC keeps the file", -60, ESC, false, "file$|", 0, true},
      {"an older copy is not offered", 60, "", false, "file$|", 0, true},
      {"a copy that cannot be read is reported", -60, "yk", true, "file$|", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a.txt", "file\r\n");
    dir.write("a.txt.save", c.short_heap ? std::string(3000, '\n') : "edited\r\n");
    struct timespec file_time[2] = {{100000, 0}, {100000, 0}}, copy_time[2] = {{100000 - c.copy_age, 0},
                                                                                 {100000 - c.copy_age, 0}};
    utimensat(AT_FDCWD, dir.host("a.txt").c_str(), file_time, 0);
    utimensat(AT_FDCWD, dir.host("a.txt.save").c_str(), copy_time, 0);
    text("old$|");
    console_take_bells();
    if (c.short_heap) set_far_heap_budget(far_heap_budget() - far_heap_free() + 60000);
    EXPECT_EQ(run(load_command, typed("a.txt") + c.answer), 0);
    set_far_heap_budget(DEFAULT_FAR_HEAP);
    EXPECT_EQ(render_text(slots[0]), c.want_text);
    EXPECT_EQ(std::string(slots[0].path), "C:\\a.txt");
    EXPECT_EQ(slots[0].modified, c.want_modified);
    EXPECT_EQ(dir.exists("a.txt.save"), c.copy_stays);
    EXPECT_EQ(dir.read("a.txt"), "file\r\n");
    if (c.short_heap) {
      EXPECT_EQ(console_take_bells(), 1) << "the error report";
    }
    // The text stands for its file, not for the copy it was read from.
    EXPECT_EQ(file_changed_since(slots[0].path, &slots[0].file), 0);
    // Taken, the copy is the text's own: it goes with the text.
    EXPECT_EQ(std::string(rescue_copy_name(0)), c.want_modified ? dir.host("a.txt.save") : "");
    free_text(0);
    EXPECT_FALSE(c.want_modified && dir.exists("a.txt.save")) << "dropped with its text";
    rescue_copy_reset();
  }
}

}  // namespace
