// The mode switches of the current text: insert, indent and free cursor
// movement, each redrawing its field of the status line.
#pragma once

void insert_mode_command();
void indent_mode_command();
// Leaving free mode brings a cursor beyond its line's end back onto it.
void free_mode_command();
