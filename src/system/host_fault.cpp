/*
 * Stands between the file code and the POSIX calls so that failures can be planned, and turns some
 * errno values into DOS critical errors. The wrappers ask take_fault first whether a failure is
 * due and otherwise make the real call. The fault counters and the space limit are shared by all
 * callers and last until they are set anew or host_fault_clear resets them.
 */
#include "system/host_fault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "system/critical.h"

namespace {

struct Fault {
  long long skip = 0;   // calls still to let through
  long long count = 0;  // calls to fail after them; -1: all
  int err = 0;
};

// Indexed by HostCall; a count of 0 means no fault is set.
Fault faults[HOST_CALL_KINDS];
// Bytes host_write may still write; -1 for no limit.
long long space = -1;

// The errno a call of `call` fails with now, or 0 to make the call.
int take_fault(HostCall call) {
  Fault& f = faults[call];
  if (f.count == 0) return 0;
  // Calls to skip are used up first: with skip 2 and count 1 the third call fails and the fourth
  // goes through. A count of -1 is never lowered and so lasts.
  if (f.skip > 0) {
    --f.skip;
    return 0;
  }
  if (f.count > 0) --f.count;
  return f.err;
}

int fail_with(int err) {
  errno = err;
  return -1;
}

}  // namespace

int host_fault_code(int err) {
  switch (err) {
    case EROFS: return 0;
#ifdef ENOMEDIUM
    case ENOMEDIUM: return 2;
#endif
    case EIO: return 12;
    default: return -1;
  }
}

bool host_fault_retry(int err, int drive) {
  int code = host_fault_code(err);
  // An ordinary error raises nothing and is left to the caller.
  if (code < 0) return false;
  CriticalError e{0, drive, code};
  return raise_critical_error(e) == CRITICAL_RETRY;
}

int host_create(const char* path, int flags, mode_t mode) {
  if (int err = take_fault(HOST_CREATE)) return fail_with(err);
  return ::open(path, flags, mode);
}

int host_create_private(const char* path) {
  // O_EXCL alone would refuse a symbolic link as well; O_NOFOLLOW says so.
  int fd = host_create(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The umask could have taken the owner's write bit.
  if (fd >= 0) fchmod(fd, 0600);
  return fd;
}

ssize_t host_write(int fd, const void* bytes, std::size_t n) {
  if (int err = take_fault(HOST_WRITE)) return fail_with(err);
  if (space >= 0 && n > 0) {
    if (space == 0) return fail_with(ENOSPC);
    // With 10 bytes left, a write of 25 is cut to 10, and the next one gets ENOSPC.
    if (static_cast<unsigned long long>(space) < n) n = static_cast<std::size_t>(space);
  }
  ssize_t w = ::write(fd, bytes, n);
  // Only bytes really written are charged, so a failed write uses up no space.
  if (w > 0 && space >= 0) space -= w;
  return w;
}

ssize_t host_read(int fd, void* bytes, std::size_t n) {
  if (int err = take_fault(HOST_READ)) return fail_with(err);
  return ::read(fd, bytes, n);
}

int host_fsync(int fd) {
  if (int err = take_fault(HOST_FSYNC)) return fail_with(err);
  return ::fsync(fd);
}

int host_link(const char* from, const char* to) {
  if (int err = take_fault(HOST_LINK)) return fail_with(err);
  return ::link(from, to);
}

int host_rename(const char* from, const char* to) {
  if (int err = take_fault(HOST_RENAME)) return fail_with(err);
  return ::rename(from, to);
}

void host_fault_fail(HostCall call, int skip, int err, int count) {
  faults[call].skip = skip < 0 ? 0 : skip;
  faults[call].count = count < 0 ? -1 : count;
  faults[call].err = err;
}

void host_fault_space(long long bytes) { space = bytes < 0 ? -1 : bytes; }

void host_fault_clear() {
  for (Fault& f : faults) f = Fault{};
  space = -1;
}
