// The pull-down menus of F1 to F5 and the commands behind their items: the
// window commands, the text menu's saving and printing, the mode switches,
// the DOS shell and the exit command.
#pragma once

// The menu of a programmed key's code byte, KEY_F1 to KEY_F5
// (keyboard/key_codes.h); any other code does nothing.
void function_key_menu(int code);

void window_menu();  // F1
void text_menu();    // F2
void string_menu();  // F3
void mode_menu();    // F4
void system_menu();  // F5

// Window menu. window_open gives 1 when the load failed (error_code set).
void window_switch();
int window_open();
void window_close();

// Text menu items that need no file selector.
void save_current_command();  // asks first
void save_all_command();      // every open text, stops at the first failure
void print_current_command();

// Mode menu.
void split_display_command();
void insert_mode_command();
void indent_mode_command();
void free_mode_command();

// System menu.
void shell_command();
void exit_command();

// Brings the current text's window over its cursor when the cursor lies
// below the window's last text row (after the window has shrunk).
void fit_current_window();
