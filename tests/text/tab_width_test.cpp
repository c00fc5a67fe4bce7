// The tab width change on texts built in memory, and against the loader: a
// file loaded with one width and converted to another must be the file
// loaded with the other, and must save as before.
#include "text/tab_width.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "files/loader.h"
#include "files/writer.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/temp_dir.h"
#include "support/text_build.h"
#include "system/dos_path.h"
#include "system/far_heap.h"
#include "system/text_stream.h"

namespace {

class TabWidthTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }

  std::string dos(const std::string& name) {
    std::string d;
    EXPECT_EQ(host_to_dos_path(dir_.host(name).c_str(), d), 0);
    return d;
  }

  // Slot 0 holds the file of `bytes` loaded with `width`, as start-up
  // leaves a loaded file.
  void load(const std::string& bytes, int width) {
    {
      std::ofstream out(dir_.host("f.txt"), std::ios::binary);
      out << bytes;
    }
    free_text(0);
    ASSERT_TRUE(open_test_text(0, dos("f.txt"), width));
  }

  // The bytes the writer gives for slot 0.
  std::string written() {
    const std::string name = dos("w.txt");
    TextStream* out = stream_open_write(name.c_str());
    EXPECT_NE(out, nullptr);
    const TextSlot& s = slots[0];
    EXPECT_EQ(write_records(out, s.first, s.line_count, s.tab_width), 0);
    EXPECT_EQ(stream_close(out), 0);
    std::ifstream in(dir_.host("w.txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempDir dir_{"tabs"};
};

}  // namespace

TEST_F(TabWidthTest, EveryTabRunIsRebuiltForTheNewWidth) {
  const struct {
    const char* what;
    std::string before;
    int from, to;
    std::string after;
  } cases[] = {
      {"8 to 4", "a~~~~~~~b$|", 8, 4, "a~~~b$|"},
      {"4 to 8", "a~~~b$|", 4, 8, "a~~~~~~~b$|"},
      {"two tabs in a row, 8 to 4", "a~~~~~~~~~~~~~~~b$|", 8, 4, "a~~~~~~~b$|"},
      {"a tab on a stop after a character, 8 to 4", "abcdefgh~~~~~~~~c", 8, 4, "abcdefgh~~~~c"},
      {"a kanji whose second byte is a tab's value", "<8209>~~~~~~x$|", 8, 4, "<8209>~~x$|"},
      {"the same width", "a~~~~~~~b~~~~~~~$|" + rep(75, 'c') + "~~~~~+|d", 8, 8,
       "a~~~~~~~b~~~~~~~$|" + rep(75, 'c') + "~~~~~+|d"},
      {"width 1 to 9", "~~b", 1, 9, "~~~~~~~~~~~~~~~~~~b"},
      {"a line that shrinks into one record", rep(75, 'a') + "~~~~~+|b$|", 8, 4, rep(75, 'a') + "~b$|"},
      {"a line that grows over two records", rep(68, 'a') + "~~~~~~~~~~b$|", 1, 8,
       rep(68, 'a') + rep(12, '~') + "+|" + rep(64, '~') + "b$|"},
      {"a widened tab at the end of a full record ends at column 80", rep(78, 'a') + "~~+|b$|", 2, 9,
       rep(78, 'a') + "~~+|b$|"},
      {"the next tab of a full record begins the next one", rep(76, 'a') + "~~~~+|b$|", 2, 8,
       rep(76, 'a') + "~~~~+|~~~~~~~~b$|"},
      {"a full last line is followed by an empty record", rep(72, 'a') + "~~~~", 4, 8,
       rep(72, 'a') + "~~~~~~~~+|"},
      {"its empty record goes when the line no longer fills the record", rep(72, 'a') + "~~~~~~~~+|", 8, 4,
       rep(72, 'a') + "~~~~"},
      {"a kanji that no longer fits begins the next record", rep(70, 'a') + "~~bc<889F>$|", 2, 7,
       rep(70, 'a') + "~~~~~~~bc=|<889F>$|"},
      {"the empty text", "", 8, 3, ""},
      {"a record that runs on into the next keeps its end", "a~~~|~~~~b$|", 4, 2, "a~|~~b$|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, c.before, c.from);
    ASSERT_EQ(convert_tab_width(c.to), 0);
    EXPECT_EQ(render_text(slots[0]), c.after);
    EXPECT_EQ(slots[0].tab_width, c.to);
    EXPECT_EQ(slots[0].modified, 0);
    EXPECT_SLOT_OK(slots[0]);
  }
}

TEST_F(TabWidthTest, CursorWindowAndRegionStayOnTheirCharacters) {
  // Two lines that shrink from two records to one, then one that grows.
  build_text(0, rep(75, 'a') + "~~~~~+|bc$|" + rep(75, 'd') + "~~~~~+|ef$|x~~~y$|", 8);
  TextSlot* s = current_slot;
  place_cursor(4, 2);  // on the f
  s->region_start_line = 2;
  s->region_start = record_at(*s, 2);
  s->region_end_line = 4;
  s->region_end = record_at(*s, 4);
  s->top_line = 2;
  s->top_record = record_at(*s, 2);
  ASSERT_EQ(convert_tab_width(4), 0);
  EXPECT_SLOT_OK(*s);
  EXPECT_EQ(render_text(*s), rep(75, 'a') + "~bc$|" + rep(75, 'd') + "~ef$|x~~~y$|");
  EXPECT_EQ(s->cursor_line, 2);
  EXPECT_EQ(s->cursor_column, 78);
  EXPECT_EQ(s->top_line, 1);
  EXPECT_EQ(s->region_start_line, 1);
  EXPECT_EQ(s->region_end_line, 2);
  EXPECT_EQ(s->region_start, record_at(*s, 1));
  EXPECT_EQ(s->region_end, record_at(*s, 2));

  // A cursor after a tab moves with it; a cursor past a line's end keeps
  // its distance.
  build_text(0, "a~~~~~~~b$|cd", 8);
  place_cursor(1, 9);
  ASSERT_EQ(convert_tab_width(2), 0);
  EXPECT_EQ(current_slot->cursor_column, 3);
  current_slot->free_mode = 1;
  place_cursor(2, 5);
  ASSERT_EQ(convert_tab_width(8), 0);
  EXPECT_EQ(current_slot->cursor_line, 2);
  EXPECT_EQ(current_slot->cursor_column, 5);

  // A line that grows pushes the cursor down; the window follows it.
  window_height = 4;
  build_text(0, "~~~~~~~~~~x$|y", 1);
  place_cursor(1, 11);
  ASSERT_EQ(convert_tab_width(9), 0);
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(render_text(*current_slot), rep(80, '~') + "+|~~~~~~~~~x$|y");
  EXPECT_EQ(current_slot->cursor_line, 2);
  EXPECT_EQ(current_slot->cursor_column, 10);
  EXPECT_EQ(current_slot->top_line, 1);
  window_height = 24;
}

TEST_F(TabWidthTest, WithoutMemoryForTheLongerLinesNothingChanges) {
  std::string desc;
  for (int i = 0; i < 6; ++i) desc += "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~x$|";
  build_text(0, desc, 1);
  unsigned long long saved = far_heap_budget();
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE + 3 * sizeof(LineRec));
  error_code = 0;
  EXPECT_EQ(convert_tab_width(8), 1);
  set_far_heap_budget(saved);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(render_text(slots[0]), desc);
  EXPECT_EQ(slots[0].tab_width, 1);
  EXPECT_SLOT_OK(slots[0]);
  // With the room it converts, and the records of shrinking lines serve the
  // growing ones after them.
  build_text(0, rep(75, 'a') + "~~~~~+|b$|" + rep(60, 'c') + "~~~~~~~~~~d$|", 2);
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE);
  EXPECT_EQ(convert_tab_width(8), 0);
  set_far_heap_budget(saved);
  EXPECT_SLOT_OK(slots[0]);
}

// Random files: converted from one width to another the text is the file
// loaded with the other width, record for record, and it saves to the same
// bytes as before the change.
TEST_F(TabWidthTest, ConversionAgreesWithLoadingAtTheNewWidth) {
  std::mt19937 random(4);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string file;
    int lines = static_cast<int>(random() % 6);
    for (int i = 0; i < lines || (i == lines && random() % 2); ++i) {
      int len = static_cast<int>(random() % 200);
      for (int k = 0; k < len; ++k) {
        int kind = static_cast<int>(random() % 8);
        if (kind < 3) file += '\t';
        else if (kind == 3) file += "\x88\x9F";
        else file += static_cast<char>('a' + random() % 26);
      }
      if (i < lines) file += "\r\n";
    }
    int from = 1 + static_cast<int>(random() % 9);
    int to = 1 + static_cast<int>(random() % 9);
    load(file, to);
    const std::string want = render_text(slots[0]);
    free_slot_lines(0);
    load(file, from);
    const std::string saved_before = written();
    ASSERT_EQ(convert_tab_width(to), 0);
    ASSERT_SLOT_OK(slots[0]);
    ASSERT_EQ(render_text(slots[0]), want) << from << " to " << to;
    ASSERT_EQ(written(), saved_before);
    free_slot_lines(0);
  }
}
