// Regions: runs of whole records of the current text, marked by their first
// and last record, and the block operations on them. The records of a
// region stay the region's whatever else is edited (see region_after_insert
// and region_after_remove in text_store.h).
#pragma once

#include "text/text_store.h"

// A text of one empty record has nothing to mark.
bool text_is_blank(const TextSlot* s);

// The marks at the cursor's record. The start mark below the region's end,
// or the end mark above its start, clears the region instead; without a
// region each marks the cursor's record alone.
void mark_region_start();
void mark_region_end();

// Records in the current text's region; 0 without one.
LineNo region_size();

// The bytes, length and flags of `from` into `to`; the links stay as they are.
void copy_line_rec(const LineRec* from, LineRec* to);

// Copies of the region's records, inserted as insert_before_cursor inserts
// them; the cursor stands on the first copy. 0, or 1 (error_code 1) with the text
// unchanged when a record cannot be had.
int copy_region();

// Removes the region's records; the cursor goes to column 1 of the record
// after them (or the last record), the region is cleared. Takes no new
// record: a text left empty, or one that keeps its empty record after a
// final line break, gets one of the removed records, emptied.
void delete_region();

// Links the chain first..last (`count` records, first->prev and last->next
// free to be set) into the current text in front of the first record of
// the cursor's line; the cursor goes to the chain's first record, column
// fitted, and the region keeps its records. The chain's last line is ended
// with a line break first (a last record that is empty after a line break,
// or alone, holds nothing and goes). Marks the text modified when anything
// went in. 0; 1 (error_code 1) when the line break needed a record that
// could not be had: the chain is freed and the text unchanged.
int insert_before_cursor(LineRec* first, LineRec* last, LineNo count);
