// Path helpers shared by the file commands, the file selector, start-up and
// the configuration reader. Paths are DOS paths: Shift-JIS, "L:\DIR\NAME".
#pragma once
#include <cstdint>

#include "system/limits.h"

// 1 when at least one ordinary file matches `path` (wildcards allowed).
int16_t file_exists(const char* path);
// The number of logical drives.
int16_t count_drives();
// 1 when `name` holds a wildcard ("*" or "?"): it names no one file, and
// DOS refuses to open or create it.
int16_t has_wildcards(const char* name);
// Index of the first byte after the last backslash of a full path (a
// backslash that is the second byte of a double-byte character does not
// count). A:\TEXT\MEMO.TXT gives 8.
int16_t file_name_offset(const char* path);
// Completes `name` to drive, directory and name in `dest` (PATH_CAPACITY
// bytes). 0 done; 1 when the result, or the drive's current directory that
// it starts from, does not fit, `dest` then holds an empty string (a path
// is never cut). A drive that is not mapped starts from its root.
int make_full_path(const char* name, char* dest);
