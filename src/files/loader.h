// Reading a DOS text file into a fresh chain of line records.
#pragma once
#include <cstdint>

#include "files/paths.h"
#include "system/file_stamp.h"
#include "text/text_store.h"

// The result of the last successful load_text_file: a doubly linked chain
// that the caller takes over.
extern LineRec* loaded_first;
extern LineRec* loaded_last;
extern LineNo loaded_count;
// The stamp of the file that load read, as it was when it was opened.
extern FileStamp loaded_stamp;

// Reads the whole file `name` (a DOS path) with tabs expanded to width
// `tab_width` (at least 1; a smaller value is taken as 1). 0 loaded (see
// loaded_first/last/count), 1 failed with error_code set, 2 stopped after a
// critical error. On 1 and 2 nothing of the new chain remains.
int load_text_file(const char* name, int16_t tab_width);

struct TextStream;
// Fills the fresh record `rec` from the open stream `in`, tabs expanded to
// width `tab_width`. 0 more data follows, 1 the end of the data was reached.
int read_line_record(TextStream* in, LineRec* rec, int16_t tab_width);
