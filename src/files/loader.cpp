#include "files/loader.h"

#include <cstring>

#include "files/byte_scan.h"
#include "system/text_stream.h"

LineRec* loaded_first = nullptr;
LineRec* loaded_last = nullptr;
LineNo loaded_count = 0;
int16_t critical_error_flag = 0;

int read_line_record(TextStream* in, LineRec* rec, int16_t tab_width) {
  // A width outside 1..80 would divide by zero or overrun the record; the
  // callers never pass one, this only keeps the loader safe.
  int w = tab_width < 1 ? 1 : tab_width > ROW_WIDTH ? ROW_WIDTH : tab_width;
  unsigned char* t = rec->text;
  int j = 0;
  int c = 0;
  bool line_end = false;
  while (j < ROW_WIDTH) {
    // Runs of the stream's buffer are looked through for their tabs and
    // line ends and copied at once; the byte they stop at is taken below.
    const unsigned char* run;
    std::size_t n = stream_plain_run(in, &run);
    if (n > 0) {
      const std::size_t room = static_cast<std::size_t>(ROW_WIDTH - j);
      const std::size_t limit = n < room ? n : room;
      // The characters before the first tab or LF that begins one (a tab or
      // LF after a lead byte is its second byte), and not one of them past
      // the limit. A byte that is not a lead byte always ends a character,
      // so `base`, where one is known to begin, moves on past each such
      // second byte.
      std::size_t base = 0;
      std::size_t i;
      for (;;) {
        i = find_either_byte(run, base, limit, '\t', '\n');
        if (i == limit || !sjis_second_at(run + base, static_cast<int>(i - base))) break;
        base = i + 1;
      }
      // A lead byte whose second byte lies past the limit stays out.
      if (i == limit && limit > base && sjis_lead_at(run + base, static_cast<int>(limit - 1 - base))) i = limit - 1;
      std::memcpy(t + j, run, i);
      j += static_cast<int>(i);
      stream_take(in, i);
      if (i == limit) continue;
      c = run[i];
      if (is_lead_byte(static_cast<unsigned char>(c))) {
        if (j == ROW_WIDTH - 1) {
          rec->length = ROW_WIDTH - 1;
          rec->padded = 1;
          rec->continued = 1;
          return 0;
        }
        // The second byte is the first one past the run: it comes through
        // stream_getc below.
      }
    }
    c = stream_getc(in);
    if (c < 0) break;
    if (c == '\n') {
      line_end = true;
      break;
    }
    if (is_lead_byte(static_cast<unsigned char>(c))) {
      if (j == ROW_WIDTH - 1) {
        stream_ungetc(in, c);
        rec->length = ROW_WIDTH - 1;
        rec->padded = 1;
        rec->continued = 1;
        return 0;
      }
      t[j++] = static_cast<unsigned char>(c);
      int second = stream_getc(in);
      if (second < 0) {
        // A lead byte that ends the file stays a byte of its own, so the
        // file is written back unchanged.
        c = second;
        break;
      }
      t[j++] = static_cast<unsigned char>(second);
      continue;
    }
    if (c == '\t') {
      // The record's end is a tab stop too: a run never passes index 79.
      int n = w - (j % w);
      if (j + n > ROW_WIDTH) n = ROW_WIDTH - j;
      std::memset(t + j, '\t', static_cast<std::size_t>(n));
      j += n;
      continue;
    }
    t[j++] = static_cast<unsigned char>(c);
  }
  if (line_end) {
    t[j] = '\r';
    rec->length = static_cast<int16_t>(j + 1);
    return 0;
  }
  if (j == ROW_WIDTH) rec->continued = 1;
  rec->length = static_cast<int16_t>(j);
  return c < 0 ? 1 : 0;
}

int load_text_file(const char* name, int16_t tab_width) {
  critical_error_flag = 0;
  TextStream* in = stream_open_read(name);
  if (!in) {
    critical_error_flag = 0;
    error_code = ERR_OPEN;
    return 1;
  }
  if (critical_error_flag) {
    stream_close(in);
    critical_error_flag = 0;
    return 2;
  }
  LineRec* first = new_line_rec();
  if (!first) {
    stream_close(in);
    error_code = ERR_MEMORY;
    return 1;
  }
  LineRec* prev = nullptr;
  LineRec* cur = first;
  LineRec* last = nullptr;
  LineNo count = 0;
  for (;;) {
    if (read_line_record(in, cur, tab_width) == 0) {
      cur->prev = prev;
      ++count;
      LineRec* next = new_line_rec();
      if (!next) {
        free_line_chain(first);
        stream_close(in);
        critical_error_flag = 0;
        error_code = ERR_MEMORY;
        return 1;
      }
      cur->next = next;
      prev = cur;
      cur = next;
      continue;
    }
    if (count == 0) {
      count = 1;
      last = cur;
    } else if (cur->length > 0 || prev->continued) {
      cur->prev = prev;
      ++count;
      last = cur;
    } else {
      free_line_rec(cur);
      prev->next = nullptr;
      last = prev;
    }
    break;
  }
  // A DOS call the critical-error handler made fail also leaves the stream's
  // error indicator set; the handler has told the user already.
  if (critical_error_flag) {
    free_line_chain(first);
    stream_close(in);
    critical_error_flag = 0;
    return 2;
  }
  if (stream_error(in)) {
    free_line_chain(first);
    stream_close(in);
    critical_error_flag = 0;
    error_code = ERR_READ;
    return 1;
  }
  if (stream_close(in) != 0) {
    free_line_chain(first);
    critical_error_flag = 0;
    error_code = ERR_CLOSE;
    return 1;
  }
  critical_error_flag = 0;
  loaded_first = first;
  loaded_last = last;
  loaded_count = count;
  return 0;
}
