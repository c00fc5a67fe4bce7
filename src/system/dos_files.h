// DOS file services over the host: find-first/next, delete, rename.
// Paths are DOS paths (see dos_path.h). Results are 0 or a DOS error code.
#pragma once
#include <cstdint>

enum {
  DOS_ATTR_READ_ONLY = 0x01,
  DOS_ATTR_HIDDEN = 0x02,
  DOS_ATTR_SYSTEM = 0x04,
  DOS_ATTR_DIRECTORY = 0x10,
  DOS_ATTR_ARCHIVE = 0x20,
};

enum {
  DOS_ERR_FILE_NOT_FOUND = 2,
  DOS_ERR_PATH_NOT_FOUND = 3,
  DOS_ERR_ACCESS_DENIED = 5,
  DOS_ERR_INVALID_DRIVE = 15,
  DOS_ERR_NOT_SAME_DEVICE = 17,
  DOS_ERR_NO_MORE_FILES = 18,
};

struct DosFindState;

// The disk transfer area of a search. Host names may be longer than DOS's
// 8.3, so the name has room for any host component.
struct DosFind {
  uint8_t attribute;   // 0x10 for a directory, 0x20 (plus 0x01 when read-only) for a file; plus 0x02 when hidden
  uint32_t size;       // file size, saturated at 0xFFFFFFFF
  char name[256];      // Shift-JIS, NUL-terminated
  DosFindState* state; // owned by the search; released when it ends
};

// Finds the first entry matching `pattern` (a DOS path whose last component
// may hold "*" and "?", case-blind; "*.*" matches every name, and a
// pattern ending in "." also the names without a dot: "*." those without
// an extension). With
// DOS_ATTR_DIRECTORY in `attribute` directories are reported as well.
// Names beginning with "." are hidden, except "." and ".." in a
// subdirectory: they are reported (with DOS_ATTR_HIDDEN) only when
// `attribute` asks for hidden entries. Entries come in name order, "." and ".." first.
// 0 found (the entry is in `f`), else 2, 3 or 18.
int dos_find_first(const char* pattern, int attribute, DosFind* f);
// 0 found, 18 no more entries (the search state is then released).
int dos_find_next(DosFind* f);
// Releases the state of a search stopped before its end; harmless after one.
void dos_find_close(DosFind* f);

// Deletes a file (not a directory). 0 done, else 2, 3 or 5.
int dos_delete(const char* path);
// Renames a file; fails with 5 when `to` exists. 0 done, else 2, 3, 5 or 17.
int dos_rename(const char* from, const char* to);
// 1 when `path` names an ordinary file (no wildcards), else 0.
int dos_file_exists(const char* path);

// What `path` (no wildcards) names on the host.
enum {
  DOS_KIND_NONE = 0,  // nothing: a file of that name can be created
  DOS_KIND_FILE = 1,  // a regular file, or a symbolic link that leads to one
  DOS_KIND_OTHER = 2, // a directory, device, pipe or socket, a link that leads
                      // nowhere, or a name whose final component is empty,
                      // "." or ".." (it names no file)
};
int dos_file_kind(const char* path);
