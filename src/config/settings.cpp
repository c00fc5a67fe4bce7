#include "config/settings.h"

namespace {
// Defaults, in the order of the keyword table.
constexpr int16_t DEFAULT_TXTCOLOR = 0xC1;
constexpr int16_t DEFAULT_INFCOLOR = 0x65;
constexpr int16_t DEFAULT_BARCOLOR = 0x65;
constexpr int16_t DEFAULT_WINCOLOR = 0x81;
constexpr int16_t DEFAULT_INSMODE = 1;
constexpr int16_t DEFAULT_INDMODE = 1;
constexpr int16_t DEFAULT_FREMODE = 0;
constexpr int16_t DEFAULT_TABSIZE = 8;
constexpr int16_t DEFAULT_LINEUP = 0x05;  // CTRL+E
constexpr int16_t DEFAULT_CHARLEFT = 0x13;  // CTRL+S
constexpr int16_t DEFAULT_LINEDOWN = 0x18;  // CTRL+X
constexpr int16_t DEFAULT_CHARRIGHT = 0x04;  // CTRL+D
constexpr int16_t DEFAULT_DELCHAR = 0x07;  // CTRL+G
constexpr int16_t DEFAULT_PAGEUP = 0x12;  // CTRL+R
constexpr int16_t DEFAULT_PAGEDOWN = 0x03;  // CTRL+C
constexpr int16_t DEFAULT_INSLINE = 0x0E;  // CTRL+N
constexpr int16_t DEFAULT_DELLINE = 0x19;  // CTRL+Y
constexpr int16_t DEFAULT_CRCHAR = 0x1F;
constexpr int16_t DEFAULT_TITLE = 1;
}  // namespace

int16_t txtcolor = DEFAULT_TXTCOLOR;
int16_t infcolor = DEFAULT_INFCOLOR;
int16_t barcolor = DEFAULT_BARCOLOR;
int16_t wincolor = DEFAULT_WINCOLOR;
int16_t insmode = DEFAULT_INSMODE;
int16_t indmode = DEFAULT_INDMODE;
int16_t fremode = DEFAULT_FREMODE;
int16_t tabsize = DEFAULT_TABSIZE;
int16_t lineup = DEFAULT_LINEUP;
int16_t charleft = DEFAULT_CHARLEFT;
int16_t linedown = DEFAULT_LINEDOWN;
int16_t charright = DEFAULT_CHARRIGHT;
int16_t delchar = DEFAULT_DELCHAR;
int16_t pageup = DEFAULT_PAGEUP;
int16_t pagedown = DEFAULT_PAGEDOWN;
int16_t insline = DEFAULT_INSLINE;
int16_t delline = DEFAULT_DELLINE;
int16_t crchar = DEFAULT_CRCHAR;
int16_t title = DEFAULT_TITLE;

void reset_settings() {
  txtcolor = DEFAULT_TXTCOLOR;
  infcolor = DEFAULT_INFCOLOR;
  barcolor = DEFAULT_BARCOLOR;
  wincolor = DEFAULT_WINCOLOR;
  insmode = DEFAULT_INSMODE;
  indmode = DEFAULT_INDMODE;
  fremode = DEFAULT_FREMODE;
  tabsize = DEFAULT_TABSIZE;
  lineup = DEFAULT_LINEUP;
  charleft = DEFAULT_CHARLEFT;
  linedown = DEFAULT_LINEDOWN;
  charright = DEFAULT_CHARRIGHT;
  delchar = DEFAULT_DELCHAR;
  pageup = DEFAULT_PAGEUP;
  pagedown = DEFAULT_PAGEDOWN;
  insline = DEFAULT_INSLINE;
  delline = DEFAULT_DELLINE;
  crchar = DEFAULT_CRCHAR;
  title = DEFAULT_TITLE;
}

int16_t setting_insmode() { return insmode; }
int16_t setting_indmode() { return indmode; }
int16_t setting_fremode() { return fremode; }
int16_t setting_tabsize() { return tabsize; }
