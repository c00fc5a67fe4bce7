// The error report of error_code and the handler of DOS critical errors.
#pragma once

#include "system/critical.h"

// Shows the message of error_code in a window after a beep and waits for a
// key; a code outside 1 to 6 gives an empty window (6, ERR_FORM, names the file
// and line of form_fault_name and form_fault_line).
void report_error();
// A command's result reported: 1 (error_code set) through report_error;
// 0 needs nothing, and 2 has been shown by the critical-error handler.
void report_failure(int result);

// Explains the disk and printer errors it knows in a window, answers retry
// for a drive that is not ready and fail otherwise, and sets
// critical_error_flag when it fails a known error. Installed with
// set_critical_handler(critical_error_handler).
int critical_error_handler(const CriticalError& error);

// Headless, each error reported (the windows above, and the disk errors
// that have none) is also named on standard error, one line each; true
// once one has been. The run then ends with HEADLESS_ERROR_EXIT_CODE.
bool headless_error_reported();
// Back to none reported, as at start-up.
void forget_reported_errors();
