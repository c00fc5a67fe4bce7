// How host faults reach the editor's critical-error handler. A failing DOS
// service calls raise_critical_error before it returns its error; the
// installed handler decides retry or fail exactly as a DOS INT 24h handler.
#pragma once
#include <cstdint>

enum CriticalAnswer { CRITICAL_RETRY = 1, CRITICAL_FAIL = 3 };

struct CriticalError {
  int char_device;  // 1 for a character device (the printer), 0 for a disk
  int drive;        // 0 for A:
  int code;         // the DOS error code: 0 write-protected, 2 not ready, 12 general failure, ...
};

using CriticalHandler = int (*)(const CriticalError&);

// Installed by start-up; null means DOS's own answer: fail, nothing shown.
void set_critical_handler(CriticalHandler handler);
CriticalHandler critical_handler();

// Gives the answer of the installed handler (CRITICAL_FAIL when none).
int raise_critical_error(const CriticalError& error);

// Set to 1 by the critical-error handler when it made a DOS call fail;
// cleared by the file routines when they start and whenever they return.
extern int16_t critical_error_flag;
