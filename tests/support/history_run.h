// Random keys with F7 and SHIFT+F7 through the command loop, region
// commands and tab width changes among them, each undo and redo checked
// against a plain model of the steps (the CTest cases and tests/long).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text/text_store.h"

struct Cursor {
  int column;
  LineNo line;
  bool operator==(const Cursor& o) const { return column == o.column && line == o.line; }
};

Cursor cursor_of(const TextSlot& s);
std::string show(const Cursor& c);

// One key through the command loop: its bytes, with CTRL held or not.
void press(const std::vector<unsigned char>& bytes, int ctrl);
// The bytes of a code key.
std::vector<unsigned char> code(int key);

// `keys` random keys on a random text of slot 0, from `seed`; at the end
// everything is undone (the first text) and redone (the last), the records
// checked after each, the history's and the far heap's memory back at
// their baseline once the text is freed. "" when all agreed, else what
// went wrong. The hold file goes into the working directory.
std::string run_history(uint64_t seed, int keys);
