// The editor's only loop: each pass redraws the current text window, places
// the cursor, reads one key and carries out what it stands for.
#pragma once
#include <cstdint>

// Runs until the exit command sets quit_flag (then offers each modified
// text for saving) or until there are no keys left to read.
void command_loop();

// Set by the exit command; noticed at the end of the pass that set it.
extern int16_t quit_flag;

// Which of the nine configurable commands a control key stands for:
// 1 lineup, 2 charleft, 3 linedown, 4 charright, 5 delchar, 6 pageup,
// 7 pagedown, 8 insline, 9 delline; the lower number wins when two settings
// hold the same key; 0 for none.
int command_number(int16_t key);

// Carries out one key byte read while CTRL was held (ctrl non-zero) or not.
// A programmed key's code byte and a double-byte character's second byte
// are read here with read_key.
void dispatch_key(int byte, int ctrl);

