/*
 * Turns a record's cells into the bytes a file holds, and such bytes back into rows of fixed
 * width. lay_out_row moves *pos past what each row used up, so callers start at 0 and repeat until
 * it returns false. rows_needed and lay_out_line run that same loop, one to count and one to
 * collect, so their row counts agree.
 */
#include "text/line_layout.h"

#include <algorithm>
#include <cstring>

#include "system/text_bytes.h"

int append_char(const LineRec* r, int i, int w, std::string* bytes) {
  const int len = r->length;
  const unsigned char b = r->text[i];
  const bool pair = is_lead_byte(b) && i + 1 < len;
  bytes->append(reinterpret_cast<const char*>(r->text + i), pair ? 2 : 1);
  if (pair) return 2;
  if (b != TAB) return 1;
  // A tab ends at the next stop even when more TAB cells follow, as those belong to the next tab:
  // with w 8 and TABs in cells 5 to 15, this call takes 3 and the next, from 8, takes 8.
  int step = 1;
  while (i + step < len && r->text[i + step] == TAB && (i + step) % w != 0) ++step;
  return step;
}

bool lay_out_row(const std::string& bytes, std::size_t* pos, int w, Row* row) {
  std::memset(row->text, ' ', ROW_WIDTH);
  row->continued = false;
  row->padded = false;
  int j = 0;
  std::size_t i = *pos;
  const std::size_t n = bytes.size();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  while (j < ROW_WIDTH && i < n) {
    // A run of single-byte characters other than a tab and a line end at
    // once: most of a long line.
    const std::size_t run_end = std::min(n, i + (ROW_WIDTH - j));
    std::size_t k = i;
    while (k < run_end && data[k] != CR && data[k] != TAB && !is_lead_byte(data[k])) ++k;
    if (k > i) {
      std::memcpy(row->text + j, data + i, k - i);
      j += static_cast<int>(k - i);
      i = k;
      continue;
    }
    unsigned char b = data[i];
    if (b == CR) {
      row->text[j++] = CR;
      ++i;
      break;
    }
    if (is_lead_byte(b) && i + 1 < n) {
      if (j == ROW_WIDTH - 1) {
        // The character begins the next record.
        row->padded = true;
        break;
      }
      row->text[j++] = b;
      row->text[j++] = static_cast<unsigned char>(bytes[i + 1]);
      i += 2;
      continue;
    }
    if (b == TAB) {
      int k = w - j % w;
      // A tab cut at the row's edge is used up there; its remaining columns do not carry over.
      if (j + k > ROW_WIDTH) k = ROW_WIDTH - j;
      std::memset(row->text + j, TAB, k);
      j += k;
      ++i;
      continue;
    }
    row->text[j++] = b;
    ++i;
  }
  // The last cell of a padded row keeps the space set above and is not counted.
  row->length = row->padded ? ROW_WIDTH - 1 : j;
  *pos = i;
  bool more = i < n;
  row->continued = more;
  return more;
}

LineNo rows_needed(const std::string& bytes, int w, bool text_end) {
  std::size_t pos = 0;
  Row row;
  // Starts at 1 because the call that returns false has still laid out a row.
  LineNo count = 1;
  while (lay_out_row(bytes, &pos, w, &row)) ++count;
  if (text_end && row.length == ROW_WIDTH) ++count;
  return count;
}

void lay_out_line(const std::string& bytes, int w, bool text_end, std::vector<Row>* rows,
                  std::vector<std::size_t>* starts) {
  // A row holds at most ROW_WIDTH bytes of the line.
  rows->clear();
  rows->reserve(bytes.size() / ROW_WIDTH + 2);
  if (starts) {
    starts->clear();
    starts->reserve(bytes.size() / ROW_WIDTH + 2);
  }
  std::size_t pos = 0;
  Row row;
  bool more;
  do {
    if (starts) starts->push_back(pos);
    more = lay_out_row(bytes, &pos, w, &row);
    rows->push_back(row);
  } while (more);
  // The same test as in rows_needed; starts grows too, so it keeps one entry per row.
  if (text_end && rows->back().length == ROW_WIDTH) {
    rows->back().continued = true;
    rows->push_back(empty_row());
    if (starts) starts->push_back(pos);
  }
}

Row empty_row() {
  Row row;
  std::memset(row.text, ' ', ROW_WIDTH);
  row.length = 0;
  row.continued = row.padded = false;
  return row;
}

// Cells past the length are compared too, so stale bytes there make the record differ.
bool row_is(const LineRec* r, const Row& row) {
  return r->length == row.length && r->continued == (row.continued ? 1 : 0) && r->padded == (row.padded ? 1 : 0) &&
         std::memcmp(r->text, row.text, ROW_WIDTH) == 0;
}

// Overwrites the record without telling the history, so the caller must do that first; the links
// stay.
void store_row(LineRec* r, const Row& row) {
  std::memcpy(r->text, row.text, ROW_WIDTH);
  r->length = static_cast<int16_t>(row.length);
  r->continued = row.continued ? 1 : 0;
  r->padded = row.padded ? 1 : 0;
}
