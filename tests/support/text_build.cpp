/*
 * Builds the linked records of a text slot from a compact description and renders records back in
 * the same signs. A description is first cut into plain Rec values, then build_text copies these
 * into LineRec nodes, links them and makes the slot the current text. mark_region and place_cursor
 * work on current_slot, so a text has to be built or opened before they are called.
 */
#include "support/text_build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "files/loaded_text.h"

namespace {

struct Rec {
  std::string bytes;
  int continued = 0;
  int padded = 0;
};

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  throw std::invalid_argument("bad hex digit in text description");
}

// Starts with one record, so "" gives one empty record, and a '|' at the end leaves an empty last
// one: "ab|" is "ab" and "".
std::vector<Rec> parse(const std::string& desc) {
  std::vector<Rec> out(1);
  for (size_t i = 0; i < desc.size(); ++i) {
    char ch = desc[i];
    Rec& r = out.back();
    switch (ch) {
      case '|': out.emplace_back(); break;
      case '~': r.bytes += '\x09'; break;
      case '$': r.bytes += '\x0D'; break;
      // The signs '+' and '=' only set flags and add no byte, so they don't count towards the
      // record's length.
      case '+': r.continued = 1; break;
      case '=': r.continued = 1; r.padded = 1; break;
      case '<': {
        size_t end = desc.find('>', i);
        if (end == std::string::npos || (end - i - 1) % 2 != 0 || end == i + 1)
          throw std::invalid_argument("bad <hex> in text description");
        // Two digits make one byte: "<955C>" has four digits between the brackets and adds 0x95,
        // then 0x5C.
        for (size_t k = i + 1; k < end; k += 2)
          r.bytes += static_cast<char>(hex_digit(desc[k]) * 16 + hex_digit(desc[k + 1]));
        // Left on the '>', which the loop's own ++i then steps over.
        i = end;
        break;
      }
      default: r.bytes += ch;
    }
  }
  return out;
}

}  // namespace

void build_text(int slot, const std::string& desc, int tab_width) {
  // The old records must go before the memset below, which wipes the slot's pointer to them.
  free_text(slot);
  TextSlot& s = slots[slot];
  std::memset(&s, 0, sizeof s);
  set_text_path(&s, "A:\\TEST.TXT");
  LineRec* prev = nullptr;
  LineNo n = 0;
  for (const Rec& d : parse(desc)) {
    // Checked before the memcpy, which copies as many bytes as the description gave.
    if (d.bytes.size() > ROW_WIDTH) throw std::invalid_argument("record longer than 80 bytes: " + d.bytes);
    LineRec* r = new_line_rec();
    if (!r) throw std::runtime_error("no record for the test text");
    std::memcpy(r->text, d.bytes.data(), d.bytes.size());
    r->length = static_cast<int16_t>(d.bytes.size());
    r->continued = static_cast<int16_t>(d.continued);
    r->padded = static_cast<int16_t>(d.padded);
    r->prev = prev;
    if (prev) prev->next = r;
    else s.first = r;
    prev = r;
    ++n;
  }
  s.last = prev;
  s.line_count = n;
  s.current = s.top_record = s.first;
  s.cursor_column = 1;
  s.cursor_line = 1;
  s.left_column = 1;
  s.top_line = 1;
  s.insert_mode = 1;
  s.tab_width = static_cast<int16_t>(tab_width);
  // The count only grows here: building slot 0 while slot 1 is in use leaves it at 2.
  if (text_count <= slot) text_count = static_cast<int16_t>(slot + 1);
  current_text = static_cast<int16_t>(slot);
  current_slot = &s;
}

void mark_region(LineNo a, LineNo b) {
  TextSlot* s = current_slot;
  s->region_start_line = a;
  s->region_end_line = b;
  s->region_start = record_at(*s, a);
  s->region_end = record_at(*s, b);
}

std::string render_record(const LineRec* r) {
  std::string out;
  for (int i = 0; i < r->length; ++i) {
    unsigned char b = r->text[i];
    char buf[8];
    // A lead byte that is the record's last byte has no partner and falls through to the
    // single-byte forms below.
    if (is_lead_byte(b) && i + 1 < r->length) {
      std::snprintf(buf, sizeof buf, "<%02X%02X>", b, r->text[i + 1]);
      out += buf;
      ++i;
    } else if (b == 0x09) {
      out += '~';
    } else if (b == 0x0D) {
      out += '$';
    } else if (b < 0x20 || b > 0x7E || std::strchr("|~$+=<>", b)) {
      // The signs of the notation are written in hex too, so that a literal '|' comes out as <7C>
      // and can't be taken for a record's end.
      std::snprintf(buf, sizeof buf, "<%02X>", b);
      out += buf;
    } else {
      out += static_cast<char>(b);
    }
  }
  // Padded is asked first, because '=' sets both flags and would otherwise be rendered as '+'.
  if (r->padded) out += '=';
  else if (r->continued) out += '+';
  return out;
}

std::string render_text(const TextSlot& s) {
  std::string out;
  for (const LineRec* r = s.first; r; r = r->next) {
    if (r != s.first) out += '|';
    out += render_record(r);
  }
  return out;
}

LineRec* record_at(const TextSlot& s, LineNo n) {
  LineRec* r = s.first;
  for (LineNo i = 1; r && i < n; ++i) r = r->next;
  return r;
}

void place_cursor(LineNo n, int c) {
  TextSlot* s = current_slot;
  s->current = record_at(*s, n);
  s->cursor_line = n;
  s->cursor_column = static_cast<int16_t>(c);
  if (n < s->top_line || n > s->top_line + window_height - 2) {
    s->top_line = n;
    s->top_record = s->current;
  }
}

void free_text(int slot) {
  if (slots[slot].first) free_slot_lines(slot);
}

bool open_test_text(int slot, const std::string& dos_name, int tab_width) {
  // Leaves the slot with one sound empty record and makes it the current text before the file is
  // opened into it.
  build_text(slot, "", tab_width);
  const int16_t w = static_cast<int16_t>(tab_width);
  return open_text_file(slot, dos_name.c_str(), dos_name.c_str(), w, TextModes{1, 0, 0}) == 0;
}
