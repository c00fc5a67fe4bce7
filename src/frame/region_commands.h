// The region keys: F9 and F10 mark a region of whole records, F8 opens the
// region menu (clear, copy, delete, hold, save, print), F6 pastes the held
// region. The held region lives in the hold file, named by hold_file, so
// that it survives edits, loads and a switch to the other text.
#pragma once

// F9 and F10: the marks at the cursor's record; in a text of one empty
// record only a notice.
void mark_start_command();
void mark_end_command();

// F8: a notice without a region, else the region menu. Reports failures
// itself.
void region_menu();

// The region menu's items on the current text's region (which is set).
// hold_region: 0 held (the previous hold file is deleted), 1 failed
// (error_code set; the previous hold stays held), 2 a critical error
// stopped it (already reported).
int hold_region();
// The region saved to a file chosen in the file selector (an existing file
// keeps its backup): 0 saved or given up, 1 failed with error_code set (a
// critical error has shown itself and gives 0).
int save_region();
void print_region();  // reports failures itself

// F6: the held region's lines inserted before the cursor's record, tabs
// expanded with the current text's width; a notice when nothing is held.
// Reports failures itself; on failure the text is unchanged.
void paste_region();
