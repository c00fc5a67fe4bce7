#include "files/writer.h"

#include <cstring>

#include "files/loader.h"
#include "files/paths.h"
#include "system/limits.h"
#include "system/printer.h"
#include "system/text_stream.h"

int make_backup_name(const char* path, char* dest) {
  static const char ext[] = ".BAK";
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
    } else if (c == '.' && !dot_seen && i != component) {
      // A leading dot marks a hidden host file, not an extension: ".profile"
      // and ".bashrc" must not share the one backup ".BAK".
      dot_seen = true;
      dot = i;
    }
    ++i;
  }
  if (dot_seen) cut = dot;
  if (cut + sizeof ext > static_cast<size_t>(PATH_CAPACITY)) {
    dest[0] = '\0';
    return 1;
  }
  std::memmove(dest, path, cut);
  std::memcpy(dest + cut, ext, sizeof ext);
  return 0;
}

namespace {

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

// Hands the bytes of `count` records from `first` to `put`: a line end as
// `line_end`; a run of tab bytes as one tab at each stop of `tab_width`, or,
// with a width of 0, as a space a byte. Stops at the first result of `put`
// that is not 0 and gives it back.
template <class Put>
int put_records(LineRec* first, LineNo count, const char* line_end, int tab_width, Put put) {
  LineRec* rec = first;
  for (LineNo k = 0; k < count && rec; ++k, rec = rec->next) {
    const unsigned char* text = rec->text;
    const int len = record_length(rec);
    int i = 0;
    while (i < len) {
      unsigned char c = text[i];
      int r;
      if (c == '\r') {
        for (const char* e = line_end; *e; ++e)
          if ((r = put(static_cast<unsigned char>(*e)))) return r;
        break;
      }
      if (c == '\t' && tab_width == 0) {
        if ((r = put(' '))) return r;
        ++i;
      } else if (c == '\t') {
        if ((r = put('\t'))) return r;
        while (i + 1 < len && text[i + 1] == '\t') {
          ++i;
          if (i % tab_width == 0 && (r = put('\t'))) return r;
        }
        ++i;
      } else if (is_lead_byte(c)) {
        if ((r = put(c))) return r;
        // A lead byte that ends the record has no second byte to take along.
        if (i + 1 < len && (r = put(text[i + 1]))) return r;
        i += 2;
      } else {
        if ((r = put(c))) return r;
        ++i;
      }
    }
  }
  return 0;
}

}  // namespace

int write_records(TextStream* out, LineRec* first, LineNo count, int16_t tab_width) {
  const int width = tab_width < 1 ? 1 : tab_width;
  // 0 go on, else the result of the write.
  auto put = [out](unsigned char b) -> int {
    if (stream_putc(out, b) < 0) {
      stream_close(out);
      return save_failed(ERR_WRITE);
    }
    if (critical_error_flag) {
      stream_close(out);
      critical_error_flag = 0;
      return 2;
    }
    return 0;
  };
  return put_records(first, count, "\n", width, put);
}

int save_text_file(LineRec* first, LineNo count, const char* name, int16_t tab_width) {
  critical_error_flag = 0;
  const int width = tab_width < 1 ? 1 : tab_width;
  char backup[PATH_CAPACITY];
  if (make_backup_name(name, backup) != 0) return save_failed(ERR_OPEN);

  // The text goes to a new file first; the old file becomes the backup only
  // once the new one is complete on the disk, so a failed save leaves the
  // disk as it was.
  TextStream* out = stream_open_save(name);
  if (!out) return save_failed(ERR_OPEN);
  if (critical_error_flag) {
    stream_close(out);
    critical_error_flag = 0;
    return 2;
  }

  if (int r = write_records(out, first, count, width)) return r;

  if (stream_commit_save(out) != 0) return save_failed(ERR_CLOSE);
  critical_error_flag = 0;
  return 0;
}

int print_records(LineRec* first, LineNo count) {
  critical_error_flag = 0;

  auto send = [](unsigned char b) -> int {
    if (sys_printer_put(b) != 0) {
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
    return 0;
  };

  if (int r = put_records(first, count, "\r\n", 0, send)) return r;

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
