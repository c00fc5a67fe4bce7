// What the editor shows outside its dialogs: each open text's status row
// and text window, and the function-key labels on the bottom row.
#pragma once
#include <cstdint>

// editor_key_labels, the labels for F1 to F10.
#include "screen/screen_messages.h"

// Screen row of text i's status row; its text rows follow it.
int status_row(int i);
int first_text_row(int i);

// Redraws every text row of text i straight into video memory.
void draw_text_window(int i);

// The status row of text i, written through the current view, which must
// be the main window.
void draw_status_line(int i);
void status_frame(int i);
void status_position(int i);
void status_insert(int i);
void status_indent(int i);
void status_free(int i);
void status_text_number(int i);
// The marks in the blank columns 40-55: "ｶﾚﾝﾄ" (in the other attribute) on
// the current text's row while both texts are shown, "変更" while the text
// is modified, and the tab width; and the form of a file that is not
// Shift-JIS with CR LF ("UTF8", "U8LF", "EUC ", "EULF", "LF  ") in columns
// 40-43, or 35-38 while both texts are shown. Cheap: the command loop draws them for
// every shown text after each key, so that they follow every change.
void status_marks(int i);
void status_file_name(int i);

// Ten labels (program texts in UTF-8, six cells each in Shift-JIS), on
// row 24 through the base view.
void draw_key_labels(const char* const labels[10], uint16_t attr);
// The editor's own labels; F7 blank when undo is turned off.
void draw_editor_key_labels(uint16_t attr);
