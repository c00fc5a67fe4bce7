// Running the user's command interpreter while the editor has given the
// terminal back.
#pragma once

// Runs the interpreter named by COMSPEC (in the editor's DOS view: Shift-JIS,
// backslashes, a drive letter) with an empty command line and waits until
// it ends. 0 when it ran, -1 when nothing could be run (an empty name, a
// name that does not fit, or an interpreter that cannot be started).
int sys_run_command_interpreter(const char* comspec);
