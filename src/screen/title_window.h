// The window that greets the user at start-up.
#pragma once

// Opens and fills it; 0, or -1 when it cannot be opened.
int title_window_open();
void title_window_close();
// Opens it, waits for one key press and closes it again.
void show_title_window();
