// The DOS printer device on the host: --printer=PATH (a file or device,
// appended), --printer=|COMMAND (piped to a command), by default "|lpr"
// when lpr is on PATH, otherwise no printer at all.
#pragma once

// Sends one byte (written out in blocks of 4 KB). A failure is raised as a
// critical error of the character device first (2 device not ready when
// there is no printer or it cannot be opened, 10 write fault when a block
// cannot be written); a retry answer tries again. 0 sent, -1 failed.
int sys_printer_put(unsigned char b);

// Ends the print job: the last block is written, a piped command gets end
// of input and is waited for, a file or device is closed. A failure is
// raised as write fault (10).
// 0 done (also when nothing was sent), -1 failed.
int sys_printer_end_job();

// Where printer output goes instead of what the host options say (tests):
// a path, "|COMMAND", or "-" for no printer; null goes back to the options.
void sys_printer_set_target(const char* target);
