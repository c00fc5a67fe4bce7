/*
 * Exercises the record chain of a text, the far-heap reserve that new records must leave, the
 * bookkeeping of a marked region and the division of the screen rows between windows. Slots are
 * set up by hand here, down to the links between records, so a failure points at the store and not
 * at a text builder. The tests that fill a global slot free its lines before they end. The heap
 * limit and the layout globals are shared by the whole program, so the tests that change them put
 * them back.
 */
#include "text/text_store.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/slot_check.h"
#include "system/far_heap.h"
#include "system/video.h"

namespace {

// Reads the budget when built and restores it when the scope ends, so a limit lowered by one test
// cannot starve the next.
struct HeapGuard {
  unsigned long long saved = far_heap_budget();
  ~HeapGuard() { set_far_heap_budget(saved); }
};

// Clears the slot without freeing anything, so it must not own records on entry. One blank record
// then serves as first, last, current and top. A failed ASSERT leaves only this helper; the
// calling test goes on.
void make_empty_text(TextSlot& s) {
  std::memset(&s, 0, sizeof s);
  LineRec* r = new_line_rec();
  ASSERT_NE(r, nullptr);
  s.first = s.last = s.current = s.top_record = r;
  s.cursor_column = s.cursor_line = s.left_column = s.top_line = 1;
  s.line_count = 1;
  std::strcpy(s.path, "A:\\DIR\\MEMO.TXT");
  // Points into the slot's own path, past the seven characters of A:\DIR\, and is not a copy of
  // the name.
  s.base_name = s.path + 7;
  s.tab_width = 8;
}

}  // namespace

TEST(TextStore, NewRecordIsBlank) {
  LineRec* r = new_line_rec();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->length, 0);
  EXPECT_EQ(r->continued, 0);
  EXPECT_EQ(r->padded, 0);
  EXPECT_EQ(r->prev, nullptr);
  EXPECT_EQ(r->next, nullptr);
  for (unsigned char c : r->text) EXPECT_EQ(c, ' ');
  free_line_rec(r);
}

// Budget less free space is what is in use, so the first limit leaves one byte less than the
// reserve and the second exactly the reserve, which is enough.
TEST(TextStore, RecordRefusedJustUnderTheReserve) {
  HeapGuard guard;
  unsigned long long used = far_heap_budget() - far_heap_free();
  set_far_heap_budget(used + LINE_REC_RESERVE - 1);
  EXPECT_EQ(new_line_rec(), nullptr);
  set_far_heap_budget(used + LINE_REC_RESERVE);
  LineRec* r = new_line_rec();
  EXPECT_NE(r, nullptr);
  free_line_rec(r);
}

TEST(TextStore, EmptyTextIsSound) {
  make_empty_text(slots[0]);
  EXPECT_SLOT_OK(slots[0]);
  free_slot_lines(0);
  EXPECT_EQ(slots[0].first, nullptr);
  free_slot_lines(0);  // an empty slot frees nothing
}

TEST(TextStore, MoveSlotRepointsBaseName) {
  make_empty_text(slots[1]);
  move_slot(1, 0);
  EXPECT_EQ(slots[1].first, nullptr);
  EXPECT_STREQ(slots[0].base_name, "MEMO.TXT");
  EXPECT_EQ(slots[0].base_name, slots[0].path + 7);
  // Overwriting the old slot's path shows that the moved name no longer points into it.
  std::strcpy(slots[1].path, "B:\\OTHER.TXT");
  EXPECT_STREQ(slots[0].base_name, "MEMO.TXT");
  free_slot_lines(0);
}

// Region rule for one record inserted or removed at P, region 3..5.
struct RegionCase {
  const char* what;
  bool insert;
  LineNo p;
  LineNo start, end;  // expected afterwards (0, 0: cleared)
};

// Insertion at the start line pushes the whole region down (3..5 becomes 4..6), while at the end
// line it only stretches it (3..6).
TEST(TextStore, RegionBookkeeping) {
  const RegionCase cases[] = {
      {"insert before", true, 2, 4, 6},  {"insert at start", true, 3, 4, 6},
      {"insert inside", true, 4, 3, 6},  {"insert at end", true, 5, 3, 6},
      {"insert after", true, 6, 3, 5},   {"remove before", false, 1, 2, 4},
      {"remove start", false, 3, 3, 4},  {"remove inside", false, 4, 3, 4},
      {"remove end", false, 5, 3, 4},    {"remove after", false, 6, 3, 5},
  };
  for (const auto& c : cases) {
    TextSlot s{};
    LineRec recs[8]{};
    // Line n is recs[n - 1]. The links matter because removing an end of the region moves its
    // pointer to a neighbour.
    for (int i = 0; i < 8; ++i) {
      recs[i].prev = i ? &recs[i - 1] : nullptr;
      recs[i].next = i < 7 ? &recs[i + 1] : nullptr;
    }
    s.line_count = 8;
    s.region_start_line = 3;
    s.region_end_line = 5;
    s.region_start = &recs[2];
    s.region_end = &recs[4];
    if (c.insert)
      region_after_insert(&s, c.p);
    else
      region_after_remove(&s, c.p, &recs[c.p - 1]);
    EXPECT_EQ(s.region_start_line, c.start) << c.what;
    EXPECT_EQ(s.region_end_line, c.end) << c.what;
    if (!c.insert && c.p == 3) {
      EXPECT_EQ(s.region_start, &recs[3]) << c.what;
    }
    if (!c.insert && c.p == 5) {
      EXPECT_EQ(s.region_end, &recs[3]) << c.what;
    }
  }
}

// Start and end are the same record here, so no neighbour inside the region can take over: lines
// become 0 and pointers null.
TEST(TextStore, RegionOfOneRecordClearedWhenRemoved) {
  TextSlot s{};
  LineRec r{};
  s.line_count = 3;
  s.region_start_line = s.region_end_line = 2;
  s.region_start = s.region_end = &r;
  region_after_remove(&s, 2, &r);
  EXPECT_EQ(s.region_start_line, 0);
  EXPECT_EQ(s.region_end_line, 0);
  EXPECT_EQ(s.region_start, nullptr);
  EXPECT_EQ(s.region_end, nullptr);
}

// The windows share the rows above the key-label line: one text all of
// them, two in split display half each, the upper the smaller half; each
// window begins where the one above it ends.
TEST(WindowLayout, WindowsShareTheRowsAboveTheLabels) {
  const int16_t saved_count = text_count, saved_current = current_text, saved_split = split_display;
  // Even and odd heights both occur: 25 rows leave 24, split 12 and 12, while 26 leave 25, split
  // 12 and 13.
  for (int rows : {25, 26, 30, 40, 41, 60, 99, 100}) {
    set_screen_rows(rows);
    for (int split : {0, 1}) {
      for (int count : {1, 2}) {
        for (int current = 0; current < count; ++current) {
          SCOPED_TRACE(testing::Message() << rows << " rows, split " << split << ", " << count << " texts, current "
                                          << current);
          split_display = static_cast<int16_t>(split);
          text_count = static_cast<int16_t>(count);
          current_text = static_cast<int16_t>(current);
          // Has to follow the three assignments, since the height depends on them.
          take_window_height();
          EXPECT_EQ(window_rows(current), window_height);
          if (!split || count == 1) {
            EXPECT_EQ(window_height, rows - 1);
            EXPECT_EQ(window_first_row(current), 0);
            continue;
          }
          const int upper = window_rows(0), lower = window_rows(1);
          EXPECT_EQ(upper + lower, rows - 1);
          EXPECT_TRUE(lower == upper || lower == upper + 1) << upper << " and " << lower;
          EXPECT_EQ(window_first_row(0), 0);
          EXPECT_EQ(window_first_row(1), upper);
        }
      }
    }
  }
  set_screen_rows(SCREEN_ROWS);
  text_count = saved_count;
  current_text = saved_current;
  split_display = saved_split;
  // Comes last, so that the height is worked out from the restored rows and globals.
  take_window_height();
}
