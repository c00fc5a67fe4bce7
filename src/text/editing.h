// The two byte-level primitives through which every change of a text's
// bytes passes: an insertion pushes the bytes behind it on along the line's
// continued records, a deletion pulls them back; tabs stay runs of TAB bytes
// that end on a tab stop.
#pragma once

#include "text/text_store.h"

// Column of the first TAB byte at or after column p within the record, or 0.
int find_tab(const LineRec* r, int p);

// Puts byte b into record r of the current text at column p (1 to
// length + 1). 0, or 1 when a record it needed could not be had
// (error_code is then 1).
int insert_byte(LineRec* r, int p, unsigned char b);
// The same, telling through *placed whether b went into the text at all:
// it does not when r had to split and no record could be had.
int insert_byte_at(LineRec* r, int p, unsigned char b, bool* placed);

// Takes the character at column p out of record r of the current text.
void delete_char(LineRec* r, int p);

// The 1-based number of record r in the current text, found by walking
// from r towards the cursor's record, the window's top or an end.
LineNo record_position(const LineRec* r);

// Before an operation that lets the line beginning at r grow by up to
// `growth` bytes: when that could need new records, the records are taken
// now, so that an operation never stops half-way for want of memory.
// 0: go ahead (pair with release_records); 1: refused, nothing changed,
// error_code 1.
int reserve_records(LineRec* r, int growth);
void release_records();
// A fresh record: a reserved one when there is one left, else new_line_rec.
LineRec* take_record();

// Links a fresh record (take_record) into the current text right after r.
// false, with error_code 1, when none can be had.
bool add_record_after(LineRec* r);

// Links n into the current text right after r, keeping line_count, last,
// the region and the cursor's and window's line numbers.
void link_after(LineRec* r, LineRec* n);
// The same for a caller that knows n's position-to-be, pos.
void link_after_at(LineRec* r, LineRec* n, LineNo pos);
// Takes the record after r, at position pos, out of the current text, with
// the same bookkeeping; it must be neither the cursor's record nor the
// window's first. The history keeps it while it may put it back.
void unlink_after(LineRec* r, LineNo pos);
