/*
 * Drives the editor with random keys from a seed and keeps a plain list of steps beside the
 * editor's own history, so that the two can be compared. Keys draws the bytes, press sends them
 * through the command loop, and run_history renders the text before and after to tell whether a
 * step was added, continued or refused. In the list, steps below done are applied and those from
 * done on can be redone. The slot, the history and the hold file are global state, so one run has
 * to end before the next begins.
 */
#include "support/history_run.h"

#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "frame/command_loop.h"
#include "frame/region_commands.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_input.h"
#include "support/program_state.h"
#include "support/slot_check.h"
#include "support/text_build.h"
#include "system/far_heap.h"
#include "system/hold_file.h"
#include "system/keys.h"
#include "text/history.h"
#include "text/regions.h"
#include "text/tab_width.h"
#include "text/typing.h"

Cursor cursor_of(const TextSlot& s) { return {s.cursor_column, s.cursor_line}; }

std::string show(const Cursor& c) { return std::to_string(c.line) + ":" + std::to_string(c.column); }

// The whole key is queued first, because dispatch_key may read further bytes of it after read_key
// has returned the first. Bytes still unread are dropped at the end, so that they cannot become
// part of the next key.
void press(const std::vector<unsigned char>& bytes, int ctrl) {
  sys_queue_key_bytes(bytes.data(), static_cast<int>(bytes.size()), ctrl);
  int b = read_key();
  dispatch_key(b, ctrl_held());
  sys_clear_key_queue();
}

std::vector<unsigned char> code(int key) { return {KEY_PREFIX, static_cast<unsigned char>(key)}; }

namespace {


// One step as the model keeps it: the text and the cursor on both sides.
struct ModelStep {
  // Texts are kept as render_text writes them, so comparing two strings also compares how the
  // lines are split into records.
  std::string text_before, text_after;
  Cursor cursor_before, cursor_after;
  int tab_before, tab_after;
  // Names the state the text is in after the step; 0 stands for the first text. Two steps may
  // share an id: a tab width change takes over the id of the state before it.
  long id;
};

// A command outside the keys, one step as a key gives it.
template <typename F>
void as_step(F f) {
  history_begin(current_text, STEP_COMMAND);
  f();
  history_end();
}


class Keys {
 public:
  explicit Keys(uint64_t seed) : rng_(seed) {}
  // n must be at least 1, since the distribution needs a range that is not empty.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }

  // An editing or moving key (never F7 or SHIFT+F7).
  std::vector<unsigned char> next(int* ctrl, int cr_weight) {
    *ctrl = 0;
    // The weight of the return key lies on top of the first 100 values: with cr_weight 6, r runs
    // from 0 to 105 and 100 to 105 give KEY_CR. With 0 the return key is not drawn at all.
    int r = below(100 + cr_weight);
    if (r < 35) return {static_cast<unsigned char>(between(0x20, 0x7E))};
    if (r < 38) return {static_cast<unsigned char>(between(0xA1, 0xDF))};
    if (r < 48) {
      // One kanji in four gets a lead byte from the upper range. 0x7F is no valid second byte in
      // Shift JIS, so it is moved on to 0x80.
      int lead = below(4) == 0 ? between(0xE0, 0xFC) : between(0x81, 0x9F);
      int second = between(0x40, 0xFC);
      if (second == 0x7F) second = 0x80;
      return {static_cast<unsigned char>(lead), static_cast<unsigned char>(second)};
    }
    if (r < 53) return {KEY_TAB};
    if (r < 59) return {KEY_BS};
    if (r < 75) {
      const int16_t moves[] = {settings.lineup, settings.charleft, settings.linedown, settings.charright,
                               settings.pageup, settings.pagedown};
      *ctrl = 1;
      return {static_cast<unsigned char>(moves[below(6)])};
    }
    if (r < 79) {
      *ctrl = 1;
      return {static_cast<unsigned char>(settings.delchar)};
    }
    if (r < 84) {
      *ctrl = 1;
      return {static_cast<unsigned char>(below(2) ? settings.insline : settings.delline)};
    }
    if (r < 92) {
      static const int arrows[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_SHIFT_HOME};
      return code(arrows[below(6)]);
    }
    if (r < 96) return code(KEY_DEL);
    if (r < 100) return {static_cast<unsigned char>(between('a', 'z'))};
    return {KEY_CR};
  }

 private:
  std::mt19937_64 rng_;
};

// Lines of letters and kanji (now and then in columns 79-80), some of them
// running over several records; the tabs come from the TAB key.
std::string random_text(Keys& g) {
  std::string text;
  int lines = g.between(1, 30);
  for (int i = 0; i < lines; ++i) {
    int n = g.below(5) == 0 ? g.between(100, 400) : g.between(0, 70);
    std::string line;
    int column = 0;
    for (int j = 0; j < n; ++j) {
      // Of ten values, 0 to 5 give a small letter, 6 and 7 a kanji, 8 and 9 a capital. A kanji due
      // in the last column of a record becomes a capital too: two columns from there would carry
      // column past the multiple of ROW_WIDTH, and the test for a full record below would miss it.
      int k = g.below(10);
      if (k < 6) {
        line += static_cast<char>(g.between('a', 'z'));
        column++;
      } else if (k < 8 && column % ROW_WIDTH != ROW_WIDTH - 1) {
        line += "<88A0>";
        column += 2;
      } else {
        line += static_cast<char>(g.between('A', 'Z'));
        column++;
      }
      // A full record: the line goes on in the next (its CR too).
      if (column > 0 && column % ROW_WIDTH == 0) line += "+|";
    }
    text += line;
    // The last line gets no line end, so the text stops without a final CR.
    if (i + 1 < lines) text += "$|";
  }
  return text;
}

std::string state_problem(const TextSlot& s, const std::string& text, const Cursor& cursor, int tab = 0) {
  std::string p = slot_problem(s);
  if (!p.empty()) return "store: " + p;
  if (tab != 0 && s.tab_width != tab) return "tab width " + std::to_string(s.tab_width) + ", not " + std::to_string(tab);
  if (render_text(s) != text) return "text is\n  " + render_text(s) + "\nnot\n  " + text;
  if (!(cursor_of(s) == cursor)) return "cursor at " + show(cursor_of(s)) + ", not " + show(cursor);
  if (s.cursor_line < s.top_line || s.cursor_line > s.top_line + window_height - 2) return "cursor off the window";
  return "";
}

}  // namespace

// Random keys interleaved with F7 and SHIFT+F7, each undo and redo checked
// against a plain model of the steps; at the end everything undone gives
// the first text, everything redone the last.
std::string run_history(uint64_t seed, int keys) {
  Keys g(seed);
  reset_program_state();
  // Far heap bytes in use before the text is built; the same number must come back once the text
  // is freed.
  const unsigned long long baseline = far_heap_budget() - far_heap_free();
  build_text(0, random_text(g), g.between(1, 9));
  TextSlot& s = *current_slot;
  s.insert_mode = static_cast<int16_t>(g.below(4) != 0);
  s.indent_mode = static_cast<int16_t>(g.below(2));
  // Has to agree with saved, which starts at 0: the first text counts as saved.
  s.modified = 0;
  if (g.below(2) == 0) {
    LineNo a = g.between(1, s.line_count);
    LineNo b = g.between(a, s.line_count);
    mark_region(a, b);
  }
  const std::string first_text = render_text(s);
  // One run in three has no return keys, so its lines are not split by typing.
  const int cr_weight = g.below(3) == 0 ? 0 : 6;
  std::vector<ModelStep> steps;
  size_t done = 0;
  long next_id = 1;
  long saved = 0;  // the model state that is saved: 0 the first text
  bool mergeable = false;  // the last step is typing that may go on
  // A key that changed nothing may still mark the text modified (DEL at a
  // line's end does, as it always has); the flag stays so until an undo or
  // redo puts the saved state's answer back, or a step sets it anyway.
  bool stale_modified = false;
  // The id of the state reached by the applied steps. It reads steps[done - 1], so done may change
  // only after a new step's id has been worked out.
  auto state = [&]() { return done == 0 ? 0 : steps[done - 1].id; };
  auto expect_modified = [&]() { return stale_modified || state() != saved; };
  std::vector<std::string> trail;
  auto fail = [&](int k, const std::string& what) {
    std::string t;
    for (const std::string& x : trail) t += "  " + x + "\n";
    return "seed " + std::to_string(seed) + ", key " + std::to_string(k) + " (tab width " +
           std::to_string(s.tab_width) + "): " + what + "\nlast keys:\n" + t;
  };
  for (int k = 0; k < keys; ++k) {
    error_code = 0;
    int r = g.below(100);
    // Fifteen values of a hundred are undo or redo: 97 to 99 are always a redo, 0 to 11 a redo one
    // time in three.
    if (r < 12 || r >= 97) {
      bool redo = r >= 97 || g.below(3) == 0;
      trail.push_back(redo ? "SHIFT+F7" : "F7");
      std::string text_before = render_text(s);
      Cursor cursor_before = cursor_of(s);
      press(code(redo ? KEY_SHIFT_F7 : KEY_F7), 0);
      mergeable = false;
      std::string p;
      // Worked out before done changes below; afterwards it could no longer tell a real move from
      // a refused one.
      const bool moved = redo ? done < steps.size() : done > 0;
      if (!redo && done > 0) {
        // An undo lowers done first, so that steps[done] is the step just taken back. A redo reads
        // steps[done] first and raises done afterwards.
        --done;
        p = state_problem(s, steps[done].text_before, steps[done].cursor_before, steps[done].tab_before);
      } else if (redo && done < steps.size()) {
        p = state_problem(s, steps[done].text_after, steps[done].cursor_after, steps[done].tab_after);
        ++done;
      } else {
        p = state_problem(s, text_before, cursor_before);  // a beep, nothing else
      }
      if (moved) stale_modified = false;
      if (p.empty() && (s.modified != 0) != expect_modified()) p = "modified is " + std::to_string(s.modified);
      if (p.empty() && history_undo_steps(0) != static_cast<long>(done)) p = "undo steps disagree";
      if (!p.empty()) return fail(k, p);
    } else if (r < 14) {
      // As a save does.
      trail.push_back("save");
      // Typing after a save must open a new step. If it went on in the old one, the state would
      // keep the id just stored in saved and would pass as unmodified.
      mergeable = false;
      s.modified = 0;
      saved = state();
      stale_modified = false;
    } else if (r < 20) {
      // A region command or a tab width change: one step each, where it
      // changes the text.
      int op = g.below(7);
      const bool blank = text_is_blank(&s);
      std::string text_before = render_text(s);
      Cursor cursor_before = cursor_of(s);
      const int tab_before = s.tab_width;
      long steps_before = history_undo_steps(0);
      if (op == 0 && !blank) {
        trail.push_back("F9 at " + show(cursor_before));
        press(code(KEY_F9), 0);
      } else if (op == 1 && !blank) {
        trail.push_back("F10 at " + show(cursor_before));
        press(code(KEY_F10), 0);
      } else if (op == 2 && region_size() > 0) {
        trail.push_back("copy region at " + show(cursor_before));
        as_step([] { copy_region(); });
      } else if (op == 3 && region_size() > 0) {
        trail.push_back("delete region " + std::to_string(s.region_start_line) + "-" +
                        std::to_string(s.region_end_line) + " at " + show(cursor_before));
        as_step(delete_region);
      } else if (op == 4 && (hold_file[0] || region_size() > 0)) {
        // The region is held before as_step opens the step, so the step covers the paste alone.
        // With nothing held yet the hold always takes place, otherwise half the time.
        if (region_size() > 0 && (g.below(2) == 0 || !hold_file[0]) && hold_region() != 0)
          return fail(k, "a hold failed");
        trail.push_back("paste at " + show(cursor_before));
        as_step(paste_region);
      } else if (op >= 5) {
        int w = g.between(1, 9);
        trail.push_back("tab width " + std::to_string(w));
        as_step([w] { convert_tab_width(w); });
      } else {
        continue;
      }
      mergeable = false;
      long now = history_undo_steps(0);
      std::string text_after = render_text(s);
      if (now == steps_before + 1) {
        // A tab width change leaves the bytes a save writes as they were,
        // even where it lays a line out afresh at the same width.
        const bool same_file = op >= 5;
        // A new step cuts off the steps that could still be redone, as the editor's history must.
        steps.resize(done);
        steps.push_back({text_before, text_after, cursor_before, cursor_of(s), tab_before, s.tab_width,
                         same_file ? state() : next_id++});
        done++;
      } else if (now != steps_before) {
        return fail(k, "the step count jumped");
      } else if (text_after != text_before || s.tab_width != tab_before) {
        // With the step count unchanged, the text and the tab width must be unchanged as well.
        return fail(k, "a change recorded nowhere");
      }
      if ((s.modified != 0) != expect_modified()) return fail(k, "modified is " + std::to_string(s.modified) + " (model state " + std::to_string(state()) + ", saved " + std::to_string(saved) + ", done " + std::to_string(done) + ")");
      std::string p = slot_problem(s);
      if (!p.empty()) return fail(k, p);
    } else {
      int ctrl;
      std::vector<unsigned char> bytes = g.next(&ctrl, cr_weight);
      std::string name = ctrl ? "C-" : "";
      for (unsigned char b : bytes) name += std::to_string(b) + " ";
      trail.push_back(name + "at " + show(cursor_of(s)));
      std::string text_before = render_text(s);
      Cursor cursor_before = cursor_of(s);
      long steps_before = history_undo_steps(0);
      press(bytes, ctrl);
      std::string text_after = render_text(s);
      long now = history_undo_steps(0);
      const bool typing = !ctrl && bytes[0] != KEY_PREFIX && bytes[0] != KEY_TAB && bytes[0] != KEY_BS &&
                          bytes[0] != KEY_CR && bytes[0] != KEY_ESC;
      // The conditions mirror when the editor may go on in its last step: a plain character,
      // nothing left to redo, and the cursor where that step ended. mergeable implies done > 0, so
      // steps[done - 1] exists.
      if (typing && mergeable && done == steps.size() && cursor_before == steps[done - 1].cursor_after) {
        // Typing goes on in the last step, even where it changed no byte
        // (overwriting a character by itself).
        if (now != steps_before) return fail(k, "typing on did not merge");
        // Only the after side moves on. Typing a, b and c leaves one step from the text before a
        // to the text after c, and a single F7 takes back all three.
        steps[done - 1].text_after = text_after;
        steps[done - 1].cursor_after = cursor_of(s);
      } else if (now == steps_before + 1) {
        steps.resize(done);
        steps.push_back({text_before, text_after, cursor_before, cursor_of(s), s.tab_width, s.tab_width, next_id++});
        done++;
        if (history_redo_steps(0) != 0) return fail(k, "a new step kept the redo steps");
      } else if (now != steps_before) {
        return fail(k, "the step count jumped");
      } else if (text_after != text_before) {
        return fail(k, "a change recorded nowhere");
      }
      // A step or continued typing gives the flag back to the model. A key that recorded nothing
      // but left modified set where the model expects it clear is remembered here, so that later
      // checks allow for it.
      if (now != steps_before || (typing && mergeable)) stale_modified = false;
      else if (s.modified && !expect_modified()) stale_modified = true;
      // The next character may go on if this one opened a step or itself continued one.
      mergeable = typing && now == static_cast<long>(done) && done > 0 &&
                  (now == steps_before + 1 || mergeable);
      std::string p = slot_problem(s);
      if (!p.empty()) return fail(k, p);
    }
    if (trail.size() > 14) trail.erase(trail.begin());
  }
  // Everything undone, then everything redone.
  while (done > 0) {
    if (history_undo(0) != 0) return fail(keys, "an undo refused");
    --done;
    std::string p = state_problem(s, steps[done].text_before, steps[done].cursor_before, steps[done].tab_before);
    if (!p.empty()) return fail(keys, "undoing all: " + p);
  }
  if (render_text(s) != first_text) return fail(keys, "not the first text");
  // A return of 1 means there was nothing to undo; 0 means a step was taken back.
  if (history_undo(0) != 1) return fail(keys, "undo beyond the first step");
  while (done < steps.size()) {
    if (history_redo(0) != 0) return fail(keys, "a redo refused");
    std::string p = state_problem(s, steps[done].text_after, steps[done].cursor_after, steps[done].tab_after);
    ++done;
    if (!p.empty()) return fail(keys, "redoing all: " + p);
  }
  if (history_redo(0) != 1) return fail(keys, "redo beyond the last step");
  if (hold_file[0]) {
    // The name is cleared along with the file, so that the next run does not take a deleted hold
    // file for a usable one.
    hold_file_delete(hold_file);
    hold_file[0] = '\0';
  }
  free_text(0);
  // Freeing the text must also have released its history, so this check comes after free_text.
  if (history_bytes() != 0) return "history memory left: " + std::to_string(history_bytes());
  if (far_heap_budget() - far_heap_free() != baseline) return "far heap not back at its baseline";
  return "";
}

