// The copies of modified texts kept while the editor runs: one per text,
// the same file the end without the user's say writes (rescue_file.h names
// it). A copy is written by a helper thread from the bytes it is handed, so
// that typing goes on meanwhile; the first write of a run creates the file
// exclusively, each later one writes a new file beside it, syncs it and
// renames it over the old, so that the copy always holds one whole state.
// A copy is this run's own: only a file this run created (or took over
// with rescue_copy_adopt) is ever replaced or removed; a file that took
// its name meanwhile is left alone and the copy takes the next free name.
#pragma once
#include <cstddef>
#include <string>

// The texts that have a copy: 0 and 1.
constexpr int RESCUE_COPY_TEXTS = 2;

enum RescueCopyStart {
  COPY_STARTED = 0,  // the helper makes and writes the copy now
  COPY_BUSY = 2,     // the last write of this text is not done yet
};

// Makes, in the helper thread, the bytes of a copy (what a save of the
// text writes) from a snapshot of the text taken in the caller's thread.
using RescueCopyMaker = void (*)(const std::string& snapshot, std::string& bytes);

// Hands `snapshot` to the helper thread, which makes the bytes of the copy
// of the text whose file is the DOS path `dos_path` with `make` and writes
// them, unless the last copy written holds the same bytes. Gives a
// RescueCopyStart.
int rescue_copy_start(int text, const char* dos_path, std::string&& snapshot, RescueCopyMaker make);
// A buffer for the text's next snapshot: that of a write that is done,
// emptied (its memory, already in use, is quicker to fill), else a new one.
std::string rescue_copy_spare(int text);
// The text will have its first copy soon, of a snapshot of about `bytes`:
// the helper makes a buffer of that size ready for rescue_copy_spare.
void rescue_copy_prepare(int text, std::size_t bytes);

enum RescueCopyResult {
  COPY_PENDING = 0,  // nothing finished since the last call
  COPY_DONE = 1,     // the last write is on the disk
  COPY_FAILED = 2,   // it could be written nowhere (the old copy, if any, stays)
};
// The result of the last write started, given once it is finished.
int rescue_copy_result(int text);
// True while a write of the text runs.
bool rescue_copy_busy(int text);
// Waits until a write of the text that runs is done (its result is then
// there for rescue_copy_result).
void rescue_copy_wait(int text);

// Writes `bytes` now and waits for it (the end without the user's say):
// 0 with the copy's host name in `host_name` (`capacity` bytes), -1 when
// it could be written nowhere.
int rescue_copy_write_now(int text, const char* dos_path, std::string&& bytes, char* host_name,
                          std::size_t capacity);

// The host name of the text's copy, "" while it has none.
const char* rescue_copy_name(int text);

// The text no longer needs its copy (saved, or left by the user's choice):
// waits for a write that runs, removes the file and forgets it.
void rescue_copy_discard(int text);
// Every text's copy, as rescue_copy_discard.
void rescue_copy_discard_all();
// The text moved from `from` to `to` (which had no copy); its copy goes along.
void rescue_copy_move(int from, int to);
// The file `host_name`, a copy left by an earlier run whose contents the
// text now holds, becomes the text's own copy: replaced by the next write,
// removed when no longer needed. The text's earlier copy is discarded.
void rescue_copy_adopt(int text, const char* host_name);

// The copies left by earlier runs beside the host file `host_path`:
// NAME.save and NAME.save.N, regular files (a symbolic link does not
// count), modified no earlier than the file itself (any, when it does not
// exist),
// and none of this run's own copies. The host name of the one modified
// last, or "" when there is none.
std::string rescue_copy_find(const std::string& host_path);

// Tests: waits for every write and forgets every copy, leaving the files.
void rescue_copy_reset();
