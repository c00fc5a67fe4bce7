// Permission bits of DOS-path files on the host, so that a file written
// anew in place of an old one keeps the old one's mode, and the test of
// whether those bits let the user write a file at all.
#pragma once

#include <sys/stat.h>

#include "system/text_stream.h"

// The permission bits (07777) of the existing file at `dos_path`, or -1
// when there is none.
int dos_file_mode(const char* dos_path);

// Gives the file open for writing in `s` the permission bits `mode`.
// 0 done, -1 failed.
int stream_set_mode(TextStream* s, int mode);

// Whether the permission bits of the file `st` describes let this process
// write it: the owner's, the group's or the others' write bit, whichever
// class the process falls in. The superuser, whom the host lets write
// anything, is held to the bits too: any write bit will do. A file that
// fails this is read-only in the DOS sense and is never saved over.
bool mode_lets_user_write(const struct stat& st);
