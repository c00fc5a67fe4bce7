#include "system/host_fault.h"

#include <cerrno>

#include "system/critical.h"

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
  if (code < 0) return false;
  CriticalError e{0, drive, code};
  return raise_critical_error(e) == CRITICAL_RETRY;
}
