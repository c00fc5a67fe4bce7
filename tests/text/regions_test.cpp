// Region marks and the block operations on texts built in memory, each
// step checked against the store's invariants, and copy and delete against
// a plain model of a text as a list of records.
#include "text/regions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/far_heap.h"

namespace {

class RegionsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

// "l1$|l2$|...|lN$|" : N numbered lines and the empty last record.
std::string numbered(int n) {
  std::string d;
  for (int i = 1; i <= n; ++i) d += "l" + std::to_string(i) + "$|";
  return d;
}

std::vector<std::string> records(const TextSlot& s) {
  std::vector<std::string> v;
  for (const LineRec* r = s.first; r; r = r->next) v.push_back(render_record(r));
  return v;
}

}  // namespace

TEST_F(RegionsTest, MarksFollowTheirStateTable) {
  const struct {
    const char* what;
    LineNo start, end;  // the region before; 0 0 for none
    bool start_key;     // F9, else F10
    LineNo line;        // the cursor's line
    LineNo want_start, want_end;
  } cases[] = {
      {"F9 without a region marks the line alone", 0, 0, true, 7, 7, 7},
      {"F10 without a region marks the line alone", 0, 0, false, 7, 7, 7},
      {"F9 above the region moves its start up", 7, 10, true, 4, 4, 10},
      {"F9 inside the region moves its start down", 7, 10, true, 9, 9, 10},
      {"F9 on the start keeps it", 7, 10, true, 7, 7, 10},
      {"F9 on the end shrinks it to the end", 7, 10, true, 10, 10, 10},
      {"F9 below the region clears it", 7, 10, true, 12, 0, 0},
      {"F10 below the region moves its end down", 7, 10, false, 12, 7, 12},
      {"F10 inside the region moves its end up", 7, 10, false, 8, 7, 8},
      {"F10 on the start shrinks it to the start", 7, 10, false, 7, 7, 7},
      {"F10 above the region clears it", 7, 10, false, 3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, numbered(20));
    if (c.start) mark_region(c.start, c.end);
    place_cursor(c.line, 1);
    if (c.start_key) mark_region_start();
    else mark_region_end();
    const TextSlot& s = *current_slot;
    EXPECT_EQ(s.region_start_line, c.want_start);
    EXPECT_EQ(s.region_end_line, c.want_end);
    EXPECT_EQ(s.region_start, c.want_start ? record_at(s, c.want_start) : nullptr);
    EXPECT_EQ(s.region_end, c.want_end ? record_at(s, c.want_end) : nullptr);
    EXPECT_SLOT_OK(s);
  }
}

TEST_F(RegionsTest, OnlyATextOfOneEmptyRecordIsBlank) {
  const struct {
    std::string desc;
    bool blank;
  } cases[] = {{"", true}, {"a", false}, {"$|", false}, {"~~~~~~~~", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc);
    build_text(0, c.desc);
    EXPECT_EQ(text_is_blank(current_slot), c.blank);
  }
}

TEST_F(RegionsTest, CopyInsertsBeforeTheCursorAndShiftsTheRegion) {
  const struct {
    const char* what;
    LineNo cursor;
    LineNo want_start, want_end;
  } cases[] = {
      {"above the region", 3, 11, 14},
      {"on the region's first line", 7, 11, 14},
      {"inside the region, which takes the copies in", 8, 7, 14},
      {"on the region's last line", 10, 7, 14},
      {"below the region", 15, 7, 10},
      {"on the first line", 1, 11, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build_text(0, numbered(20));
    mark_region(7, 10);
    place_cursor(c.cursor, 2);
    LineRec* old_start = current_slot->region_start;
    LineRec* old_end = current_slot->region_end;
    LineRec* cursor_record = current_slot->current;
    ASSERT_EQ(copy_region(), 0);
    const TextSlot& s = *current_slot;
    EXPECT_SLOT_OK(s);
    EXPECT_EQ(s.line_count, 25);
    EXPECT_EQ(s.cursor_line, c.cursor);
    EXPECT_EQ(render_record(s.current), "l7$");
    EXPECT_EQ(record_at(s, c.cursor + 4), cursor_record);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(render_record(record_at(s, c.cursor + k)), "l" + std::to_string(7 + k) + "$");
    EXPECT_EQ(s.region_start_line, c.want_start);
    EXPECT_EQ(s.region_end_line, c.want_end);
    // The region keeps its records, and copies are new records.
    EXPECT_EQ(s.region_start, old_start);
    EXPECT_EQ(s.region_end, old_end);
    EXPECT_NE(s.current, old_start);
    EXPECT_EQ(s.modified, 1);
    if (c.cursor == 1) {
      EXPECT_EQ(s.first, s.current);
    }
  }
}

TEST_F(RegionsTest, CopyOfARegionEndingInsideALongLineEndsTheCopiedLine) {
  build_text(0, "ab$|" + rep(80, 'x') + "+|" + rep(80, 'y') + "+|zz$|end$|");
  mark_region(2, 3);
  place_cursor(5, 1);
  ASSERT_EQ(copy_region(), 0);
  EXPECT_SLOT_OK(*current_slot);
  EXPECT_EQ(render_text(*current_slot), "ab$|" + rep(80, 'x') + "+|" + rep(80, 'y') + "+|zz$|" + rep(80, 'x') + "+|" +
                                            rep(80, 'y') + "+|$|end$|");
}

TEST_F(RegionsTest, CopyRefusedForWantOfMemoryLeavesTheText) {
  build_text(0, numbered(6));
  mark_region(2, 5);
  place_cursor(1, 1);
  unsigned long long saved = far_heap_budget();
  // Room for two records of the four.
  set_far_heap_budget(far_heap_budget() - far_heap_free() + LINE_REC_RESERVE + 2 * sizeof(LineRec) + 8);
  unsigned long long before = far_heap_free();
  error_code = 0;
  EXPECT_EQ(copy_region(), 1);
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(far_heap_free(), before);  // the copies made were given back
  set_far_heap_budget(saved);
  EXPECT_EQ(render_text(*current_slot), numbered(6));
  EXPECT_EQ(current_slot->region_start_line, 2);
  EXPECT_EQ(current_slot->modified, 0);
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(RegionsTest, DeleteByWhereTheRegionLay) {
  const struct {
    const char* what;
    std::string text;
    LineNo start, end, cursor, top;
    int window;  // window_height
    std::string after;
    LineNo want_cursor, want_top;
    std::string cursor_record;
  } cases[] = {
      {"middle, cursor below", numbered(20), 7, 10, 20, 1, 24, numbered(6) + "l11$|l12$|l13$|l14$|l15$|l16$|l17$|l18$|l19$|l20$|", 16, 1, "l20$"},
      {"middle, cursor inside", numbered(20), 7, 10, 8, 1, 24, numbered(6) + "l11$|l12$|l13$|l14$|l15$|l16$|l17$|l18$|l19$|l20$|", 7, 1, "l11$"},
      {"middle, cursor above", numbered(20), 7, 10, 3, 1, 24, numbered(6) + "l11$|l12$|l13$|l14$|l15$|l16$|l17$|l18$|l19$|l20$|", 3, 1, "l3$"},
      {"middle, window's top inside", numbered(20), 7, 10, 12, 8, 12, numbered(6) + "l11$|l12$|l13$|l14$|l15$|l16$|l17$|l18$|l19$|l20$|", 8, 7, "l12$"},
      {"middle, window's top below", numbered(20), 7, 10, 14, 12, 12, numbered(6) + "l11$|l12$|l13$|l14$|l15$|l16$|l17$|l18$|l19$|l20$|", 10, 8, "l14$"},
      {"from the first record, cursor inside", numbered(5), 1, 2, 2, 1, 24, "l3$|l4$|l5$|", 1, 1, "l3$"},
      {"from the first record, cursor below", numbered(5), 1, 2, 5, 3, 24, "l3$|l4$|l5$|", 3, 1, "l5$"},
      {"up to the last record after a line break", numbered(5), 4, 6, 5, 1, 24, "l1$|l2$|l3$|", 4, 1, ""},
      {"up to the last record, cursor above", numbered(5), 4, 6, 2, 1, 24, "l1$|l2$|l3$|", 2, 1, "l2$"},
      {"up to the last record without a line break", "a$|b$|c", 3, 3, 3, 1, 24, "a$|b$|", 3, 1, ""},
      {"up to the last record, cursor above it", "a$|b$|c", 2, 3, 1, 1, 24, "a$|", 1, 1, "a$"},
      {"up to the last record, window's top inside", numbered(30), 20, 31, 25, 20, 12, numbered(19), 20, 10, ""},
      {"up to the last record after a full row, whose empty end stays to be typed at", rep(80, 'a') + "+|b$|c", 2, 3,
       3, 1, 24, rep(80, 'a') + "+|", 2, 1, ""},
      {"up to the last record after a padded row, which ends the text with column 80 free",
       rep(79, 'a') + "=|<8140>b$|c", 2, 3, 3, 1, 24, rep(79, 'a'), 1, 1, rep(79, 'a')},
      {"the whole text", numbered(5), 1, 6, 3, 1, 24, "", 1, 1, ""},
      {"the whole text of one record", "abc", 1, 1, 1, 1, 24, "", 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window_height = static_cast<int16_t>(c.window);
    build_text(0, c.text);
    mark_region(c.start, c.end);
    place_cursor(c.cursor, 3);
    TextSlot* s = current_slot;
    s->top_line = c.top;
    s->top_record = record_at(*s, c.top);
    delete_region();
    EXPECT_SLOT_OK(*s);
    EXPECT_EQ(render_text(*s), c.after);
    EXPECT_EQ(s->cursor_line, c.want_cursor);
    EXPECT_EQ(s->top_line, c.want_top);
    EXPECT_EQ(render_record(s->current), c.cursor_record);
    EXPECT_EQ(s->cursor_column, 1);
    EXPECT_EQ(s->region_start_line, 0);
    EXPECT_EQ(s->region_start, nullptr);
    EXPECT_EQ(s->modified, 1);
  }
  window_height = 24;
}

TEST_F(RegionsTest, DeletingTheWholeTextNeedsNoFreeMemory) {
  build_text(0, numbered(3));
  mark_region(1, 4);
  unsigned long long saved = far_heap_budget();
  set_far_heap_budget(far_heap_budget() - far_heap_free());
  delete_region();
  set_far_heap_budget(saved);
  EXPECT_EQ(render_text(*current_slot), "");
  EXPECT_SLOT_OK(*current_slot);
  // And a region up to the end after a line break keeps its empty record.
  build_text(0, numbered(3));
  mark_region(2, 4);
  set_far_heap_budget(far_heap_budget() - far_heap_free());
  delete_region();
  set_far_heap_budget(saved);
  EXPECT_EQ(render_text(*current_slot), "l1$|");
  EXPECT_SLOT_OK(*current_slot);
}

TEST_F(RegionsTest, InsertingAChainBeforeTheCursorShiftsTheRegionAndTheWindow) {
  build_text(0, numbered(10));
  mark_region(4, 6);
  place_cursor(2, 1);
  TextSlot* s = current_slot;
  s->top_line = 2;
  s->top_record = s->current;
  LineRec* a = new_line_rec();
  LineRec* b = new_line_rec();
  a->next = b;
  b->prev = a;
  a->text[0] = 'x';
  a->text[1] = '\r';
  a->length = 2;
  b->text[0] = 'y';
  b->length = 1;  // the chain's last line gets its line break
  ASSERT_EQ(insert_before_cursor(a, b, 2), 0);
  EXPECT_SLOT_OK(*s);
  EXPECT_EQ(render_text(*s), "l1$|x$|y$|l2$|l3$|l4$|l5$|l6$|l7$|l8$|l9$|l10$|");
  EXPECT_EQ(s->top_record, a);
  EXPECT_EQ(s->current, a);
  EXPECT_EQ(s->region_start_line, 6);
  EXPECT_EQ(s->region_end_line, 8);
  EXPECT_EQ(s->modified, 1);
}

// A record as render_record shows it: its line goes on in the next record,
// or it ends with the line's CR.
bool ends_continued(const std::string& r) { return !r.empty() && (r.back() == '+' || r.back() == '='); }
bool ends_with_line_end(const std::string& r) { return !r.empty() && r.back() == '$'; }

// Random copies and deletes against a list of records: a copy puts the
// region's records before the cursor's, a delete takes them out (a text
// left empty, or ending in a line end, gets its empty record).
TEST_F(RegionsTest, CopyAndDeleteAgreeWithAListOfRecords) {
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    int n = 1 + static_cast<int>(random() % 12);
    std::string desc;
    for (int i = 0; i < n; ++i) {
      int kind = static_cast<int>(random() % 4);
      if (i > 0) desc += "|";
      if (kind == 0) desc += rep(80, static_cast<char>('a' + i)) + "+";
      else if (kind == 1) desc += std::string(1 + random() % 5, static_cast<char>('a' + i)) + "$";
      else if (kind == 2) desc += "~~~~~~~~k$";
      else desc += std::string(1, static_cast<char>('A' + i)) + "$";
    }
    if (desc.back() == '+') desc += "|";
    desc += "|";
    window_height = static_cast<int16_t>(3 + random() % 22);
    build_text(0, desc);
    std::vector<std::string> model = records(*current_slot);
    for (int step = 0; step < 6; ++step) {
      TextSlot* s = current_slot;
      LineNo a = 1 + static_cast<LineNo>(random() % s->line_count);
      LineNo b = a + static_cast<LineNo>(random() % (s->line_count - a + 1));
      mark_region(a, b);
      LineNo cursor = 1 + static_cast<LineNo>(random() % s->line_count);
      place_cursor(cursor, 1);
      if (random() % 2) {
        ASSERT_EQ(copy_region(), 0);
        std::vector<std::string> block(model.begin() + (a - 1), model.begin() + b);
        // The copy's last line ends with a line break: an empty record
        // after one (or alone) goes, a row whose line went on gets a
        // record of its own for it, a shorter row the CR at its end.
        while (!block.empty() && block.back().empty() &&
               (block.size() == 1 || !ends_continued(block[block.size() - 2])))
          block.pop_back();
        if (!block.empty() && !ends_with_line_end(block.back())) {
          std::string& end = block.back();
          if (!end.empty() && end.back() == '+') block.push_back("$");
          else if (!end.empty() && end.back() == '=') end.back() = '$';
          else end += '$';
        }
        // In front of the first row of the cursor's line.
        LineNo line = cursor;
        while (line > 1 && ends_continued(model[line - 2])) --line;
        model.insert(model.begin() + (line - 1), block.begin(), block.end());
        if (!block.empty()) {
          EXPECT_EQ(s->cursor_line, line);
        }
      } else {
        delete_region();
        model.erase(model.begin() + (a - 1), model.begin() + b);
        if (model.empty()) {
          model.push_back("");
        } else if (b == static_cast<LineNo>(model.size() + (b - a + 1))) {
          std::string& last = model.back();
          // Its empty end stays after a line break and after a full row.
          if (!last.empty() && (last.back() == '$' || last.back() == '+')) model.push_back("");
          else if (!last.empty() && last.back() == '=') last.pop_back();
        }
      }
      ASSERT_SLOT_OK(*s);
      ASSERT_EQ(cursor_problem(*s), "");
      ASSERT_EQ(records(*s), model);
    }
  }
  window_height = 24;
}
