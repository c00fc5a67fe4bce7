// A line of a text held as a file holds it (one TAB byte a tab character,
// the CR at its end) and laid out again in records as the loader lays out
// a line of a file. Work that rebuilds whole lines at once goes through
// these: the tab width change and the replacing of a long line.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "text/text_store.h"

// One record's worth of a line laid out.
struct Row {
  unsigned char text[ROW_WIDTH];
  int length;
  bool continued;
  bool padded;
};

// Appends the character at index i of r (tab width w) as a file holds it
// to *bytes, and gives the bytes it takes in the record: a double-byte
// character 2, a tab character its run up to the next stop (one TAB in
// the file), any other 1.
int append_char(const LineRec* r, int i, int w, std::string* bytes);

// Lays out the next record of a line from bytes[*pos] on with tab width w,
// as the loader does. True while bytes remain after the row.
bool lay_out_row(const std::string& bytes, std::size_t* pos, int w, Row* row);

// How many records the line needs at width w. A full last record of the
// text is followed by an empty one, as the loader and typing leave it.
LineNo rows_needed(const std::string& bytes, int w, bool text_end);

// The rows of a whole line, rows_needed of them; with `starts`, also the
// index in bytes where each row begins (the empty row after a full last
// record of the text begins at the end).
void lay_out_line(const std::string& bytes, int w, bool text_end, std::vector<Row>* rows,
                  std::vector<std::size_t>* starts = nullptr);

// An empty row: what follows a full last record of the text.
Row empty_row();

// Whether record r holds the row, and putting it there.
bool row_is(const LineRec* r, const Row& row);
void store_row(LineRec* r, const Row& row);
