// What the keys do at the cursor of the current text: typed characters in
// insert or overwrite mode, the return key with indentation, the tab key,
// and inserting and deleting whole records.
#pragma once

#include "text/text_store.h"

// Whether the record ends in a line end: a second half with the value of a
// CR is part of its character.
bool ends_with_cr(const LineRec* r);
// Whether a text whose records after p go keeps an empty last record after
// p: after a final line break, and after a full row whose line goes on,
// where the cursor reaches the text's end to type at it.
bool keeps_end_record(const LineRec* p);
// Empties a record that stays where it is in the text (80 spaces, length
// 0, neither continued nor padded).
void blank_record(LineRec* r);
// Fills the gap between the end of the line and a cursor standing beyond it
// with spaces (in front of the line's CR), so that the cursor is on the line.
void pad_to_cursor();
void type_byte(unsigned char b);
// Reads the second byte with read_key and types the character. Gives -1
// when done (or when there is no second byte), else the byte read, which
// cannot be a second byte (a line end, a control byte): then nothing is
// typed, and the caller takes that byte as the key it is.
int type_double_byte(unsigned char lead);
// The same with both bytes given.
void type_double_char(unsigned char lead, unsigned char second);
// The return key: the line breaks at the cursor, and in indent mode the new
// line begins with the blanks the broken one begins with.
void split_line();
// The same without the indentation: pasted text brings its own.
void split_line_unindented();
void insert_tab();
// 0, or 1 with nothing changed when no record can be had (error_code 1).
int insert_line();
void delete_line();
