// The file commands: those that choose a file with the file selector and
// load, save, insert or append it (the text menu's items, the opening of
// the second window, and the opening of a text when the editor starts
// without one), the current text's save and print, and the saving and
// printing under their notices that the other commands share.
#pragma once
#include <cstdint>

#include "text/text_store.h"

// Each acts on text slot `slot` and gives 0 when done (also when the user
// cancelled or there was nothing to do), 1 when it failed (error_code set;
// the caller shows the error report), 2 when a DOS critical error stopped
// it (already told to the user). The save question before a command that
// replaces or extends a text is the caller's (frame/save_questions.h).

// Loads the chosen file into the slot, with the modes and the tab width of
// the settings; a name that names no file yet gives an empty text of that
// name, created when it is saved. When it fails the slot keeps the text it
// had (an empty slot stays empty). A file already open in the other
// window is loaded too, after a notice that says so.
int load_command(int slot);
// The notice that the file just opened is open in the other window as
// well; any key closes it.
void show_open_twice_notice();
// Saves the text under the chosen name; the slot keeps its own name and
// its modified flag. Onto the file of an open text it asks first; after
// yes that text is marked modified (save_questions.h). Onto the file of an open text it asks first; after
// yes that text is marked modified (save_questions.h).
int save_as_command(int slot);
// The `count` records from `first` saved, with tabs of `tab_width`, in the
// form `form` (their text's), under
// a name chosen in the file selector (the save-as prompt): results as the
// save-as command's.
int save_records_as(LineRec* first, LineNo count, int16_t tab_width, const FileForm& form);
// Reads the chosen file in before the cursor's line; the cursor then
// stands on the first line read.
int insert_read_command(int slot);
// Appends the chosen file after the text's last line.
int append_command(int slot);

// The file `name` loaded (load_text_file) with tab width `tab_width`
// while the reading notice stands: load_text_file's result.
int load_behind_notice(const char* name, int16_t tab_width);
// The records saved under `name` while the writing notice stands:
// save_text_file's result. With `report` set a failure is reported before
// the notice goes; else reporting is the caller's.
int save_under_notice(LineRec* first, LineNo count, const char* name, int16_t tab_width, const FileForm& form,
                      bool report = false);
// The records printed, of the text `text` and in its file's encoding,
// while the printing notice stands; a failure is
// reported before the notice goes. 0, 1 or 2 as print_records.
int print_under_notice(LineRec* first, LineNo count, const TextSlot* text);

// The text menu's items on the current text that need no file selector;
// each reports its own failures.
void save_current_command();  // asks first
void save_all_command();      // every open text, stops at the first failure;
                              // one whose changed file is not to be written
                              // over is passed by
void print_current_command();
