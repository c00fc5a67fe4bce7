// The DOS shell: the screen given back, the command interpreter run, the
// editor's screen drawn again.
#pragma once

void shell_command();
