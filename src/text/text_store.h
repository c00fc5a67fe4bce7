// The texts being edited: two slots, each a doubly linked chain of line
// records, one record per screen row of 80 bytes.
#pragma once
#include <cstdint>

#include "system/file_form.h"
#include "system/file_stamp.h"
#include "system/limits.h"
#include "system/shift_jis.h"

constexpr int ROW_WIDTH = 80;
constexpr int SLOT_COUNT = 2;
// new_line_rec refuses while less than this is free, so that the editor
// always keeps room to report and to save.
constexpr unsigned long long LINE_REC_RESERVE = 20574;

// Record numbers and counts are 32-bit: a text may hold far more than
// 32767 records on a modern host.
using LineNo = int32_t;

struct LineRec {
  unsigned char text[ROW_WIDTH];  // one screen row; spaces from length on
  int16_t length;                 // bytes in use, 0 to 80
  int16_t continued;              // the line goes on in the next record (record full)
  int16_t padded;                 // index 79 is a filler: a double-byte char begins the next record
  LineRec* prev;
  LineRec* next;
};

struct TextSlot {
  LineRec* first;           // null while the slot is empty
  LineRec* last;
  char path[PATH_CAPACITY]; // full DOS path, NUL-terminated
  char* base_name;          // into path, just after the last backslash
  int16_t cursor_column;    // 1-based, 1 to 80
  LineNo cursor_line;       // 1-based record number
  int16_t left_column;      // stays 1
  LineNo top_line;          // record on the window's first text row
  LineRec* top_record;
  LineRec* current;         // the cursor's record
  LineNo region_start_line; // 0: no region
  LineNo region_end_line;
  LineRec* region_start;
  LineRec* region_end;
  LineNo line_count;
  int16_t insert_mode;
  int16_t indent_mode;
  int16_t free_mode;
  int16_t tab_width;
  int16_t modified;
  FileForm form;            // the form of its file on the disk
  FileStamp file;           // the file as last loaded or saved ("no file" for a new text)
};

// Error codes kept in error_code.
enum {
  ERR_MEMORY = 1,
  ERR_OPEN = 2,
  ERR_READ = 3,
  ERR_WRITE = 4,
  ERR_CLOSE = 5,
  ERR_FORM = 6,  // a character of a file that its encoding cannot keep
};

extern TextSlot slots[SLOT_COUNT];
extern int16_t text_count;
extern int16_t current_text;
extern TextSlot* current_slot;
extern int16_t split_display;
// The current text's window in rows, its status row included.
extern int16_t window_height;
extern int16_t error_code;
extern char hold_file[PATH_CAPACITY];


// window_height for the current text, the display and the rows in force:
// every row above the key-label line, or in split display with two texts
// half of them each (the upper text the smaller half).
void take_window_height();
// The rows of text i's window, its status row included: window_height for
// the current text, the rest above the key-label line for the other one
// in split display.
int window_rows(int i);
// The screen row of text i's status row; its text rows follow it.
int window_first_row(int i);

// The current text's tab width, at least 1: it is a divisor everywhere.
inline int current_tab_width() { return current_slot->tab_width > 0 ? current_slot->tab_width : 1; }

LineRec* new_line_rec();
void free_line_rec(LineRec* rec);
// Frees `rec` and every record after it along the next links.
void free_line_chain(LineRec* rec);
// A record the undo history keeps out of a text: it stops counting against
// the far heap (uncount), counts again when it goes back (recount: false,
// nothing changed, without room), and is freed while uncounted.
void uncount_line_rec();
bool recount_line_rec();
void free_uncounted_line_rec(LineRec* rec);
// At least `count` more records will be taken soon (a loader knows it
// from the bytes still to read): their memory may come in large pages.
void expect_line_recs(std::size_t count);
void clear_slot(int slot);
// The slot's text goes (dropped, or replaced by a load): its records, its
// history and the copy kept of it while it was edited.
void free_slot_lines(int slot);
// At the program's end: every slot's records and undo history go back at
// once, the pool's host blocks whole, without walking the texts. No
// record taken before may be used afterwards.
void free_all_line_records();

// Moves the text of slot `from` into slot `to`, re-pointing base_name into
// the destination's own path (its history and kept copy go along); `from`
// is marked empty.
void move_slot(int from, int to);

// Region bookkeeping for one record inserted at or removed from position p
// (counted before the change) of slot `s`. Call before unlinking a removed
// record: its links and line_count still include it.
void region_after_insert(TextSlot* s, LineNo p);
void region_after_remove(TextSlot* s, LineNo p, LineRec* removed);
void clear_region(TextSlot* s);

// Makes the chain `first`..`last` of `count` records the text of `s` as a
// freshly loaded or new text: cursor and window at its top, no region, the
// modes and tab width given, unmodified. The path is the caller's.
void start_text(TextSlot* s, LineRec* first, LineRec* last, LineNo count, int16_t tab_width, int16_t insert_mode,
                int16_t indent_mode, int16_t free_mode);
