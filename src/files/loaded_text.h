// Putting the chain of the last load (loaded_first, loaded_last,
// loaded_count) into a text: opening a file into a slot, linking the chain
// in after a text's end or in front of the cursor's line, or giving it
// back; and naming a slot's text.
#pragma once

#include "files/loader.h"
#include "text/text_store.h"

// The modes a text is opened with.
struct TextModes {
  int16_t insert_mode;
  int16_t indent_mode;
  int16_t free_mode;
};

// How a file is read into the loaded chain: load_text_file, or the same
// behind a notice.
using TextLoader = int (*)(const char* name, int16_t tab_width);

// Opens the file `name` (as given) into slot `slot` under the full DOS path
// `path`: its lines, read by `load` and ended as a text's, or one empty
// record when no file has that name; the text keeps the file's form (a
// new one the form of read_encoding). What the slot held (its lines and
// history) goes only once that has worked. The cursor and the window at the
// top, no region, the modes and tab width given, unmodified, remembering
// the file as read (or that there was none).
// 0; 1 or 2 the load's failure (error_code set with 1); 3 when no record
// could be had for the text's end or its empty record (error_code 1). On
// failure the slot is as it was.
int open_text_file(int slot, const char* name, const char* path, int16_t tab_width, TextModes modes,
                   TextLoader load = load_text_file);

// Gives the slot's text the full DOS path `path`, base_name at its name.
void set_text_path(TextSlot* s, const char* path);

// Frees every record of the loaded chain (one that is not taken after all).
void release_loaded_chain();

// A chain that ends with a line break gets the empty record a text ends
// with then. 0; 1 when no record could be had (error_code 1, the chain is
// released).
int end_loaded_chain();

// Ends the current text's last line with a line break and links the loaded
// chain after it; the cursor, the window and the region stay, and a shared
// code the text has not met takes the loaded file's character. 0; 1 when the
// line break needed a record that could not be had (error_code 1, the chain
// released and the text unchanged).
int append_loaded();

// Puts the loaded chain into the current text in front of the cursor's line
// (insert_before_cursor, which ends its last line), shared codes as
// append_loaded takes them. 0; 1 when no record
// could be had for that line break (error_code 1, the chain released and
// the text unchanged).
int insert_loaded();
