// Standard output and standard error of the emulated DOS program: the
// editor writes Shift-JIS, the host receives the user's locale encoding.
#pragma once
#include <cstddef>

// Writes Shift-JIS bytes to standard output. A double-byte character split
// over two calls is kept whole. While a sink is installed the bytes go to it
// unconverted (the terminal front end takes PC-98 console sequences there).
void dos_write_stdout(const char* s, std::size_t n);
// Writes a NUL-terminated string, without adding a line break (as fputs).
void dos_puts(const char* s);
// printf into standard output; the format and arguments are Shift-JIS.
void dos_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for standard error (never through the sink).
void dos_write_stderr(const char* s, std::size_t n);
// Writes what is still buffered to the host.
void dos_flush_stdout();

using StdoutSink = void (*)(const char*, std::size_t);
// Installs a sink for standard output; null gives it back to the host.
void set_stdout_sink(StdoutSink sink);
