// Running the user's command interpreter while the editor has given the
// terminal back.
#pragma once

// Runs the interpreter that COMSPEC names (host_comspec) with an empty
// command line and waits until it ends. 0 when it ran, -1 when nothing ran
// (an empty COMSPEC, or an interpreter that cannot be started).
int sys_run_command_interpreter();
