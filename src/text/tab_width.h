// Rebuilding every tab of the current text for another tab width: each tab
// character stays one tab character, only the columns it covers change.
#pragma once

// Converts the current text to tab width `width` (1 to 80) and makes it the
// text's width. A line is laid out afresh from its characters as the loader
// lays out a line of a file: a tab runs to the next stop of the new width,
// and the end of a record counts as a stop, so a widened tab that would
// pass column 80 ends there (the tab character stays; the columns it would
// have covered beyond are dropped) and what follows begins the next record.
// The cursor, the window's top and the region stay on their characters.
// The records the longer lines need are taken before anything changes:
// 0 converted; 1 (error_code 1) when they cannot be had, with the text and
// its width as they were. Does not mark the text modified.
int convert_tab_width(int width);
