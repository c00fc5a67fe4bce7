// Putting the chain of the last load (loaded_first, loaded_last,
// loaded_count) into a text: ending it, linking it in before a record or
// after a text's end, or giving it back.
#pragma once

#include "files/loader.h"
#include "text/text_store.h"

// Frees every record of the loaded chain (one that is not taken after all).
void release_loaded_chain();

// A chain that ends with a line break gets the empty record a text ends
// with then. 0; 1 when no record could be had (error_code 1, the chain is
// released).
int end_loaded_chain();

// Links the loaded chain in front of the cursor's record of `s`: the
// cursor stays on its line number and so stands on the first loaded
// record, which also becomes the first record or the window's top when the
// cursor's record was; the region's numbers follow the records.
void link_loaded_before_cursor(TextSlot* s);

// Ends the last line of `s` with a line break and links the loaded chain
// after it; the cursor, the window and the region stay. 0; 1 when the line
// break needed a record that could not be had (error_code 1, the chain
// released and the text unchanged).
int append_loaded(TextSlot* s);
