/*
 * Feeds randomly drawn keys to the editor's key dispatch and checks the whole text after each one.
 * Generator draws a Key, run_random_keys queues its bytes, reads them back and dispatches the
 * result, then slot_problem and cursor_problem judge the slot. The run is cut into texts, each
 * with its own modes, window height and sometimes a tight memory budget. Heap use is measured at
 * the start and must return to that figure whenever a text is freed. The first broken rule ends
 * the run with a report naming the seed, the step and the latest keys.
 */
#include "support/random_keys.h"

#include <cstdio>
#include <random>
#include <vector>

#include "config/settings.h"
#include "frame/command_loop.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/far_heap.h"
#include "system/keys.h"
#include "text/cursor.h"
#include "text/text_store.h"

namespace {

// One step of the run: either bytes to queue, with or without CTRL, or a mode switch that leaves
// bytes empty and bypasses the dispatch.
struct Key {
  std::vector<unsigned char> bytes;
  int ctrl = 0;
  // Marks the keys after which the cursor must still be inside bound_limit; typing and deleting
  // are not held to that.
  bool movement = false;
  int toggle = 0;  // 1 free mode, 2 indent mode (set directly, as the mode menu does)
};

std::string describe(const Key& k) {
  std::string out = k.ctrl ? "C-" : "";
  char buf[8];
  for (unsigned char b : k.bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  if (k.toggle == 1) out = "free-mode switch";
  if (k.toggle == 2) out = "indent-mode switch";
  return out;
}

// All draws come from one engine, so adding, removing or reordering a draw changes everything a
// given seed produces after it.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}
  // Yields 0 to n - 1, so n must be at least 1; between includes both of its ends.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

  Key next(int cr_weight) {
    Key k;
    // Read afresh on each call so the keys follow the current settings. The branches below pick by
    // position: 0 to 3 and 5 to 6 move, 4 deletes a character, 7 and 8 work on lines.
    const int16_t commands[9] = {settings.lineup, settings.charleft, settings.linedown, settings.charright, settings.delchar, settings.pageup, settings.pagedown, settings.insline, settings.delline};
    // Plain RETURN owns the draws from 100 up. A cr_weight of 0 therefore never types one, while
    // 10 gives it 10 draws in 110.
    int r = below(100 + cr_weight);
    if (r < 30) {
      k.bytes = {static_cast<unsigned char>(between(0x20, 0x7E))};
    } else if (r < 35) {
      k.bytes = {static_cast<unsigned char>(between(0xA1, 0xDF))};
    } else if (r < 45) {
      int lead = below(4) == 0 ? between(0xE0, 0xFC) : between(0x81, 0x9F);
      if (below(50) == 0) lead = 0x80;
      int second = between(0x40, 0xFC);
      // 0x7F is not a valid second byte in Shift-JIS, so it is moved to the next value.
      if (second == 0x7F) second = 0x80;
      k.bytes = {static_cast<unsigned char>(lead), static_cast<unsigned char>(second)};
    } else if (r < 46) {
      static const unsigned char controls[] = {0x01, 0x02, 0x0A, 0x0C, 0x10, 0x1A, 0x1F, 0x00};
      k.bytes = {controls[below(8)]};
    } else if (r < 50) {
      k.bytes = {0x09};
    } else if (r < 55) {
      k.bytes = {0x08};
    } else if (r < 56) {
      k.bytes = {0x1B};
    } else if (r < 70) {
      // cursor commands by their configured control keys
      static const int moves[] = {0, 1, 2, 3, 0, 1, 2, 3, 5, 6};
      k.bytes = {static_cast<unsigned char>(commands[moves[below(10)]])};
      k.ctrl = 1;
      k.movement = true;
    } else if (r < 73) {
      k.bytes = {static_cast<unsigned char>(commands[4])};
      k.ctrl = 1;
    } else if (r < 76) {
      k.bytes = {static_cast<unsigned char>(commands[7 + below(2)])};
      k.ctrl = 1;
    } else if (r < 77) {
      // CTRL with RETURN, TAB, BS or another unassigned byte
      static const unsigned char idle[] = {0x0D, 0x09, 0x08, 0x1C, 0x01, 'a'};
      k.bytes = {idle[below(6)]};
      k.ctrl = 1;
    } else if (r < 87) {
      // The first four codes are listed twice, so each comes up twice as often as one of the last
      // four.
      static const int arrows[] = {0x39, 0x3A, 0x3B, 0x3C, 0x39, 0x3A, 0x3B, 0x3C, 0x35, 0x36, 0x3D, 0x3F};
      k.bytes = {0x1C, static_cast<unsigned char>(arrows[below(12)])};
      k.movement = true;
    } else if (r < 90) {
      k.bytes = {0x1C, 0x38};  // DEL
    } else if (r < 91) {
      k.bytes = {0x1C, 0x37};  // INS
    } else if (r < 92) {
      static const int idle[] = {0x27, 0x2B, 0x30, 0x34, 0x3E, 0x26, 0x28, 0x29, 0x2A};
      k.bytes = {0x1C, static_cast<unsigned char>(idle[below(9)])};
    } else if (r < 93) {
      k.toggle = 1 + below(2);
    } else if (r < 100) {
      k.bytes = {static_cast<unsigned char>(between(0x20, 0x7E))};
    } else {
      k.bytes = {0x0D};
    }
    return k;
  }

 private:
  std::mt19937_64 rng_;
};

// Where bound movement may leave the cursor on its record.
// Behind a record that ends neither with a CR nor continued (the last, or
// one whose line runs on into the next record) a tab jump may stop just
// after its last byte.
int bound_limit(const TextSlot& s) {
  // With 10 bytes and an open end the limit is column 11; with 10 bytes ending in a CR it is 10,
  // on the CR itself. A full record has no column behind it, so the limit stays at ROW_WIDTH.
  const LineRec* r = s.current;
  bool open_end = r == s.last || (!r->continued && (r->length == 0 || r->text[r->length - 1] != 0x0D));
  if (open_end) return r->length + 1 > ROW_WIDTH ? ROW_WIDTH : r->length + 1;
  return r->length > 0 ? r->length : 1;
}

// Switching free movement off pulls the cursor back onto its line.
void switch_free_mode(TextSlot& s) {
  s.free_mode = s.free_mode ? 0 : 1;
  if (s.free_mode) return;
  int c = s.cursor_column;
  int limit = bound_limit(s);
  if (c > limit) c = limit;
  if (c == ROW_WIDTH && s.current->padded) c = ROW_WIDTH - 1;
  // Has to come after the clamping, which may itself land on the second half of a double-byte
  // character. Columns count from 1, so column c is byte c - 1.
  if (sjis_second_at(s.current->text, c - 1)) c--;
  s.cursor_column = static_cast<int16_t>(c);
}

// Lines hold at most 70 letters, with the separator between them and none after the last; longer
// lines arise only from the keys typed later.
std::string random_text(Generator& g) {
  std::string text;
  int lines = g.between(1, 40);
  for (int i = 0; i < lines; ++i) {
    int n = g.between(0, 70);
    for (int j = 0; j < n; ++j) text += static_cast<char>(g.between('a', 'z'));
    if (i + 1 < lines) text += "$|";
  }
  return text;
}

LineNo record_count(const TextSlot& s) {
  LineNo n = 0;
  for (const LineRec* r = s.first; r; r = r->next) ++n;
  return n;
}

}  // namespace

RandomKeysReport run_random_keys(uint64_t seed, long keys) {
  RandomKeysReport report;
  Generator g(seed);
  if (!popup_stack.base_view && screen_setup() != 0) {
    report.failure = "no screen";
    return report;
  }
  reset_program_state();
  const unsigned long long budget = far_heap_budget();
  // Bytes in use before any text is built, taken after the reset so that records of earlier tests
  // do not count.
  const unsigned long long baseline = budget - far_heap_free();
  std::vector<std::string> recent;
  long left_in_text = 0;
  int cr_weight = 5;
  for (long step = 0; step < keys; ++step) {
    if (left_in_text == 0) {
      free_text(0);
      // The previous text may have run under a reduced budget. The full one must be back before
      // the subtraction below, which is based on it.
      set_far_heap_budget(budget);
      if (budget - far_heap_free() != baseline) {
        report.failure = "records leaked: " + std::to_string(budget - far_heap_free() - baseline) + " bytes";
        return report;
      }
      build_text(0, random_text(g), g.between(1, 9));
      TextSlot& s = *current_slot;
      s.insert_mode = static_cast<int16_t>(g.below(4) != 0);
      s.indent_mode = static_cast<int16_t>(g.below(2));
      s.free_mode = static_cast<int16_t>(g.below(2));
      window_height = g.below(3) == 0 ? 12 : 24;
      if (g.below(2) == 0) {
        // a region for the record insertions and removals to keep right
        LineNo a = g.between(1, s.line_count);
        LineNo b = g.between(a, s.line_count);
        mark_region(a, b);
      }
      // Few line breaks now and then, so that lines run over many records.
      cr_weight = g.below(3) == 0 ? 0 : g.between(2, 10);
      // In a third of the texts, what is left is LINE_REC_RESERVE plus room for 0 to 5 records, so
      // that insertions soon meet the out-of-memory path.
      if (g.below(3) == 0) {
        unsigned long long in_use = budget - far_heap_free();
        set_far_heap_budget(in_use + LINE_REC_RESERVE + g.below(6) * sizeof(LineRec));
      }
      left_in_text = g.between(200, 5000);
      report.texts++;
      recent.clear();
    }
    left_in_text--;
    TextSlot& s = *current_slot;
    Key k = g.next(cr_weight);
    std::string before = render_text(s);
    // A movement key is blamed for leaving the line only if the cursor was within the limit before
    // it.
    bool was_within = s.free_mode || s.cursor_column <= bound_limit(s);
    recent.push_back(describe(k) + " at " + std::to_string(s.cursor_line) + ":" + std::to_string(s.cursor_column));
    if (recent.size() > 12) recent.erase(recent.begin());
    // Cleared for each key, so that the memory_full count below sees only an error this key
    // raised.
    error_code = 0;
    if (k.toggle == 1) {
      switch_free_mode(s);
    } else if (k.toggle == 2) {
      s.indent_mode = s.indent_mode ? 0 : 1;
    } else {
      sys_queue_key_bytes(k.bytes.data(), static_cast<int>(k.bytes.size()), k.ctrl);
      int b = read_key();
      dispatch_key(b, ctrl_held());
      // Drops whatever the dispatch did not consume, so the next step starts with its own key.
      sys_clear_key_queue();
    }
    report.keys++;
    if (error_code == ERR_MEMORY) report.memory_full++;
    // The slot comes first: cursor_problem walks the current record and relies on its length and
    // links having been checked.
    std::string problem = slot_problem(s);
    if (problem.empty()) problem = cursor_problem(s);
    if (problem.empty() && k.movement && !s.free_mode && was_within && s.cursor_column > bound_limit(s))
      problem = "bound movement left the line";
    if (!problem.empty()) {
      std::string trail;
      for (const std::string& r : recent) trail += "  " + r + "\n";
      report.failure = "seed " + std::to_string(seed) + ", key " + std::to_string(step) + ": " + problem +
                       "\nkeys (tab width " + std::to_string(s.tab_width) + ", insert " +
                       std::to_string(s.insert_mode) + ", free " + std::to_string(s.free_mode) + "):\n" + trail +
                       "before: " + before + "\nafter:  " + render_text(s) + "\n";
      set_far_heap_budget(budget);
      return report;
    }
    LineNo n = s.line_count;
    if (n > report.max_records) report.max_records = n;
    if ((step & 1023) == 0 && record_count(s) != n) {
      report.failure = "line_count drifted";
      return report;
    }
  }
  // The check inside the loop covers only texts that were replaced, so the last one is freed and
  // measured here.
  free_text(0);
  set_far_heap_budget(budget);
  if (budget - far_heap_free() != baseline) report.failure = "records leaked at the end";
  return report;
}
