#include "system/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "system/dos_path.h"
#include "system/host_fault.h"

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 16;

TextStream* make_stream(int fd, int writing, int drive) {
  auto* s = static_cast<TextStream*>(std::malloc(sizeof(TextStream)));
  auto* buf = static_cast<unsigned char*>(std::malloc(BUFFER_SIZE));
  if (!s || !buf) {
    std::free(s);
    std::free(buf);
    ::close(fd);
    return nullptr;
  }
  s->fd = fd;
  s->writing = writing;
  s->error = 0;
  s->at_end = 0;
  s->drive = drive;
  s->buffer = buf;
  s->pos = buf;
  s->end = writing ? buf + BUFFER_SIZE : buf;
  s->pushed_back = -1;
  return s;
}

TextStream* open_stream(const char* dos_path, int flags, int writing) {
  DosResolved r;
  if (dos_resolve(dos_path, r) != 0) return nullptr;
  for (;;) {
    int fd = ::open(r.host.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat st;
      // DOS opens files only; a directory cannot be read as text.
      if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
      }
      return make_stream(fd, writing, r.drive);
    }
    if (!host_fault_retry(errno, r.drive)) return nullptr;
  }
}

// Writes the buffered bytes; on failure they are dropped and the stream
// marked failed.
int flush(TextStream* s) {
  unsigned char* p = s->buffer;
  while (p < s->pos) {
    ssize_t w = ::write(s->fd, p, static_cast<std::size_t>(s->pos - p));
    if (w >= 0) {
      p += w;
      continue;
    }
    int err = errno;
    if (err == EINTR || host_fault_retry(err, s->drive)) continue;
    s->error = 1;
    s->pos = s->buffer;
    return -1;
  }
  s->pos = s->buffer;
  return 0;
}

int put_raw(TextStream* s, unsigned char c) {
  if (s->pos == s->end && flush(s) != 0) return -1;
  *s->pos++ = c;
  return 0;
}

}  // namespace

TextStream* stream_open_read(const char* dos_path) { return open_stream(dos_path, O_RDONLY, 0); }

TextStream* stream_open_write(const char* dos_path) {
  return open_stream(dos_path, O_WRONLY | O_CREAT | O_TRUNC, 1);
}

TextStream* stream_open_new(const char* dos_path) {
  return open_stream(dos_path, O_WRONLY | O_CREAT | O_EXCL, 1);
}

int stream_fill(TextStream* s) {
  while (!s->at_end && !s->writing) {
    ssize_t n = ::read(s->fd, s->buffer, BUFFER_SIZE);
    if (n > 0) {
      s->pos = s->buffer;
      s->end = s->buffer + n;
      while (s->pos < s->end) {
        unsigned char c = *s->pos++;
        if (c == '\r') continue;
        if (c == 0x1A) break;
        return c;
      }
      if (s->pos[-1] == 0x1A) s->at_end = 1;
      continue;
    }
    if (n == 0) {
      s->at_end = 1;
      break;
    }
    int err = errno;
    if (err == EINTR || host_fault_retry(err, s->drive)) continue;
    s->error = 1;
    s->at_end = 1;
  }
  s->pos = s->end = s->buffer;
  return -1;
}

void stream_ungetc(TextStream* s, int c) { s->pushed_back = c & 0xFF; }

int stream_putc(TextStream* s, int c) {
  if (!s->writing || s->error) return -1;
  if (c == '\n' && put_raw(s, '\r') != 0) return -1;
  if (put_raw(s, static_cast<unsigned char>(c)) != 0) return -1;
  return c & 0xFF;
}

int stream_write(TextStream* s, const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (stream_putc(s, static_cast<unsigned char>(bytes[i])) < 0) return -1;
  return 0;
}

int stream_close(TextStream* s) {
  int rc = 0;
  if (s->writing) {
    if (flush(s) != 0) rc = -1;
    for (;;) {
      if (fsync(s->fd) == 0) break;
      int err = errno;
      // Devices and pipes cannot be synced; that is not a failure.
      if (err == EINVAL || err == EROFS || err == ENOTSUP) break;
      if (err == EINTR || host_fault_retry(err, s->drive)) continue;
      rc = -1;
      break;
    }
  }
  if (::close(s->fd) != 0 && errno != EINTR) rc = -1;
  std::free(s->buffer);
  std::free(s);
  return rc;
}
