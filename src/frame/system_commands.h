// The system menu's commands: the DOS shell and the exit.
#pragma once

// The screen given back, the command interpreter run, the editor's screen
// drawn again.
void shell_command();
// Ends the command loop after the pass that chose it (sets quit_flag).
void exit_command();
