// The two control bytes a text's records hold as they are: the tab, which
// the screen shows as spaces up to the next tab stop, and the CR that ends
// a line.
#pragma once

constexpr unsigned char TAB = 0x09;
constexpr unsigned char CR = 0x0D;
