// Writing a run of line records back to disk as a DOS text file (the old
// version kept under ".BAK"), and sending a run of records to the printer.
#pragma once
#include <cstdint>
#include <string>

#include "system/file_form.h"
#include "system/file_stamp.h"
#include "system/text_stream.h"
#include "text/text_store.h"

// How a save keeps the old file (BACKUP_DOS, BACKUP_WHOLE_NAME or
// BACKUP_NONE); the start-up sets it from the settings.
extern int16_t backup_form;

// The stamp of the file the last successful save_text_file wrote; "no
// file" after a save that failed.
extern FileStamp saved_stamp;

// Builds the backup name of `path` in `dest` (PATH_CAPACITY bytes) in the
// form `backup_form`: the path up to the last dot of its final component
// (a leading dot starts no extension), then ".BAK"; for BACKUP_WHOLE_NAME
// the whole path and ".BAK"; for BACKUP_NONE an empty string. Gives 0, or
// 1 when the name does not fit; `dest` then holds an empty string, never a
// cut name.
int make_backup_name(const char* path, char* dest);

// Saves the `count` records from `first` as the file `name` in the form
// `form` (its encoding and line ends) with the tabs of width `tab_width`
// (at least 1) restored, the
// old file kept as the backup (see stream_open_save and stream_commit_save
// for how the disk holds the old or the new file at every moment).
// 0 saved (the data is on the disk), 1 failed with error_code set, 2
// stopped after a critical error; after 1 and 2 the file and its backup
// are as they were, unless the file had to be written in place. A name
// whose backup name would not fit a path buffer, a file that is not a
// regular one or whose permission bits forbid writing, and a new file that
// cannot be created give ERR_OPEN; a character the form's encoding has
// no form for gives ERR_FORM (form_fault_name and form_fault_line set).
int save_text_file(LineRec* first, LineNo count, const char* name, int16_t tab_width, const FileForm& form);

// Writes the `count` records from `first` to the stream `out`, open for
// writing, in the stream's form and the tabs of width `tab_width` restored,
// and a Ctrl-Z end mark after records that end in a Ctrl-Z byte (the
// loader takes a file's last Ctrl-Z for the mark).
// 0 written (the stream stays open for the caller to close); 1 a write
// failed (error_code 4, or ERR_FORM with form_fault_line set) and 2 a
// critical error stopped it: the stream has then been closed.
int write_records(TextStream* out, LineRec* first, LineNo count, int16_t tab_width);

// The bytes write_records writes for the `count` records from `first` in
// `form`, in `out` (a copy of the text kept apart from the file). A text
// with a character that has no form in the encoding is kept whole in
// Shift-JIS instead, with the form's line ends: 1 then, else 0.
int records_bytes(LineRec* first, LineNo count, int16_t tab_width, const FileForm& form, std::string& out);
// The same in two steps, so that the second may be done in another thread
// while the text goes on changing: records_snapshot takes the records'
// contents (quickly, in the text's own thread) into `out`, and
// snapshot_bytes makes of such a snapshot, in any thread, the bytes
// records_bytes gives.
void records_snapshot(LineRec* first, LineNo count, int16_t tab_width, const FileForm& form, std::string& out);
// The most bytes a snapshot of `count` records takes.
std::size_t snapshot_capacity(LineNo count);
void snapshot_bytes(const std::string& snapshot, std::string& out);

// Sends the `count` records from `first` to the printer in the encoding
// of `form`: tabs as spaces, CR LF line ends. 0 printed, 1 failed
// (error_code 4, or ERR_FORM at a character without a form, with
// form_fault_line counted from `first`; nothing is sent then), 2 stopped
// after a critical error.
int print_records(LineRec* first, LineNo count, const FileForm& form);
