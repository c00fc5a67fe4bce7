// The two byte-level primitives through which every change of a text's
// bytes passes: an insertion pushes the bytes behind it on along the line's
// continued records, a deletion pulls them back; tabs stay runs of TAB bytes
// that end on a tab stop.
#pragma once

#include "text/line_layout.h"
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

// Takes the records after r (at position pos) out of the current text, up
// to and including `last`, with the same bookkeeping as unlink_after.
void unlink_chain_after(LineRec* r, LineNo pos, LineRec* last);

// Links the chain first..last (`count` records, linked by next) into the
// current text right after r, keeping line_count, last, the region and the
// cursor's and window's line numbers.
void link_chain_after(LineRec* r, LineRec* first, LineRec* last, LineNo count);

// For work that puts a stretch of records back as they were and sets the
// slot's counts, last and region itself: n goes in right after r, or the
// record after r leaves the text, with nothing else kept but the links, the
// text's last record and the history.
void splice_after(LineRec* r, LineRec* n);
void unsplice_after(LineRec* r);

// r, whose successors have left the text, becomes its last record: its line
// ends there.
void make_last(LineRec* r);

// Stores a laid-out row (line_layout.h) in record r of the current text;
// nothing changes when r holds it already.
void put_row(LineRec* r, const Row& row);
// A fresh record n (in no text) given the row and linked in after r at
// position pos, as link_after_at does.
void link_row_after_at(LineRec* r, LineRec* n, const Row& row, LineNo pos);
// The bytes, length and flags of `from` into record r of the current text;
// the links stay.
void put_record(LineRec* r, const LineRec* from);

// Puts a double-byte character at columns c and c + 1 of r over the room
// made for it (two blanks, or the end of the record's bytes).
void put_double(LineRec* r, int c, unsigned char lead, unsigned char second);
// Column 80 of r becomes the filler of a padded record, so that the
// double-byte character that would begin there begins the next record,
// which r must have.
void pad_record(LineRec* r);

// Ends the current text's last line with a line break where the loader
// would put it: after its last byte, or, after a full record, in a record
// of its own. A lone lead byte there gets a blank as its second half first,
// so that the break never becomes half of a character (the bytes load back
// as they were shown). 0; 1 when a record was needed and none could be had
// (error_code 1, nothing changed).
int end_last_line();
// The same for the last record of a chain that is in no text: *last and
// *count follow the record added. A last record that is empty after a
// line break, or alone, holds nothing and goes (*count may become 0).
int end_chain_line(LineRec** last, LineNo* count);
