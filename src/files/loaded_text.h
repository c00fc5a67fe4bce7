// Putting the chain of the last load (loaded_first, loaded_last,
// loaded_count) into a text: ending it, linking it in after a text's end,
// or giving it back (insert-read links it in with insert_before_cursor).
#pragma once

#include "files/loader.h"
#include "text/text_store.h"

// Frees every record of the loaded chain (one that is not taken after all).
void release_loaded_chain();

// A chain that ends with a line break gets the empty record a text ends
// with then. 0; 1 when no record could be had (error_code 1, the chain is
// released).
int end_loaded_chain();

// Ends the last line of `s` with a line break and links the loaded chain
// after it; the cursor, the window and the region stay. 0; 1 when the line
// break needed a record that could not be had (error_code 1, the chain
// released and the text unchanged).
int append_loaded(TextSlot* s);
