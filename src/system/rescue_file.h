// Copies of modified texts written when the program ends without the
// user's say (a hangup, SIGTERM, the end of the terminal's input): new files
// beside the texts' own, or in the host's temporary directory.
#pragma once
#include <cstddef>
#include <string>

struct TextStream;

// Room for the host name of a copy.
constexpr std::size_t RESCUE_NAME_CAPACITY = 4096;

enum RescuePlace {
  RESCUE_BESIDE_FILE = 0,  // in the directory of the text's host file
  RESCUE_IN_TEMP_DIR = 1,  // in TMPDIR, else /tmp
};

// More copies of one name than anyone keeps: the temporary directory then.
constexpr int RESCUE_MAX_SUFFIX = 999;
// Room left in a host name (255 bytes) for ".save.999".
constexpr std::size_t RESCUE_SHORT_NAME = 200;

// Where the copy of the text whose file is the DOS path `dos_path` goes in
// `place`: the host directory and NAME, the whole host name of the file
// (its last component; "text" when it has none), with the drive a critical
// error would name. False when `place` has no directory (a text whose
// directory does not resolve, beside its file).
bool rescue_file_place(const char* dos_path, int place, std::string& dir, std::string& name, int* drive);
// A name cut to RESCUE_SHORT_NAME bytes, not inside a UTF-8 character.
std::string rescue_file_shortened(const std::string& name);

// Creates the copy of the text whose file is the DOS path `dos_path`: with
// NAME the whole host file name (its last component), NAME.save, or
// NAME.save.1, NAME.save.2, ... when that name is taken, in `place`. The
// file is new (created exclusively, never through a symbolic link) with
// mode 0600. Gives a stream open for writing, which stream_close flushes,
// syncs and closes, and the host path of the copy in `host_name`
// (`capacity` bytes); null when `place` takes no new file. Raises no
// critical error itself; the stream's writes do, as any stream's.
TextStream* rescue_file_create(const char* dos_path, int place, char* host_name, std::size_t capacity);

// Removes a copy whose writing failed.
void rescue_file_remove(const char* host_name);

// One line on standard error in the locale's encoding (Japanese in a
// Japanese locale, else English): the text of `dos_path` was written to the
// copy `host_name`, or, with a null `host_name`, could not be written.
void rescue_file_report(const char* dos_path, const char* host_name);
