// The file selector: a pattern prompt, a four-column list of the matching
// files and the subdirectories of a directory, walking the directory tree,
// changing the drive or typing a name; it hands back the full DOS path of
// the chosen file. It keeps its own current path and never changes the
// current drive or directory.
#pragma once
#include <cstdint>

#include "dialogs/menus.h"
#include "system/limits.h"

// What select_file gives when it cannot go on where the user meant: the
// path of the chosen file, of the directory to be entered, or of the
// directory to start in (a drive's current directory) would not fit a path
// buffer, or a typed name holds a wildcard. The selector ends with an
// empty result and error_code 2 (a name is refused, never cut, and the
// selector never starts elsewhere).
constexpr int SELECT_REFUSED = 1;

// Runs the selector in windows of attribute `attr`. 0 with `result` (a
// buffer of PATH_CAPACITY bytes) holding the chosen file's full path, or
// the empty string when the user gave up (an empty pattern, ESC at the
// pattern prompt); -1 when a window could not be opened (error_code 1);
// SELECT_REFUSED as above. A typed name keeps its letter case.
int select_file(char* result, uint16_t attr);

// The directory the selector starts in, the current drive's current
// directory, into `path` (PATH_CAPACITY bytes): 0, or 1 with error_code 2
// when it does not fit.
int selector_start_path(char* path);

// The entries of directory `dir` (a DOS path) matching `pattern`, as list
// items owned by the list: files by name, subdirectories with a trailing
// backslash, the parent as "..\" (not in a root), in the order the host
// reports them. Null for an empty list, also when memory ran out.
ListItem* list_directory(const char* dir, const char* pattern);
int count_items(const ListItem* first);
void free_item_list(ListItem* first);
