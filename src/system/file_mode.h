// Whether a host file's permission bits let the user write it at all.
#pragma once

#include <sys/stat.h>

// Whether the permission bits of the file `st` describes let this process
// write it: the owner's, the group's or the others' write bit, whichever
// class the process falls in. The superuser, whom the host lets write
// anything, is held to the bits too: any write bit will do. A file that
// fails this is read-only in the DOS sense and is never saved over.
bool mode_lets_user_write(const struct stat& st);
