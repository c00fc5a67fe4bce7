// DOS text-mode file streams on the host. Reading drops every CR and ends
// at Ctrl-Z; writing turns each LF into CR LF. Host faults that DOS raises
// as critical errors (read-only file system, missing medium, I/O error) go
// to raise_critical_error before the failing call returns, and are retried
// while the handler answers retry.
#pragma once
#include <cstddef>

struct TextStream {
  int fd;
  int writing;
  int error;                 // a read or write failed
  int at_end;                // end of file or Ctrl-Z reached
  int drive;                 // for the critical-error report
  unsigned char* pos;        // next byte to read / free room to write
  unsigned char* end;        // end of the valid bytes / of the buffer
  unsigned char* buffer;
  int pushed_back;           // -1, or a byte given back with stream_ungetc
};

// Opens an existing file for reading; null when it cannot be opened.
TextStream* stream_open_read(const char* dos_path);
// Creates the file or cuts it to length 0; null when that fails.
TextStream* stream_open_write(const char* dos_path);
// Creates a file that must not exist yet (exclusive creation); null when it
// exists or cannot be created.
TextStream* stream_open_new(const char* dos_path);

int stream_fill(TextStream* s);

// The next byte (CRs skipped), or -1 at the end of the data (end of file,
// Ctrl-Z or a read error; stream_error tells them apart).
inline int stream_getc(TextStream* s) {
  if (s->pushed_back >= 0) {
    int c = s->pushed_back;
    s->pushed_back = -1;
    return c;
  }
  while (s->pos < s->end) {
    unsigned char c = *s->pos++;
    if (c == '\r') continue;
    if (c == 0x1A) {
      s->at_end = 1;
      s->pos = s->end;
      return -1;
    }
    return c;
  }
  return stream_fill(s);
}

// Gives one byte back; the next stream_getc returns it. Only one byte.
void stream_ungetc(TextStream* s, int c);

// Writes one byte (LF as CR LF). The byte, or -1 when the write failed.
int stream_putc(TextStream* s, int c);
// Writes n bytes with the same translation. 0 done, -1 failed.
int stream_write(TextStream* s, const char* bytes, std::size_t n);

// Non-zero once a read or write failed.
inline int stream_error(const TextStream* s) { return s->error; }

// Closes the stream; a written file is flushed and synced to the disk first.
// 0 done, -1 when flushing, syncing or closing failed (the stream is freed
// either way).
int stream_close(TextStream* s);
