// The window commands: switching between the two texts, opening and
// closing the second text's window, and the split display.
#pragma once

// Each only beeps when there are not the texts it needs (two to switch,
// close or split, one to open another). window_open gives 1 when the load
// failed (error_code set); window_close asks the save question first.
void window_switch();
int window_open();
void window_close();
void split_display_command();

// Brings the current text's window over its cursor when the cursor lies
// below the window's last text row (after the window has shrunk).
void fit_current_window();
// The same for text i, in its own window.
void fit_window(int i);

// The screen laid out anew when the host offers another number of rows
// (the terminal was resized): the windows take the new height, each
// brought over its cursor as after a split change. Only between commands,
// with no dialog open.
void take_screen_rows();

// Every open text's status line and window drawn again.
void draw_all_texts();
