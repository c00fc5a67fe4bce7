// Host errors that DOS would raise as critical errors of a disk.
#pragma once

// The DOS critical-error code for a host errno (EROFS 0 write-protected,
// ENOMEDIUM 2 drive not ready, EIO 12 general failure), or -1 when the
// error is an ordinary failure.
int host_fault_code(int err);

// When `err` is a critical error, raises it for `drive` (0 for A:) and
// gives true when the handler answered retry.
bool host_fault_retry(int err, int drive);
