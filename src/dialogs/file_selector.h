// The file selector: a pattern prompt, a four-column list of the matching
// files and the subdirectories of a directory, walking the directory tree,
// changing the drive or typing a name; it hands back the full DOS path of
// the chosen file. It keeps its own current path and never changes the
// current drive or directory.
#pragma once
#include <cstdint>

#include "dialogs/menus.h"
#include "system/limits.h"

// What select_file gives when the path of the chosen file, or of the
// directory to be entered, would not fit a path buffer: the selector ends
// with an empty result and error_code 2 (the name is refused, never cut).
constexpr int SELECT_NAME_TOO_LONG = 1;

// Runs the selector in windows of attribute `attr`. 0 with `result` (a
// buffer of PATH_CAPACITY bytes) holding the chosen file's full path, or
// the empty string when the user gave up (an empty pattern, ESC at the
// pattern prompt); -1 when a window could not be opened (error_code 1);
// SELECT_NAME_TOO_LONG as above. A typed name keeps its letter case.
int select_file(char* result, uint16_t attr);

// The entries of directory `dir` (a DOS path) matching `pattern`, as list
// items owned by the list: files by name, subdirectories with a trailing
// backslash, the parent as "..\" (not in a root), in the order the host
// reports them. Null for an empty list, also when memory ran out.
ListItem* list_directory(const char* dir, const char* pattern);
int count_items(const ListItem* first);
void free_item_list(ListItem* first);
