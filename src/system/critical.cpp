/*
 * Keeps the one installed critical-error handler and passes raised errors to it, answering fail
 * when there is none.
 */
#include "system/critical.h"

int16_t critical_error_flag = 0;

namespace {
CriticalHandler installed = nullptr;
}

void set_critical_handler(CriticalHandler handler) { installed = handler; }

CriticalHandler critical_handler() { return installed; }

int raise_critical_error(const CriticalError& error) {
  if (!installed) return CRITICAL_FAIL;
  return installed(error);
}
