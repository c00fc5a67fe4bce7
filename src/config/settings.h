// The editor's settings: built-in defaults, overridden by SEKIRA.CFG and the
// command line at start-up, only read afterwards.
#pragma once
#include <cstdint>

#include "system/file_form.h"

struct Settings {
  int16_t txtcolor;   // attribute of the text windows
  int16_t infcolor;   // attribute of the status rows
  int16_t barcolor;   // attribute of the key-label line
  int16_t wincolor;   // attribute of pop-up windows, menus and messages
  int16_t insmode;    // insert mode of a text opened by the load command
  int16_t indmode;    // indent mode of such a text
  int16_t fremode;    // free cursor movement of such a text
  int16_t tabsize;    // tab width of texts loaded at start-up and by the load command
  int16_t lineup;     // control codes of the nine configurable commands
  int16_t charleft;
  int16_t linedown;
  int16_t charright;
  int16_t delchar;
  int16_t pageup;
  int16_t pagedown;
  int16_t insline;
  int16_t delline;
  int16_t crchar;     // character shown at the end of each line
  int16_t title;      // show the title window at start-up
  int16_t undo;       // F7 and SHIFT+F7 undo and redo
  int16_t backup;     // how a save keeps the old file: BACKUP_DOS, BACKUP_WHOLE_NAME or BACKUP_NONE
  int16_t copywait;   // seconds without a key before a modified text's copy is written; 0: no copies
  int16_t encoding;   // ENC_* of files opened from the menus and of new texts; ENC_AUTO: each file's own
};

// The defaults, in the order of the keyword table.
constexpr Settings DEFAULT_SETTINGS = {
    0xC1, 0x65, 0x65, 0x81,  // txtcolor, infcolor, barcolor, wincolor
    1,    1,    0,    8,     // insmode, indmode, fremode, tabsize
    0x05,                    // lineup: CTRL+E
    0x13,                    // charleft: CTRL+S
    0x18,                    // linedown: CTRL+X
    0x04,                    // charright: CTRL+D
    0x07,                    // delchar: CTRL+G
    0x12,                    // pageup: CTRL+R
    0x03,                    // pagedown: CTRL+C
    0x0E,                    // insline: CTRL+N
    0x19,                    // delline: CTRL+Y
    0x1F,                    // crchar
    1,                       // title
    1,                       // undo
    0,                       // backup: BACKUP_DOS
    2,                       // copywait
    ENC_AUTO,                // encoding
};

extern Settings settings;

// The tab widths a record can hold.
constexpr int16_t TAB_WIDTH_MIN = 1;
constexpr int16_t TAB_WIDTH_MAX = 80;

// Puts every setting back to its default.
inline void reset_settings() { settings = DEFAULT_SETTINGS; }
