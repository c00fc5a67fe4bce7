// Reading a DOS text file into a fresh chain of line records.
#pragma once
#include <cstdint>

#include "files/paths.h"
#include "system/file_form.h"
#include "system/file_stamp.h"
#include "text/text_store.h"

// The result of the last successful load_text_file: a doubly linked chain
// that the caller takes over.
extern LineRec* loaded_first;
extern LineRec* loaded_last;
extern LineNo loaded_count;
// The stamp of the file that load read, as it was when it was opened.
extern FileStamp loaded_stamp;

// The form the file of the last successful load has on the disk.
extern FileForm loaded_form;

// The encoding load_text_file reads in (ENC_*): ENC_AUTO, the file's own,
// unless the user chose one.
extern int16_t read_encoding;

// Where the last ERR_FORM was met: the file (as named to the load or the
// save) and its line, 1-based.
extern char form_fault_name[PATH_CAPACITY];
extern long form_fault_line;

// Reads the whole file `name` (a DOS path) in read_encoding with tabs
// expanded to width `tab_width` (at least 1; a smaller value is taken as
// 1). 0 loaded (see loaded_first/last/count and loaded_form), 1 failed with
// error_code set (ERR_FORM: a file of another encoding that cannot be
// kept byte for byte), 2 stopped after a critical error. On 1 and 2
// nothing of the new chain remains.
int load_text_file(const char* name, int16_t tab_width);
// The same in `encoding`.
int load_text_file_as(const char* name, int16_t tab_width, int encoding);

struct TextStream;
// Fills the fresh record `rec` from the open stream `in`, tabs expanded to
// width `tab_width`. 0 more data follows, 1 the end of the data was reached.
int read_line_record(TextStream* in, LineRec* rec, int16_t tab_width);
