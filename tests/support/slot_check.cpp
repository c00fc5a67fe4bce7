/*
 * Checks a text slot against the rules its record chain and cursor must keep, changing nothing.
 * Both checks return the first broken rule as text, or an empty string when all hold. slot_problem
 * walks the chain once, testing each record and noting those at the cursor, top and region line
 * numbers, then compares them with the slot's stored pointers. cursor_problem looks only at the
 * cursor's place within its record.
 */
#include "support/slot_check.h"

#include <cstring>
#include <string>

namespace {

std::string at(LineNo n, const std::string& what) { return "record " + std::to_string(n) + ": " + what; }

}  // namespace

std::string slot_problem(const TextSlot& s) {
  // A slot without records passes here, whatever its other fields say.
  if (!s.first) return "";
  if (s.first->prev) return "first.prev is not null";
  if (!s.last) return "last is null";
  if (s.last->next) return "last.next is not null";
  if (s.line_count < 1) return "line_count below 1";

  LineNo n = 0;
  const LineRec* prev = nullptr;
  const LineRec* cursor = nullptr;
  const LineRec* top = nullptr;
  const LineRec* rstart = nullptr;
  const LineRec* rend = nullptr;
  for (const LineRec* r = s.first; r; r = r->next) {
    ++n;
    // Also ends the walk if the links form a loop.
    if (n > s.line_count) return "chain longer than line_count " + std::to_string(s.line_count);
    if (r->prev != prev) return at(n, "prev does not mirror next");
    if (r->length < 0 || r->length > ROW_WIDTH) return at(n, "length out of range");
    for (int i = r->length; i < ROW_WIDTH; ++i)
      if (r->text[i] != ' ') return at(n, "byte after length is not a space");
    // A quick filter: only records containing the byte 0x0D are walked character by character.
    const unsigned char* cr = static_cast<const unsigned char*>(std::memchr(r->text, 0x0D, r->length));
    if (cr) {
      // A CR that is the second half of a double-byte character is data.
      int i = 0;
      while (i < r->length) {
        if (is_lead_byte(r->text[i]) && i + 1 < r->length) { i += 2; continue; }
        if (r->text[i] == 0x0D && i != r->length - 1) return at(n, "CR before the record's end");
        ++i;
      }
    }
    if (r->padded && !r->continued) return at(n, "padded but not continued");
    if (r->continued) {
      if (!r->next) return at(n, "continued without a following record");
      if (r->padded) {
        // A double-byte character that would start in column 80 goes to the next record instead,
        // leaving 79 bytes and a filler space at index 79.
        if (r->length != 79 || r->text[79] != ' ') return at(n, "padded record not 79 bytes + space");
      } else if (r->length != 80) {
        return at(n, "continued record not full");
      }
    }
    // No double-byte character may straddle into the next record.
    int i = 0;
    while (i < r->length) {
      if (is_lead_byte(r->text[i])) {
        // In a full continued record a lead byte at index 79 fails, since its partner would be
        // index 80. A lone lead byte ending a record that is not continued is accepted.
        if (i + 1 >= r->length && r->continued) return at(n, "double-byte character straddles records");
        i += 2;
      } else {
        ++i;
      }
    }
    // A line number outside the chain leaves its pointer null, so a stored non-null pointer fails
    // the comparison after the walk.
    if (n == s.cursor_line) cursor = r;
    if (n == s.top_line) top = r;
    if (n == s.region_start_line) rstart = r;
    if (n == s.region_end_line) rend = r;
    prev = r;
  }
  if (n != s.line_count) return "chain has " + std::to_string(n) + " records, line_count " + std::to_string(s.line_count);
  if (prev != s.last) return "last is not the end of the chain";
  if (s.last->length > 0 && s.last->text[s.last->length - 1] == 0x0D) {
    // Only a real CR counts, not the second half of a double-byte character.
    int i = 0;
    bool real = false;
    while (i < s.last->length) {
      if (is_lead_byte(s.last->text[i]) && i + 1 < s.last->length) { i += 2; continue; }
      if (i == s.last->length - 1 && s.last->text[i] == 0x0D) real = true;
      ++i;
    }
    if (real) return "last record ends with a CR";
  }
  if (s.current != cursor) return "current is not record cursor_line";
  if (s.top_record != top) return "top_record is not record top_line";
  if (s.top_line > s.cursor_line || s.cursor_line > s.top_line + window_height - 2)
    return "cursor row not in the window";
  if (s.cursor_column < 1 || s.cursor_column > ROW_WIDTH) return "cursor_column out of range";
  // A start line of 0 means no region, and the other region fields are then not looked at.
  if (s.region_start_line != 0) {
    if (s.region_start_line > s.region_end_line) return "region start after end";
    if (s.region_start != rstart) return "region_start is not record region_start_line";
    if (s.region_end != rend) return "region_end is not record region_end_line";
  }
  if (!s.base_name || s.base_name < s.path || s.base_name > s.path + PATH_CAPACITY)
    return "base_name not inside path";
  return "";
}

std::string cursor_problem(const TextSlot& s) {
  const LineRec* r = s.current;
  if (!r) return "no current record";
  int col = s.cursor_column;
  if (r->padded && col == 80) return "cursor on the filler of a padded record";
  int i = 0;
  while (i < r->length && i < col - 1) i += is_lead_byte(r->text[i]) ? 2 : 1;
  // The walk stops at the first character boundary at or past the cursor's byte. With a lead byte
  // at index 0, column 2 overshoots to 2 and is reported, while column 3 matches exactly. A cursor
  // beyond the record's text passes.
  if (i > col - 1) return "cursor on the second half of a double-byte character";
  return "";
}
