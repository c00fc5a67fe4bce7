#include "files/loader.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "files/byte_scan.h"
#include "system/critical.h"
#include "system/text_stream.h"

LineRec* loaded_first = nullptr;
LineRec* loaded_last = nullptr;
LineNo loaded_count = 0;
FileForm loaded_form = new_file_form(ENC_SHIFT_JIS);
int16_t read_encoding = ENC_AUTO;
char form_fault_name[PATH_CAPACITY];
long form_fault_line = 0;
FileStamp loaded_stamp = {};

namespace {

// A record is put together in place, with runs copied and tabs laid out
// in whole blocks of sixteen bytes that may reach up to fifteen bytes past
// what they put there: into the record's own fields behind its 80 bytes
// at most, which are set again when it is finished. The bytes past the
// record's length become spaces then.
constexpr int BLOCK = 16;
static_assert(offsetof(LineRec, text) == 0 && offsetof(LineRec, next) >= ROW_WIDTH + BLOCK,
              "the slack of a block reaches the record's fields before `next` only");

// Copies n bytes in blocks, reading and writing up to BLOCK - 1 more.
inline void copy_blocks(unsigned char* to, const unsigned char* from, std::size_t n) {
  for (std::size_t k = 0; k < n; k += BLOCK) std::memcpy(to + k, from + k, BLOCK);
}

// The columns a tab at index j takes with width w: up to the next stop;
// the record's end is a stop too, so a run never passes index 79. Kept for
// the width last asked for.
struct TabSpans {
  int width = 0;
  unsigned char span[ROW_WIDTH];
};
TabSpans tab_spans;

const unsigned char* spans_for(int w) {
  if (tab_spans.width != w) {
    for (int j = 0; j < ROW_WIDTH; ++j) {
      int n = w - (j % w);
      tab_spans.span[j] = static_cast<unsigned char>(j + n > ROW_WIDTH ? ROW_WIDTH - j : n);
    }
    tab_spans.width = w;
  }
  return tab_spans.span;
}

// A tab at index j of the record: tab bytes up to its stop.
int lay_out_tab(unsigned char* t, int j, const unsigned char* spans) {
  const int n = spans[j];
  if (n <= BLOCK)
    std::memset(t + j, '\t', BLOCK);
  else
    std::memset(t + j, '\t', static_cast<std::size_t>(n));
  return j + n;
}

// Ends the record built in place: spaces from its length on, and the
// fields the slack of the last copies may have reached.
void finish_record(LineRec* rec, unsigned char* t, int length, LineRec* prev) {
  std::memset(t + length, ' ', static_cast<std::size_t>(ROW_WIDTH - length));
  rec->length = static_cast<int16_t>(length);
  rec->continued = 0;
  rec->padded = 0;
  rec->prev = prev;
}

}  // namespace

int read_line_record(TextStream* in, LineRec* rec, int16_t tab_width) {
  // A width outside 1..80 would divide by zero or overrun the record; the
  // callers never pass one, this only keeps the loader safe.
  const unsigned char* spans = spans_for(tab_width < 1 ? 1 : tab_width > ROW_WIDTH ? ROW_WIDTH : tab_width);
  LineRec* const prev = rec->prev;
  // The record's bytes as a whole, its text first.
  auto* t = reinterpret_cast<unsigned char*>(rec);
  int j = 0;
  int c = 0;
  bool line_end = false;
  while (j < ROW_WIDTH) {
    // Runs of the stream's buffer are copied at once, their tabs and line
    // ends laid out on the way; what they stop at is taken below.
    const unsigned char* run;
    const std::size_t n = stream_plain_run(in, &run);
    if (n > 0 && run[0] == '\n') {
      // The line end after a dropped CR, mostly: no need to look further.
      stream_take(in, 1);
      line_end = true;
      break;
    }
    if (n > 0) {
      // The run is looked at once, as far as the record could take it. A
      // tab takes at least the column of its byte, so the room left never
      // reaches past what was looked at.
      const std::size_t room = static_cast<std::size_t>(ROW_WIDTH - j);
      const std::size_t window = n < room ? n : room;
      const auto readable = static_cast<std::size_t>(in->end - run);
      CharStops row = char_stops(run, window, readable, '\t', '\n');
      std::size_t at = 0;  // bytes of the run taken
      bool split = false;
      for (;;) {
        const std::size_t left = static_cast<std::size_t>(ROW_WIDTH - j);
        const std::size_t to = at + (n - at < left ? n - at : left);
        // Whole characters up to the next tab or LF; a lead byte whose
        // second byte lies past `to` stays out.
        std::size_t i = take_char_stop(&row, at, to, &split);
        if (split) i = to - 1;
        if (i + BLOCK <= readable)
          copy_blocks(t + j, run + at, i - at);
        else
          std::memcpy(t + j, run + at, i - at);
        j += static_cast<int>(i - at);
        at = i;
        if (i == to || split) break;
        ++at;
        if (run[i] == '\n') {
          line_end = true;
          break;
        }
        j = lay_out_tab(t, j, spans);
      }
      stream_take(in, at);
      if (line_end) break;
      if (!split) continue;
      if (j == ROW_WIDTH - 1) {
        // The lead byte begins the next record.
        finish_record(rec, t, ROW_WIDTH - 1, prev);
        rec->padded = 1;
        rec->continued = 1;
        return 0;
      }
      // The lead byte's second byte lies past the run: both come through
      // stream_getc below.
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
        finish_record(rec, t, ROW_WIDTH - 1, prev);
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
      j = lay_out_tab(t, j, spans);
      continue;
    }
    t[j++] = static_cast<unsigned char>(c);
  }
  if (line_end) {
    t[j] = '\r';
    finish_record(rec, t, j + 1, prev);
    return 0;
  }
  finish_record(rec, t, j, prev);
  if (j == ROW_WIDTH) rec->continued = 1;
  return c < 0 ? 1 : 0;
}

namespace {

// load_records' result for a file guessed UTF-8 that is not.
constexpr int NOT_UTF8 = 3;

int load_records(const char* name, int16_t tab_width, int encoding) {
  critical_error_flag = 0;
  TextStream* in = stream_open_read(name);
  if (!in) {
    critical_error_flag = 0;
    error_code = ERR_OPEN;
    return 1;
  }
  stream_read_as(in, encoding);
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
    // A record holds at most 80 bytes of the file and the CR dropped
    // before a line end; stray CRs and end marks aside, the bytes still to
    // read promise at least this many more records.
    if ((count & 4095) == 0) expect_line_recs(static_cast<std::size_t>(stream_bytes_left(in) / (ROW_WIDTH + 1)));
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
  if (stream_guess_failed(in)) {
    free_line_chain(first);
    stream_close(in);
    critical_error_flag = 0;
    return NOT_UTF8;
  }
  if (stream_form_fault(in) != FORM_OK) {
    std::snprintf(form_fault_name, sizeof form_fault_name, "%s", name);
    form_fault_line = stream_fault_line(in);
    free_line_chain(first);
    stream_close(in);
    critical_error_flag = 0;
    error_code = ERR_FORM;
    return 1;
  }
  if (stream_error(in)) {
    free_line_chain(first);
    stream_close(in);
    critical_error_flag = 0;
    error_code = ERR_READ;
    return 1;
  }
  const FileForm form = stream_form_read(in);
  FileStamp stamp;
  stream_read_stamp(in, &stamp);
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
  loaded_form = form;
  loaded_stamp = stamp;
  return 0;
}

}  // namespace

int load_text_file(const char* name, int16_t tab_width) { return load_text_file_as(name, tab_width, read_encoding); }

int load_text_file_as(const char* name, int16_t tab_width, int encoding) {
  int result = load_records(name, tab_width, encoding);
  // Bytes that are not UTF-8 after all: the file is Shift-JIS.
  if (result == NOT_UTF8) result = load_records(name, tab_width, ENC_SHIFT_JIS);
  // A promise of records from a load that stopped early must not outlive it.
  expect_line_recs(0);
  return result;
}
