#include "text/editing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/far_heap.h"
#include "text/history.h"

namespace {

class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

struct Edit {
  const char* what;
  std::string before;
  LineNo line;  // the record changed
  int column;
  int insert;   // the byte to insert, or -1 to delete
  std::string after;
  int tab_width = 8;
};

void run_edits(const Edit* edits, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Edit& e = edits[i];
    SCOPED_TRACE(e.what);
    build_text(0, e.before, e.tab_width);
    LineRec* r = record_at(*current_slot, e.line);
    if (e.insert >= 0) EXPECT_EQ(insert_byte(r, e.column, static_cast<unsigned char>(e.insert)), 0);
    else delete_char(r, e.column);
    EXPECT_EQ(render_text(*current_slot), e.after);
    EXPECT_SLOT_OK(*current_slot);
  }
}

const std::string kDb = "<82A0>";

}  // namespace

// A fresh record holding `bytes`, for linking in.
LineRec* fresh(const std::string& bytes) {
  LineRec* r = new_line_rec();
  std::memcpy(r->text, bytes.data(), bytes.size());
  r->length = static_cast<int16_t>(bytes.size());
  return r;
}

// Every primitive that writes a record of a text records that in the undo
// history itself: made inside a step, the step undoes and redoes it.
TEST_F(EditingTest, EachPrimitiveThatWritesARecordRecordsItsOwnUndo) {
  // As appending a file does.
  auto append_x = [](TextSlot& s) {
    ASSERT_EQ(end_last_line(), 0);
    LineRec* x = fresh("x");
    link_chain_after(s.last, x, x, 1);
  };
  const struct {
    const char* what;
    std::string before;
    std::function<void(TextSlot&)> change;
    std::string after;
  } cases[] = {
      {"a laid-out row stored", "ab$|cd$|",
       [](TextSlot& s) {
         Row row = empty_row();
         std::memcpy(row.text, "xyz\r", 4);
         row.length = 4;
         put_row(s.first, row);
       },
       "xyz$|cd$|"},
      {"a record's contents copied", "ab$|" + rep(80, 'c') + "+|d",
       [](TextSlot& s) { put_record(s.first, s.first->next); }, rep(80, 'c') + "+|" + rep(80, 'c') + "+|d"},
      {"a double-byte character put over two blanks", "a  b$|",
       [](TextSlot& s) { put_double(s.first, 2, 0x82, 0xA0); }, "a<82A0>b$|"},
      {"a row padded", rep(80, 'a') + "+|b$|", [](TextSlot& s) { pad_record(s.first); }, rep(79, 'a') + "=|b$|"},
      {"a chain linked in after a record", "ab$|cd$|",
       [](TextSlot& s) {
         LineRec* x = fresh("x\r");
         LineRec* y = fresh("y\r");
         x->next = y;
         y->prev = x;
         link_chain_after(s.first, x, y, 2);
       },
       "ab$|x$|y$|cd$|"},
      {"a chain linked in at the end", "ab$|",
       [](TextSlot& s) {
         LineRec* x = fresh("x");
         link_chain_after(s.last, x, x, 1);
       },
       "ab$||x"},
      {"records unlinked after a record", "a$|b$|c$|d$|",
       [](TextSlot& s) { unlink_chain_after(s.first, 2, s.first->next->next); }, "a$|d$|"},
      {"a record spliced in, the count the caller's", "a$|b$|",
       [](TextSlot& s) {
         splice_after(s.first, fresh("x\r"));
         s.line_count++;
       },
       "a$|x$|b$|"},
      {"the last record spliced out and the one before made the last", "ab$|" + rep(80, 'c') + "+|d",
       [](TextSlot& s) {
         LineRec* r = s.first->next;
         unsplice_after(r);
         make_last(r);
         s.line_count--;
       },
       "ab$|" + rep(80, 'c')},
      {"the last line ended, a line put after it", "ab", append_x, "ab$|x"},
      {"the last line ended after a full row", rep(80, 'a') + "+|", append_x, rep(80, 'a') + "+|$|x"},
      {"the last line ended after a lone lead byte", "ab<88>", append_x, "ab<8820>$|x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, c.before);
    history_begin(0, STEP_COMMAND);
    c.change(*current_slot);
    history_end();
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_SLOT_OK(*current_slot);
    ASSERT_EQ(history_undo(0), 0);
    EXPECT_EQ(render_text(*current_slot), c.before);
    EXPECT_SLOT_OK(*current_slot);
    ASSERT_EQ(history_redo(0), 0);
    EXPECT_EQ(render_text(*current_slot), c.after);
    EXPECT_SLOT_OK(*current_slot);
  }
}

TEST_F(EditingTest, InsertAndDeleteInOneRecord) {
  const Edit edits[] = {
      {"insert into an empty record goes to column 1", "", 1, 5, 'x', "x"},
      {"insert in the middle", "abc$|", 1, 2, 'x', "axbc$|"},
      {"delete in the middle", "axbc$|", 1, 2, -1, "abc$|"},
      {"delete a double-byte character", "a" + kDb + "b$|", 1, 2, -1, "ab$|"},
      {"delete past the end does nothing", "abc$|", 1, 6, -1, "abc$|"},
      {"delete in an empty record does nothing", "", 1, 1, -1, ""},
      {"a lone lead byte at the end goes alone", "ab<82>", 1, 3, -1, "ab"},
  };
  run_edits(edits, std::size(edits));
}

TEST_F(EditingTest, InsertPushesAlongTheLine) {
  const std::string full = rep(79, 'a') + "$";
  const Edit edits[] = {
      {"a full record that is not continued splits", full + "|x", 1, 1, 'z', "z" + rep(79, 'a') + "+|$|x"},
      {"the last record growing full gets an empty successor", rep(79, 'a'), 1, 1, 'z', "z" + rep(79, 'a') + "+|"},
      {"a continued record pushes its last byte on", rep(79, 'a') + "b+|c$|", 1, 1, 'z', "z" + rep(79, 'a') + "+|bc$|"},
      {"a double-byte character at the end moves whole", rep(78, 'a') + kDb + "+|c$|", 1, 1, 'z',
       "z" + rep(78, 'a') + "=|" + kDb + "c$|"},
      {"a padded record takes the byte without pushing", rep(79, 'a') + "=|" + kDb + "$|", 1, 1, 'z',
       "z" + rep(79, 'a') + "+|" + kDb + "$|"},
  };
  run_edits(edits, std::size(edits));
}

// The character pushed in front of a run of double-byte characters whose
// second halves look like lead bytes must still move whole.
TEST_F(EditingTest, PushesThroughLeadLikeSecondHalves) {
  std::string run;
  for (int i = 0; i < 39; ++i) run += "<829F>";
  build_text(0, rep(78, 'a') + "<829F>+|" + run + "zy+|w");
  EXPECT_EQ(insert_byte(current_slot->first, 1, 'x'), 0);
  EXPECT_EQ(render_text(*current_slot), "x" + rep(78, 'a') + "=|<829F>" + run + "+|zyw");
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(EditingTest, TabRunsKeepTheTextBehindInPlace) {
  const Edit edits[] = {
      {"insert before a tab shortens it", "ab~~~~~~x$|", 1, 1, 'Z', "Zab~~~~~x$|"},
      {"deleting again restores it", "Zab~~~~~x$|", 1, 1, -1, "ab~~~~~~x$|"},
      {"a one-byte tab that vanishes comes back whole", "abcdefg~x$|", 1, 1, 'Z', "Zabcdefg~~~~~~~~x$|"},
      {"delete before a tab on a stop takes a whole tab back", "abcdefgh~~~~~~~~x$|", 1, 1, -1, "bcdefgh~x$|"},
      {"deleting a tab closes up to the next tab", "a~~~~~~~b~~~~~~~c$|", 1, 2, -1, "ab~~~~~~c$|"},
      {"deleting on a tab's first byte removes the whole tab", "ab~~~~~~x$|", 1, 3, -1, "abx$|"},
      {"deleting a double-byte character before a tab", "a" + kDb + "~~~~~x$|", 1, 2, -1, "a~~~~~~~x$|"},
      {"insert before a tab in the last columns", rep(72, 'a') + "~~~~~~~~+|b$|", 1, 1, 'Z',
       "Z" + rep(72, 'a') + "~~~~~~~+|b$|"},
      {"a one-byte tab in column 80 reappears on the next record", rep(79, 'a') + "~+|b$|", 1, 1, 'Z',
       "Z" + rep(79, 'a') + "+|~~~~~~~~b$|"},
      {"tab width 4", "ab~~x$|", 1, 1, 'Z', "Zab~x$|", 4},
      {"tab width 1: every TAB is a tab", "a~~b$|", 1, 1, 'Z', "Za~~b$|", 1},
      {"tab width 3 not dividing 80: the tab ends with the record", rep(77, 'a') + "~xy+|b", 1, 1, 'Z',
       "Z" + rep(77, 'a') + "~~+|xyb", 3},
      {"find no tab after the column", "ab~c$|", 1, 4, 'Z', "ab~Zc$|"},
      // Second halves are taken whatever their value: one equal to a TAB is
      // no tab and must survive the edits before it.
      {"insert before a second half equal to a TAB", "a<8109>b$|", 1, 1, 'Z', "Za<8109>b$|"},
      {"delete before a second half equal to a TAB", "a<8109>b$|", 1, 1, -1, "<8109>b$|"},
      {"a real tab behind such a character still shrinks", "a<8109>~~~~~x$|", 1, 1, 'Z', "Za<8109>~~~~x$|"},
      {"and grows back", "Za<8109>~~~~x$|", 1, 1, -1, "a<8109>~~~~~x$|"},
  };
  run_edits(edits, std::size(edits));
}

TEST_F(EditingTest, FindTab) {
  build_text(0, "ab~~cd~e$");
  EXPECT_EQ(find_tab(current_slot->first, 1), 3);
  EXPECT_EQ(find_tab(current_slot->first, 5), 7);
  EXPECT_EQ(find_tab(current_slot->first, 8), 0);
  build_text(0, "<8109><8109>a~$");
  EXPECT_EQ(find_tab(current_slot->first, 1), 6);
}

TEST_F(EditingTest, DeletePullsAndJoins) {
  const std::string db_next = rep(79, 'a') + "b+|" + kDb + "c$|";
  const Edit edits[] = {
      {"deleting the CR joins the next line and frees its record", "abc$|def$|", 1, 4, -1, "abcdef$|"},
      {"joining 70 and 30 bytes", rep(69, 'a') + "$|" + rep(29, 'b') + "$|", 1, 70, -1,
       rep(69, 'a') + rep(11, 'b') + "+|" + rep(18, 'b') + "$|"},
      {"a continued record refills from the next", rep(80, 'a') + "+|bc$|", 1, 1, -1, rep(79, 'a') + "b+|c$|"},
      {"a double-byte character that does not fit pads the record", db_next, 1, 1, -1,
       rep(78, 'a') + "b=|" + kDb + "c$|"},
      {"a padded record takes the next character when two columns are free", rep(79, 'a') + "=|" + kDb + "c$|", 1, 1,
       -1, rep(78, 'a') + kDb + "+|c$|"},
      {"the pull of a CR ends the line in the record", rep(80, 'a') + "+|$|x", 1, 1, -1, rep(79, 'a') + "$|x"},
      {"the pull of a tab fills up to the stop", rep(80, 'a') + "+|~~~~~~~~b$|", 1, 1, -1,
       rep(79, 'a') + "~+|b$|"},
      {"emptying the last record behind a record with room makes that one the last", rep(78, 'a') + "<8ABF>+|b", 1,
       79, -1, rep(78, 'a') + "b"},
      // The empty last record stays where the text's end can be reached.
      {"emptying the last record behind a full one keeps it", rep(80, 'a') + "+|b", 1, 1, -1, rep(79, 'a') + "b+|"},
      {"a continued record followed by an empty last record", rep(80, 'a') + "+|", 1, 1, -1, rep(79, 'a')},
      {"joining at column 80 continues the record", rep(79, 'a') + "$|bc$|", 1, 80, -1, rep(79, 'a') + "b+|c$|"},
      {"joining at column 79 takes a double-byte character whole", rep(78, 'a') + "$|" + kDb + "c$|", 1, 79, -1,
       rep(78, 'a') + kDb + "+|c$|"},
      {"joining at column 80 pads for a double-byte character", rep(79, 'a') + "$|" + kDb + "c$|", 1, 80, -1,
       rep(79, 'a') + "=|" + kDb + "c$|"},
      {"joining a line that runs over several records", "ab$|" + rep(80, 'c') + "+|dd$|", 1, 3, -1,
       "ab" + rep(78, 'c') + "+|ccdd$|"},
  };
  run_edits(edits, std::size(edits));
}

TEST_F(EditingTest, RegionFollowsSplitsAndJoins) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "line" + std::to_string(i) + "$|";
  text += "end";
  // A split after line 3 moves a region at 5..8 to 6..9.
  build_text(0, text);
  mark_region(5, 8);
  LineRec* r3 = record_at(*current_slot, 3);
  r3->length = 80;
  std::memset(r3->text, 'f', 79);
  r3->text[79] = 0x0D;
  EXPECT_EQ(insert_byte(r3, 1, 'z'), 0);
  EXPECT_EQ(current_slot->region_start_line, 6);
  EXPECT_EQ(current_slot->region_end_line, 9);
  EXPECT_SLOT_OK(*current_slot);

  // Joining the region's last line with the next keeps it at 5..8.
  build_text(0, text);
  mark_region(5, 8);
  LineRec* r8 = record_at(*current_slot, 8);
  delete_char(r8, r8->length);
  EXPECT_EQ(current_slot->region_start_line, 5);
  EXPECT_EQ(current_slot->region_end_line, 8);
  EXPECT_SLOT_OK(*current_slot);

  // Joining line 4 with an empty line 5 frees line 5: the region moves to
  // the records that were lines 6 to 8, now 5 to 7.
  build_text(0, "a$|b$|c$|d$|$|f$|g$|h$|i$|j");
  mark_region(5, 8);
  LineRec* r6 = record_at(*current_slot, 6);
  LineRec* r4 = record_at(*current_slot, 4);
  delete_char(r4, 2);
  EXPECT_EQ(current_slot->region_start_line, 5);
  EXPECT_EQ(current_slot->region_end_line, 7);
  EXPECT_EQ(current_slot->region_start, r6);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(EditingTest, CursorAndWindowFollowRecordsElsewhere) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "x$|";
  build_text(0, rep(79, 'a') + "$|" + text);
  place_cursor(25, 1);
  LineRec* cursor_rec = current_slot->current;
  insert_byte(current_slot->first, 1, 'z');  // splits record 1
  EXPECT_EQ(current_slot->cursor_line, 26);
  EXPECT_EQ(current_slot->current, cursor_rec);
  EXPECT_EQ(current_slot->top_line, 26);
  EXPECT_SLOT_OK(*current_slot);
  delete_char(current_slot->first, 1);  // pulls the CR back, frees record 2
  EXPECT_EQ(current_slot->cursor_line, 25);
  EXPECT_SLOT_OK(*current_slot);

  // A pull that empties the cursor's own record moves the cursor back.
  build_text(0, rep(78, 'a') + "<8ABF>+|b$|c");
  place_cursor(2, 1);
  delete_char(current_slot->first, 79);
  EXPECT_EQ(render_text(*current_slot), rep(78, 'a') + "b$|c");
  EXPECT_EQ(current_slot->cursor_line, 1);
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(cursor_problem(*current_slot), "");
}

TEST_F(EditingTest, SplitRefusedWhenMemoryIsFull) {
  build_text(0, rep(79, 'a') + "$|x");
  unsigned long long saved = far_heap_budget();
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  bool placed = true;
  error_code = 0;
  EXPECT_EQ(insert_byte_at(current_slot->first, 1, 'z', &placed), 1);
  EXPECT_FALSE(placed);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(render_text(*current_slot), rep(79, 'a') + "$|x");
  EXPECT_SLOT_OK(*current_slot);
  // An insertion that could need a record it cannot have is refused whole,
  // also where the line would only have filled its last record.
  build_text(0, rep(79, 'a'));
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  EXPECT_EQ(insert_byte(current_slot->first, 1, 'z'), 1);
  EXPECT_EQ(render_text(*current_slot), rep(79, 'a'));
  EXPECT_SLOT_OK(*current_slot);
  // A tab that must reappear in a full record that cannot split keeps the
  // text as it was, the tab included.
  const std::string tabbed = "abcdefg~" + rep(71, 'x') + "$|";
  set_far_heap_budget(saved);
  build_text(0, tabbed);
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  EXPECT_EQ(insert_byte(current_slot->first, 1, 'Z'), 1);
  EXPECT_EQ(render_text(*current_slot), tabbed);
  EXPECT_SLOT_OK(*current_slot);
  // A double-byte character that must move on into a full record that
  // cannot split: nothing of either record is given up.
  const std::string pushed = rep(78, 'a') + kDb + "+|" + rep(79, 'b') + "$|x";
  set_far_heap_budget(saved);
  build_text(0, pushed);
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  placed = true;
  error_code = 0;
  EXPECT_EQ(insert_byte_at(current_slot->first, 1, 'z', &placed), 1);
  EXPECT_FALSE(placed);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(render_text(*current_slot), pushed);
  EXPECT_SLOT_OK(*current_slot);
  // A push that runs through a continued record into a full one that cannot
  // split stops there; the text stays sound.
  set_far_heap_budget(saved);
  build_text(0, rep(80, 'a') + "+|" + rep(79, 'b') + "$|x");
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  error_code = 0;
  EXPECT_EQ(insert_byte(current_slot->first, 1, 'z'), 1);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(current_slot->line_count, 3);
  EXPECT_SLOT_OK(*current_slot);
  // The same when the first blank fits and only the second needs a record.
  const std::string nearly = rep(78, 'a') + kDb + "+|" + rep(78, 'b') + "$|x";
  set_far_heap_budget(saved);
  build_text(0, nearly);
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE - 1);
  EXPECT_EQ(insert_byte(current_slot->first, 1, 'z'), 1);
  EXPECT_EQ(render_text(*current_slot), nearly);
  EXPECT_SLOT_OK(*current_slot);
  set_far_heap_budget(saved);
}

// A line of a hundred thousand records: the deletion at its front reflows
// every record behind it without running out of call stack.
TEST_F(EditingTest, DeleteAtTheFrontOfAVeryLongLine) {
  constexpr int records = 100000;
  std::string desc;
  desc.reserve(records * 82);
  for (int i = 0; i < records - 1; ++i) desc += rep(79, 'a') + "b+|";
  desc += "z";
  build_text(0, desc);
  delete_char(current_slot->first, 1);
  EXPECT_SLOT_OK(*current_slot);
  const LineRec* first = current_slot->first;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->text), 80), rep(78, 'a') + "ba");
  // The last record gave up its only byte and stays, empty, behind the
  // full record that took it.
  EXPECT_EQ(current_slot->line_count, records);
  EXPECT_EQ(current_slot->last->length, 0);
  EXPECT_EQ(current_slot->last->prev->text[79], 'z');
}
