// The mode menu's tab width command.
#pragma once

// Asks for a new tab width (one digit, 1 to 9) and converts the current
// text to it under a progress window. Nothing happens for an empty answer
// or ESC; "0" or a character that is not a digit beeps. 0 done or nothing
// to do; 1 when memory ran out (error_code 1), the text and its width
// unchanged.
int change_tab_width();
