// Permission bits of DOS-path files on the host, so that a file written
// anew in place of an old one keeps the old one's mode.
#pragma once

#include "system/text_stream.h"

// The permission bits (07777) of the existing file at `dos_path`, or -1
// when there is none.
int dos_file_mode(const char* dos_path);

// Gives the file open for writing in `s` the permission bits `mode`.
// 0 done, -1 failed.
int stream_set_mode(TextStream* s, int mode);
