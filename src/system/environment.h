// The DOS environment as the editor sees it.
#pragma once

// The value of `name` in DOS form (Shift-JIS, backslashes, host paths on
// their drives), or null when it is not set. COMSPEC is always set: the host
// value when given (empty means nothing is run), else SHELL, else /bin/sh.
// The pointer stays valid until the next call with the same name.
const char* dos_getenv(const char* name);

// The command interpreter to run, in host form (UTF-8); "" runs nothing.
const char* host_comspec();

// The host's directory for temporary files, in host form: TMPDIR when set,
// else /tmp; without a trailing slash (but "/" itself). The pointer stays
// valid until the next call.
const char* host_temp_dir();
