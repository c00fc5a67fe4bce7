// The file that keeps the held region while the program runs: a new file of
// the editor's own, removed at every way out of the program.
#pragma once
#include <cstddef>

struct TextStream;

// Creates a new hold file (created exclusively, never through a symbolic
// link, mode 0600) in the host working directory, or in TMPDIR (else /tmp)
// when the working directory takes no new file. Gives a stream open for
// writing (stream_close flushes, syncs and closes it) and the file's DOS
// path in `dos_name` (`capacity` bytes); null when no place takes one.
// The newest hold file is the one hold_file_remove_at_signal removes.
TextStream* hold_file_create(char* dos_name, std::size_t capacity);

// Deletes the hold file of DOS path `dos_name`; harmless when it is gone.
void hold_file_delete(const char* dos_name);

// For the fatal-signal handlers (async-signal-safe): removes the newest
// hold file unless it has been deleted already.
void hold_file_remove_at_signal();
