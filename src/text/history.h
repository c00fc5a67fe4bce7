// The undo history of each text: for every command that changed it, the
// records' contents before their first change, the records linked in and
// out, and where the cursor, the window and the region stood before and
// after. It costs memory in proportion to the change, from the host, not
// from the far heap; a record taken out of a text is kept (uncounted) while
// the history may put it back, so that every record pointer stays valid.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/text_store.h"

enum StepKind {
  STEP_COMMAND = 0,  // one step per key
  STEP_TYPING = 1,   // typed characters on one line merge into one step
};

// Default limit of the memory the histories take together; the oldest steps
// go first when it is passed.
constexpr std::size_t DEFAULT_HISTORY_LIMIT = 64u << 20;

// Off: nothing is recorded (the classic behaviour).
extern bool history_enabled;
void set_history_limit(std::size_t bytes);

// Around each key: changes to the slot's records between the two form one
// step (or grow the last typing step). Nested calls count as one.
void history_begin(int slot, int kind);
void history_end();
// Closes the open step and opens a new one of the same kind, so that one
// key may give several steps (each confirmed replacement).
void history_split();

// 0 done; 1 nothing to undo (or redo); 2 the far heap has no room for the
// records it would put back (error_code 1, nothing changed).
int history_undo(int slot);
int history_redo(int slot);

// Forgets the slot's history (a text loaded anew, closed, or freed), giving
// back the records it kept.
void history_clear(int slot);
// The text of slot `from` moved to `to` (move_slot): its history goes along.
void history_move(int from, int to);

long history_undo_steps(int slot);
long history_redo_steps(int slot);
std::size_t history_bytes();

// The hooks of the code that changes a text's records, which always works
// on the current text. A change made while no step is open cannot be
// undone across, so it forgets the history.
//
// Before the bytes, length or flags of r change.
void history_change(LineRec* r);
// After the chain a..b (linked by next) went into the text between a->prev
// and b->next.
void history_linked(LineRec* a, LineRec* b);
// Instead of free_line_rec, after r left the text from between prev and
// next: kept by the history while it records, else freed.
void retire_line_rec(LineRec* r, LineRec* prev, LineRec* next);
// Instead of freeing each, after the chain a..b (linked by next) left the
// text from between prev and next.
void retire_chain(LineRec* a, LineRec* b, LineRec* prev, LineRec* next);

// For a change that sets links by hand throughout (the tab width change):
// before r's bytes, length, flags or links change, all of them kept;
// after a new record r came into the text, its neighbours rewritten on
// their own; and instead of free_line_rec for a record of the text that
// left it so.
void history_rewrite(LineRec* r);
void history_taken(LineRec* r);
void history_given(LineRec* r);
// The open step changes nothing a save would write: the modified flag
// stays as it is.
void history_same_file();

// The texts of the mask (1 << slot) are marked modified because their file
// was written from elsewhere (a save-as or region save onto it, a save in
// the other window) or they were taken from a copy; they keep what they
// remember of their file, so that their own save asks.
void mark_texts_modified(int on_file);
