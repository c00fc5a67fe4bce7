// The keys after CTRL-Q, as users of the CTRL-E/S/X/D cursor diamond know
// them: S and D the start and end of the line, R and C the top and bottom
// of the text, F search, A replace with confirmation, I a line by its number.
#pragma once

// Reads the second key (a letter with or without CTRL, in either case) and
// carries it out; any other key beeps and does nothing.
void ctrl_q_command();

// Asks for a line number and goes to that line as the file counts lines
// (the last one when the number is beyond it). An empty answer does
// nothing; one that does not begin with a digit, or 0, beeps.
void goto_line_command();
