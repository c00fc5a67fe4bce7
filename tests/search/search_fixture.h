// What the finding and replacing tests share: characters that trip the
// scanning, a fixture for texts built in memory, and the search steps one
// candidate at a time as a plain model.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/program_state.h"
#include "support/text_build.h"
#include "system/far_heap.h"
#include "system/sjis_text.h"
#include "text/cursor.h"
#include "text/text_store.h"

inline const std::string EI = "<8966>";   // 映: its second byte is 'f'
inline const std::string LA = "<829F>";   // ぁ: its second byte is a lead byte
inline const std::string KAN = "<8ABF>";  // 漢
inline const std::string JI = "<8E9A>";   // 字: its second byte is a lead byte
inline const std::string ei = "\x89\x66";
inline const std::string la = "\x82\x9F";
inline const std::string kan = "\x8A\xBF";
inline const std::string ji = "\x8E\x9A";

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    split_display = 1;
    saved_budget = far_heap_budget();
  }
  void TearDown() override {
    set_far_heap_budget(saved_budget);
    reset_program_state();
  }
  unsigned long long saved_budget = 0;
};

// A found place, or {0, 0} for none.
struct Place {
  LineNo line;
  int column;
  bool operator==(const Place&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << "line " << p.line << " column " << p.column;
}

// The search steps one candidate at a time: every character start from the
// place on, each compared byte by byte.
inline bool model_match(const std::string& s, const LineRec* r, int column) {
  size_t k = 0;
  int i = column - 1;
  while (k < s.size()) {
    while (r && i >= r->length) {
      r = r->next;
      i = 0;
    }
    if (!r || r->text[i] != static_cast<unsigned char>(s[k])) return false;
    ++k;
    ++i;
  }
  return true;
}

inline Place model_find(const std::string& s, LineNo line, int column) {
  const LineRec* r = record_at(*current_slot, line);
  while (r) {
    if (column <= r->length) {
      if (model_match(s, r, column)) return {line, column};
      column += is_lead_byte(r->text[column - 1]) ? 2 : 1;
    } else {
      r = r->next;
      ++line;
      column = 1;
    }
  }
  return {0, 0};
}
