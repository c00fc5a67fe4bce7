// The editor's settings: built-in defaults, overridden by SEKIRA.CFG and the
// command line at start-up, only read afterwards.
#pragma once
#include <cstdint>

extern int16_t txtcolor;   // attribute of the text windows
extern int16_t infcolor;   // attribute of the status rows
extern int16_t barcolor;   // attribute of the key-label line
extern int16_t wincolor;   // attribute of pop-up windows, menus and messages
extern int16_t insmode;    // insert mode of a text opened by the load command
extern int16_t indmode;    // indent mode of such a text
extern int16_t fremode;    // free cursor movement of such a text
extern int16_t tabsize;    // tab width of texts loaded at start-up and by the load command
extern int16_t lineup;     // control codes of the nine configurable commands
extern int16_t charleft;
extern int16_t linedown;
extern int16_t charright;
extern int16_t delchar;
extern int16_t pageup;
extern int16_t pagedown;
extern int16_t insline;
extern int16_t delline;
extern int16_t crchar;     // character shown at the end of each line
extern int16_t title;      // show the title window at start-up

// The tab widths a record can hold.
constexpr int16_t TAB_WIDTH_MIN = 1;
constexpr int16_t TAB_WIDTH_MAX = 80;

// Puts every setting back to its default.
void reset_settings();

// The values the load command gives a newly opened text.
int16_t setting_insmode();
int16_t setting_indmode();
int16_t setting_fremode();
int16_t setting_tabsize();
