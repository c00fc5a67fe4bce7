#include "files/writer.h"

#include <cstdio>
#include <cstring>

#include "files/byte_scan.h"
#include "files/loader.h"
#include "files/paths.h"
#include "system/critical.h"
#include "system/limits.h"
#include "system/printer.h"
#include "system/text_stream.h"

int16_t backup_form = BACKUP_DOS;

int make_backup_name(const char* path, char* dest) {
  static const char ext[] = ".BAK";
  dest[0] = '\0';
  if (backup_form == BACKUP_NONE) return 0;
  size_t cut = std::strlen(path);
  size_t dot = 0;
  size_t component = 0;  // where the final name component begins
  bool dot_seen = false;
  for (size_t i = 0; path[i];) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (is_lead_byte(c) && path[i + 1]) {
      i += 2;
      continue;
    }
    if (c == '\\' || (c == ':' && i == 1)) {
      dot_seen = false;
      component = i + 1;
    } else if (c == '.' && i != component) {
      // A leading dot marks a hidden host file, not an extension: ".profile"
      // and ".bashrc" must not share the one backup ".BAK". Only the last
      // extension goes, so that "novel.v1.txt" and "novel.v2.txt" keep
      // backups of their own.
      dot_seen = true;
      dot = i;
    }
    ++i;
  }
  if (dot_seen && backup_form == BACKUP_DOS) cut = dot;
  if (cut + sizeof ext > static_cast<size_t>(PATH_CAPACITY)) return 1;
  std::memmove(dest, path, cut);
  std::memcpy(dest + cut, ext, sizeof ext);
  return 0;
}

namespace {

constexpr unsigned char CTRL_Z = 0x1A;

// Length as a safe index bound: never past the row.
int record_length(const LineRec* rec) {
  int len = rec->length;
  if (len < 0) return 0;
  return len > ROW_WIDTH ? ROW_WIDTH : len;
}

int save_failed(int code) {
  critical_error_flag = 0;
  error_code = static_cast<int16_t>(code);
  return 1;
}

// A write that failed: a character without a form, or the disk.
int write_failed(TextStream* out) {
  const bool no_form = stream_form_fault(out) != FORM_OK;
  if (no_form) form_fault_line = stream_fault_line(out);
  stream_close(out);
  return save_failed(no_form ? ERR_FORM : ERR_WRITE);
}

// Hands the bytes of `count` records from `first` to `put`, in runs
// (bytes, n): a line end as `line_end`; a run of tab bytes as one tab at
// each stop of `tab_width`, or, with a width of 0, as a space a byte; the
// other bytes as they stand, a lead byte with the byte after it. Stops at
// the first result of `put` that is not 0 and gives it back.
template <class Put>
int put_records(LineRec* first, LineNo count, const char* line_end, int tab_width, Put put) {
  static const unsigned char tab = '\t', space = ' ';
  const int line_end_length = static_cast<int>(std::strlen(line_end));
  LineRec* rec = first;
  for (LineNo k = 0; k < count && rec; ++k, rec = rec->next) {
    const unsigned char* text = rec->text;
    const int len = record_length(rec);
    int start = 0;  // the run of bytes not yet handed on
    int r;
    // The record's tabs and CR that are characters of their own; a byte
    // after a lead byte is that one's second byte, whatever it is.
    const CharStops row = char_stops(text, static_cast<std::size_t>(len), ROW_WIDTH, '\r', '\t');
    for (;;) {
      bool split;
      const int i =
          static_cast<int>(next_char_stop(row, static_cast<std::size_t>(start), static_cast<std::size_t>(len), &split));
      if (i == len) break;
      if (i > start && (r = put(text + start, i - start))) return r;
      if (text[i] == '\r') {
        if ((r = put(reinterpret_cast<const unsigned char*>(line_end), line_end_length))) return r;
        start = len;
        break;
      }
      int at = i;
      if (tab_width == 0) {
        if ((r = put(&space, 1))) return r;
      } else {
        if ((r = put(&tab, 1))) return r;
        while (at + 1 < len && text[at + 1] == '\t') {
          ++at;
          if (at % tab_width == 0 && (r = put(&tab, 1))) return r;
        }
      }
      start = at + 1;
    }
    // A lead byte that ends the record has no second byte to take along.
    if (len > start && (r = put(text + start, len - start))) return r;
  }
  return 0;
}

// Shift-JIS bytes with LF line ends in `form`: 0, or -1 at a character
// without a form (`out` then holds what came before, and `fault_line`, when
// not null, gets its line). A null `out` only looks.
int encode_text(const std::string& text, const FileForm& form, std::string* out_or_null, long* fault_line = nullptr) {
  std::string scratch;
  std::string& out = out_or_null ? *out_or_null : scratch;
  out.clear();
  if (form_is_plain(form)) {
    if (!out_or_null) return 0;
    // The stream's one translation: each LF is written as CR LF.
    out.reserve(text.size() + text.size() / 16);
    std::size_t at = 0;
    for (;;) {
      const std::size_t lf = text.find('\n', at);
      out.append(text, at, lf == std::string::npos ? std::string::npos : lf - at);
      if (lf == std::string::npos) break;
      out += "\r\n";
      at = lf + 1;
    }
    return 0;
  }
  if (form.encoding == ENC_UTF8 && form.bom) out = "\xEF\xBB\xBF";
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  unsigned char chunk[1 << 14];
  long lines = 0;
  while (at < text.size()) {
    std::size_t used;
    long k = form_encode(form, in + at, text.size() - at, true, chunk, sizeof chunk, &used, &lines);
    if (k < 0) {
      if (fault_line) *fault_line = lines + 1;
      return -1;
    }
    if (out_or_null) out.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(k));
    at += used;
  }
  return 0;
}

}  // namespace

int write_records(TextStream* out, LineRec* first, LineNo count, int16_t tab_width) {
  const int width = tab_width < 1 ? 1 : tab_width;
  // The bytes are gathered and handed to the stream in large parts; after
  // each part it takes, as after each byte, a failed write or a critical
  // error ends the save.
  constexpr std::size_t GATHER = 1 << 16;
  static unsigned char gathered[GATHER];
  std::size_t used = 0;
  auto hand_on = [&]() -> int {
    std::size_t at = 0;
    while (at < used) {
      // A critical error already raised stops the save after one byte.
      long k = stream_write_part(out, gathered + at, critical_error_flag ? 1 : used - at);
      if (k < 0) return write_failed(out);
      at += static_cast<std::size_t>(k);
      if (critical_error_flag) {
        stream_close(out);
        critical_error_flag = 0;
        return 2;
      }
    }
    used = 0;
    return 0;
  };
  unsigned char last = 0;
  // 0 go on, else the result of the write.
  auto put = [&](const unsigned char* bytes, int n) -> int {
    if (n > 0) last = bytes[n - 1];
    while (n > 0) {
      if (used == GATHER) {
        if (int r = hand_on()) return r;
      }
      std::size_t k = GATHER - used;
      if (k > static_cast<std::size_t>(n)) k = static_cast<std::size_t>(n);
      std::memcpy(gathered + used, bytes, k);
      used += k;
      bytes += k;
      n -= static_cast<int>(k);
    }
    return 0;
  };
  if (int r = put_records(first, count, "\n", width, put)) return r;
  // A text that ends in Ctrl-Z bytes gets an end mark after them, which
  // the loader drops again: they would be taken for the mark themselves.
  static const unsigned char end_mark = CTRL_Z;
  if (last == CTRL_Z)
    if (int r = put(&end_mark, 1)) return r;
  if (int r = hand_on()) return r;
  if (stream_end_text(out) != 0) return write_failed(out);
  return 0;
}

FileStamp saved_stamp;

namespace {

// Appends the records' text to `out` as write_records hands it to the
// stream: Shift-JIS, LF line ends.
void append_records_text(LineRec* first, LineNo count, int16_t tab_width, std::string& out) {
  auto put = [&](const unsigned char* bytes, int n) -> int {
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    return 0;
  };
  put_records(first, count, "\n", tab_width < 1 ? 1 : tab_width, put);
}

// The text's bytes in `form` in `out`; where the encoding has no form for
// one of its characters, in Shift-JIS with the form's line ends: 1 then,
// else 0.
int text_in_form(const std::string& text, const FileForm& form, std::string& out) {
  if (encode_text(text, form, &out) == 0) return 0;
  FileForm sjis = SHIFT_JIS_FORM;
  sjis.lf_only = form.lf_only;
  encode_text(text, sjis, &out);
  return 1;
}

// The end mark write_records puts after a text that ends in Ctrl-Z bytes.
void end_as_written(std::string& out) {
  if (!out.empty() && static_cast<unsigned char>(out.back()) == CTRL_Z) out += static_cast<char>(CTRL_Z);
}

// A snapshot: the tab width (two bytes) and the file's form, then per
// record its length, its continued and padded flags (a byte each) and its
// bytes.
constexpr std::size_t SNAPSHOT_HEAD = 2 + sizeof(FileForm);
constexpr std::size_t RECORD_HEAD = 3;
// Records rebuilt at a time from a snapshot.
constexpr int BATCH = 256;

}  // namespace

int records_bytes(LineRec* first, LineNo count, int16_t tab_width, const FileForm& form, std::string& out) {
  std::string text;
  append_records_text(first, count, tab_width, text);
  end_as_written(text);
  return text_in_form(text, form, out);
}

void records_snapshot(LineRec* first, LineNo count, int16_t tab_width, const FileForm& form, std::string& out) {
  out.clear();
  const auto width = static_cast<uint16_t>(tab_width);
  out += static_cast<char>(width & 0xFF);
  out += static_cast<char>(width >> 8);
  out.append(reinterpret_cast<const char*>(&form), sizeof form);
  LineRec* r = first;
  for (LineNo k = 0; k < count && r; ++k, r = r->next) {
    const int len = record_length(r);
    const char head[RECORD_HEAD] = {static_cast<char>(len), static_cast<char>(r->continued ? 1 : 0),
                                    static_cast<char>(r->padded ? 1 : 0)};
    out.append(head, RECORD_HEAD);
    out.append(reinterpret_cast<const char*>(r->text), static_cast<std::size_t>(len));
  }
}

std::size_t snapshot_capacity(LineNo count) {
  return SNAPSHOT_HEAD + static_cast<std::size_t>(count < 0 ? 0 : count) * (RECORD_HEAD + ROW_WIDTH);
}

void snapshot_bytes(const std::string& snapshot, std::string& out) {
  out.clear();
  if (snapshot.size() < SNAPSHOT_HEAD) return;
  const auto* p = reinterpret_cast<const unsigned char*>(snapshot.data());
  const auto* end = p + snapshot.size();
  const auto tab_width = static_cast<int16_t>(p[0] | (p[1] << 8));
  FileForm form;
  std::memcpy(&form, p + 2, sizeof form);
  p += SNAPSHOT_HEAD;
  std::string text;
  static thread_local LineRec batch[BATCH];
  while (p < end) {
    int n = 0;
    for (; n < BATCH && end - p >= static_cast<std::ptrdiff_t>(RECORD_HEAD); ++n) {
      LineRec& r = batch[n];
      r.length = static_cast<int16_t>(p[0] > ROW_WIDTH ? ROW_WIDTH : p[0]);
      r.continued = p[1];
      r.padded = p[2];
      p += RECORD_HEAD;
      if (end - p < r.length) r.length = static_cast<int16_t>(end - p);
      std::memcpy(r.text, p, static_cast<std::size_t>(r.length));
      std::memset(r.text + r.length, ' ', static_cast<std::size_t>(ROW_WIDTH - r.length));
      p += r.length;
      r.prev = n > 0 ? &batch[n - 1] : nullptr;
      r.next = nullptr;
      if (n > 0) batch[n - 1].next = &r;
    }
    if (n == 0) break;
    append_records_text(batch, n, tab_width, text);
  }
  end_as_written(text);
  text_in_form(text, form, out);
}

int save_text_file(LineRec* first, LineNo count, const char* name, int16_t tab_width, const FileForm& form) {
  critical_error_flag = 0;
  file_stamp_none(&saved_stamp);
  char backup[PATH_CAPACITY];
  if (make_backup_name(name, backup) != 0) return save_failed(ERR_OPEN);

  // The text goes to a new file first; the old file becomes the backup only
  // once the new one is complete on the disk, so a failed save leaves the
  // disk as it was.
  TextStream* out = stream_open_save(name, backup_form);
  if (!out) return save_failed(ERR_OPEN);
  if (critical_error_flag) {
    stream_close(out);
    critical_error_flag = 0;
    return 2;
  }
  stream_write_as(out, form);
  std::snprintf(form_fault_name, sizeof form_fault_name, "%s", name);
  if (stream_saves_in_place(out) && !form_is_plain(form)) {
    // Written over in place, a text that stopped at a character without a
    // form would leave the file cut short: the whole text is looked at
    // first, and the file is not touched when it cannot be written.
    std::string text;
    append_records_text(first, count, tab_width, text);
    long line = 0;
    if (encode_text(text, form, nullptr, &line) != 0) {
      stream_close(out);
      form_fault_line = line;
      return save_failed(ERR_FORM);
    }
  }

  if (int r = write_records(out, first, count, tab_width)) return r;

  if (stream_commit_save(out, &saved_stamp) != 0) return save_failed(ERR_CLOSE);
  critical_error_flag = 0;
  return 0;
}

int print_records(LineRec* first, LineNo count, const FileForm& form) {
  critical_error_flag = 0;

  auto send = [](const unsigned char* bytes, int n) -> int {
    for (int i = 0; i < n; ++i) {
      if (sys_printer_put(bytes[i]) != 0) {
        sys_printer_end_job();
        critical_error_flag = 0;
        error_code = ERR_WRITE;
        return 1;
      }
      if (critical_error_flag) {
        sys_printer_end_job();
        critical_error_flag = 0;
        return 2;
      }
    }
    return 0;
  };

  if (form.encoding == ENC_SHIFT_JIS) {
    if (int r = put_records(first, count, "\r\n", 0, send)) return r;
  } else {
    // The printer takes the text in its file's encoding, CR LF after each
    // line. A text with a character the encoding has no form for is not
    // printed at all: the whole of it is converted once before the
    // printer gets a byte.
    FileForm printed = form;
    printed.lf_only = 0;
    printed.bom = 0;
    long lines = 0;
    bool sending = false;
    auto convert = [&](const unsigned char* bytes, int n) -> int {
      unsigned char chunk[256];
      std::size_t at = 0;
      while (at < static_cast<std::size_t>(n)) {
        std::size_t used;
        long k = form_encode(printed, bytes + at, static_cast<std::size_t>(n) - at, true, chunk, sizeof chunk, &used,
                             &lines);
        if (k < 0) {
          critical_error_flag = 0;
          form_fault_line = lines + 1;
          error_code = ERR_FORM;
          return 1;
        }
        if (sending)
          if (int r = send(chunk, static_cast<int>(k))) return r;
        at += used;
      }
      return 0;
    };
    if (int r = put_records(first, count, "\n", 0, convert)) return r;
    sending = true;
    if (int r = put_records(first, count, "\n", 0, convert)) return r;
  }

  // A piped printer command only prints once its input ends; its failure
  // is a failed print, not a success.
  if (sys_printer_end_job() != 0) {
    critical_error_flag = 0;
    error_code = ERR_WRITE;
    return 1;
  }
  critical_error_flag = 0;
  return 0;
}
