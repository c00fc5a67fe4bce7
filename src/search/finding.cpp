/*
 * Matches byte strings over a chain of linked records as if their bytes were one unbroken run.
 * find_text goes record by record, and first_match_in looks there for the first byte of the string
 * and then compares the rest, through match_at when the match would cross the record's end. A hit
 * is left in three shared variables that found_place bundles. A failed search leaves them as they
 * were, so they describe it only after a nonzero return.
 */
#include "search/finding.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "screen/text_output.h"
#include "screen/text_window.h"
#include "system/sjis_text.h"
#include "text/cursor.h"

int16_t found_column = 0;
LineNo found_line = 0;
LineRec* found_record = nullptr;

namespace {

// The first index at or after `origin` of record x where a match of s (n
// bytes) begins a character, counting characters from `origin`, or -1.
// Only the places of s's first byte are tried; a match that begins in the
// record's last n - 1 bytes runs on into the next records.
int first_match_in(const char* s, int n, const LineRec* x, int origin) {
  const unsigned char* t = x->text;
  const int len = x->length;
  const auto first = static_cast<unsigned char>(s[0]);
  for (int pos = origin; pos < len;) {
    const void* hit = std::memchr(t + pos, first, len - pos);
    if (!hit) break;
    int k = static_cast<int>(static_cast<const unsigned char*>(hit) - t);
    // With 80 bytes in the record and n = 5, k = 75 still fits, while k = 76 needs a byte of the
    // next record.
    bool inside = k + n <= len;
    if (inside ? std::memcmp(t + k + 1, s + 1, n - 1) == 0 : x->next && match_at(s, x, k + 1)) {
      // Characters are counted from the origin: k may be a second byte.
      if (!sjis_second_at(t + origin, k - origin)) return k;
    }
    pos = k + 1;
  }
  return -1;
}

}  // namespace

TextPos advance(TextPos p, int n) {
  int i = p.column - 1;
  while (n > 0) {
    // The step to the next record waits until bytes are still owed: one byte on from column 80 of
    // an 80-byte record gives column 81 there. At the text's end the walk stops short.
    if (i >= p.r->length) {
      if (!p.r->next) break;
      p.r = p.r->next;
      p.line++;
      i = 0;
      continue;
    }
    int take = std::min(n, p.r->length - i);
    i += take;
    n -= take;
  }
  p.column = i + 1;
  return p;
}

TextPos cursor_place() {
  const TextSlot* s = current_slot;
  return TextPos{s->current, s->cursor_column, s->cursor_line};
}

TextPos found_place() { return TextPos{found_record, found_column, found_line}; }

int match_at(const char* s, const LineRec* r, int column) {
  const int n = static_cast<int>(std::strlen(s));
  if (n == 0) return 0;
  const LineRec* x = r;
  int i = column > 0 ? column - 1 : 0;
  for (int k = 0; k < n;) {
    // A loop, since several empty records may follow one another.
    while (x && i >= x->length) {
      x = x->next;
      i = 0;
    }
    if (!x) return 0;
    int take = std::min(n - k, x->length - i);
    if (std::memcmp(x->text + i, s + k, take) != 0) return 0;
    k += take;
    i += take;
  }
  return n;
}

int find_text(const char* s, int column, LineNo line, LineRec* r) {
  const int n = static_cast<int>(std::strlen(s));
  if (n == 0) return 0;
  int origin = column > 0 ? column - 1 : 0;
  // Only the first record is entered part-way; later ones are searched from their first byte.
  for (LineRec* x = r; x; x = x->next, ++line, origin = 0) {
    if (origin >= x->length) continue;
    int k = first_match_in(s, n, x, origin);
    if (k >= 0) {
      found_column = static_cast<int16_t>(k + 1);
      found_line = line;
      found_record = x;
      return n;
    }
  }
  return 0;
}

void show_match(int column, LineNo line, const LineRec* r, int length) {
  const int first_row = first_text_row(current_text);
  const int last_row = first_row + window_height - 2;
  long row = static_cast<long>(line - current_slot->top_line) + first_row;
  uint16_t attr = view_attr();
  view_set_attr(static_cast<uint16_t>(settings.txtcolor + ATTR_REVERSE));
  const LineRec* x = r;
  int i = column - 1;
  while (length > 0 && x && row <= last_row) {
    if (i >= x->length) {
      x = x->next;
      i = 0;
      row++;
      continue;
    }
    int take = std::min(length, x->length - i);
    // Rows above the window are not drawn, but their bytes still count against length.
    if (row >= first_row) {
      view_locate(i, static_cast<int>(row));
      for (int k = 0; k < take; ++k) put_char(x->text[i + k]);
    }
    length -= take;
    i += take;
  }
  view_set_attr(attr);
}
