/*
 * Converts the program's Shift-JIS output to the locale's encoding and writes it to the host's
 * descriptors. dos_puts and dos_printf go through dos_write_stdout, which hands the raw bytes to a
 * sink if one is set and otherwise uses write_converted, as dos_write_stderr does. Each stream
 * keeps its own pending lead byte between calls, so dos_flush_stdout belongs after the last write.
 */
#include "system/std_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/locale_text.h"
#include "system/shift_jis.h"

namespace {

StdoutSink sink = nullptr;
// A lead byte whose second byte has not been written yet, per stream.
int pending_out = -1;
int pending_err = -1;


// A short write goes on from where it stopped and EINTR is retried; any other error drops the rest
// without telling the caller.
void write_fd(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

void write_converted(int fd, int& pending, const char* s, std::size_t n) {
  std::string sjis;
  if (pending >= 0) sjis += static_cast<char>(pending);
  pending = -1;
  sjis.append(s, n);
  // Keep a trailing lead byte for the next call, so a character is never cut.
  std::size_t i = 0, whole = sjis.size();
  // The scan must step from a character boundary, because a second byte can have a lead byte's
  // value. With 0x41 0x88, whole becomes 1: A is written and 0x88 waits for the next call.
  while (i < sjis.size()) {
    if (is_sjis_lead(static_cast<unsigned char>(sjis[i]))) {
      if (i + 1 == sjis.size()) {
        whole = i;
        break;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  if (whole < sjis.size()) {
    pending = static_cast<unsigned char>(sjis[whole]);
    sjis.resize(whole);
  }
  std::string out;
  sjis_to_locale(sjis.data(), sjis.size(), out);
  write_fd(fd, out);
}

}  // namespace

void dos_write_stdout(const char* s, std::size_t n) {
  if (sink) {
    sink(s, n);
    return;
  }
  write_converted(STDOUT_FILENO, pending_out, s, n);
}

void dos_puts(const char* s) { dos_write_stdout(s, std::strlen(s)); }

void dos_printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof small) {
    dos_write_stdout(small, static_cast<std::size_t>(n));
    return;
  }
  // n does not count the NUL, hence the extra byte; args was used up by the first pass and has to
  // be started again.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  dos_write_stdout(big.data(), static_cast<std::size_t>(n));
}

void dos_write_stderr(const char* s, std::size_t n) { write_converted(STDERR_FILENO, pending_err, s, n); }

void dos_flush_stdout() {
  // A lead byte left over at the end has no character: show it as one.
  if (pending_out >= 0 && !sink) {
    pending_out = -1;
    write_fd(STDOUT_FILENO, "?");
  }
}

void set_stdout_sink(StdoutSink s) { sink = s; }
