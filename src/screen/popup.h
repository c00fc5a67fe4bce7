// Taking over and giving back the screen, pop-up windows that save the
// cells they cover and give them back when they close, scroll marks on a
// window's frame, and the console controls (cursor, function-key line, bell).
#pragma once
#include <cstdint>

#include "screen/text_output.h"

constexpr int POPUP_LIMIT = 32;

enum { POPUP_FRAMED = 0, POPUP_PLAIN = 1 };

// One heap block for a rectangle of w x h cells: w * h character cells row
// by row, then the w * h attribute bytes in the same order.
struct SavedArea;

struct PopupEntry {
  int16_t kind;       // POPUP_FRAMED or POPUP_PLAIN
  ScreenView* view;   // the interior; owned by the entry
  SavedArea* saved;   // what the window covers; owned by the entry
};

struct PopupStack {
  PopupEntry entries[POPUP_LIMIT];  // bottom first
  int16_t count;
  PopupEntry* top;                  // entries[count - 1], null when empty
  ScreenView* base_view;            // the whole screen; never on the stack
};

extern PopupStack popup_stack;

// 0, or -1 when the base view or the main window cannot be made (nothing
// is then left taken over).
int screen_setup();
void screen_restore();

// A screen taller than 25 rows keeps the dialogs' 25-row layout on its
// bottom rows, so that each stays where it was relative to the key-label
// line and to the others: every pop-up goes this many rows further down.
int dialog_row_shift();
// The screen laid out for `rows` rows (clamped, see set_screen_rows): the
// main window fills all above the key-label line, every cell blank. Only
// with no pop-up open; -1 otherwise, or when memory is short (the screen
// then has no main window, as when screen_setup fails).
int screen_take_rows(int rows);

// Interior at screen column x, row y (on the 25-row layout), width x
// height; its view becomes current with the attribute given. -1 with nothing changed when 32
// windows are open or memory is short.
int popup_open_framed(int x, int y, int width, int height, uint16_t attr);
int popup_open_plain(int x, int y, int width, int height, uint16_t attr);
void popup_close_framed();
void popup_close_plain();

// A framed one-row window holding `text` (a program text in UTF-8), sent
// to the terminal at once: the long step it announces reads no key. False
// when it cannot be opened; the step goes on without it.
bool popup_open_notice(int x, int y, int width, const char* text, uint16_t attr);

// Cells outside the planes are saved as 0 and never written back.
SavedArea* area_save(int column, int row, int width, int height);
void area_restore(int column, int row, int width, int height, SavedArea* area);

void mark_up_show();
void mark_up_erase();
void mark_down_show();
void mark_down_erase();
void mark_left_show();
void mark_left_erase();
void mark_right_show();
void mark_right_erase();

// Console escape sequences, one per call, on standard output.
void cursor_show();
void cursor_hide();
void fkey_line_show();
void fkey_line_hide();
void cursor_save();
void cursor_restore();
void cursor_goto(int column, int row);  // screen position, 0-based
void beep();
