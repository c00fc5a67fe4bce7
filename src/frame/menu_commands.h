// The pull-down menus of F1 to F5: each a table of its items' texts and
// the commands they run.
#pragma once

// The menu of a programmed key's code byte, KEY_F1 to KEY_F5
// (keyboard/key_codes.h); any other code does nothing.
void function_key_menu(int code);

void window_menu();  // F1
void text_menu();    // F2
void string_menu();  // F3
void mode_menu();    // F4
void system_menu();  // F5
