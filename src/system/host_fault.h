// Host errors that DOS would raise as critical errors of a disk, and the
// calls through which the host layer changes files, so that a test can make
// any of them fail as a sick or full disk would.
#pragma once
#include <sys/types.h>

#include <cstddef>

// The DOS critical-error code for a host errno (EROFS 0 write-protected,
// ENOMEDIUM 2 drive not ready, EIO 12 general failure), or -1 when the
// error is an ordinary failure.
int host_fault_code(int err);

// When `err` is a critical error, raises it for `drive` (0 for A:) and
// gives true when the handler answered retry.
bool host_fault_retry(int err, int drive);

// The host calls that write to a disk, and the reading of a file's bytes.
// Each behaves as its POSIX namesake (result and errno), unless a fault set
// below makes it fail first.
enum HostCall { HOST_CREATE, HOST_WRITE, HOST_FSYNC, HOST_LINK, HOST_RENAME, HOST_READ, HOST_CALL_KINDS };
int host_create(const char* path, int flags, mode_t mode);  // open() with O_CREAT: a new entry may be made
// A new file for writing that only its owner may read or write (mode 0600
// whatever the umask), made exclusively and never through a symbolic link:
// the descriptor, or -1 with errno set (EEXIST when the name is taken).
int host_create_private(const char* path);
ssize_t host_write(int fd, const void* bytes, std::size_t n);
ssize_t host_read(int fd, void* bytes, std::size_t n);
int host_fsync(int fd);
int host_link(const char* from, const char* to);
int host_rename(const char* from, const char* to);

// Faults for tests. Of the calls of `call` from now on, the first `skip` go
// to the host, the next `count` fail with `err` (-1: all further ones), and
// later ones go to the host again.
void host_fault_fail(HostCall call, int skip, int err, int count = -1);
// The disk takes `bytes` more bytes through host_write, then refuses the
// rest with ENOSPC (a write that does not fit is cut short); -1 lifts the
// limit.
void host_fault_space(long long bytes);
// No faults: every call goes to the host.
void host_fault_clear();
