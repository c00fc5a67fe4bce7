// Putting the chain of the last load (loaded_first, loaded_last,
// loaded_count) into a text: ending it, linking it in after a text's end
// or in front of the cursor's line, or giving it back.
#pragma once

#include "files/loader.h"
#include "text/text_store.h"

// Frees every record of the loaded chain (one that is not taken after all).
void release_loaded_chain();

// A chain that ends with a line break gets the empty record a text ends
// with then. 0; 1 when no record could be had (error_code 1, the chain is
// released).
int end_loaded_chain();

// Ends the current text's last line with a line break and links the loaded
// chain after it; the cursor, the window and the region stay. 0; 1 when the
// line break needed a record that could not be had (error_code 1, the chain
// released and the text unchanged).
int append_loaded();

// Puts the loaded chain into the current text in front of the cursor's line
// (insert_before_cursor, which ends its last line). 0; 1 when no record
// could be had for that line break (error_code 1, the chain released and
// the text unchanged).
int insert_loaded();
