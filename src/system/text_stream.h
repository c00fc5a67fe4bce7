// DOS text-mode file streams on the host. Reading turns CR LF into LF and
// drops a stray CR, except in a file without any LF, where each CR ends a
// line; a Ctrl-Z ends the data only when nothing but Ctrl-Z bytes follows
// it (the DOS end mark), otherwise it is a byte like any other. Writing
// turns each LF into CR LF. Host faults that DOS raises as critical errors
// (read-only file system, missing medium, I/O error) go to
// raise_critical_error before the failing call returns, and are retried
// while the handler answers retry.
#pragma once
#include <cstddef>
#include <string>

#include "system/file_stamp.h"

#include "system/file_form.h"

struct SaveTarget;
struct FormPipe;
struct PipePart;

enum { STREAM_CR_UNKNOWN = 0, STREAM_CR_DROPPED = 1, STREAM_CR_ENDS_LINE = 2 };

struct TextStream {
  int fd;
  int writing;
  int error;                 // a read or write failed
  int at_end;                // end of the file or of the data reached
  int drive;                 // for the critical-error report
  unsigned char* pos;        // next byte to read / free room to write
  unsigned char* end;        // end of the valid bytes / of the buffer
  unsigned char* buffer;
  int pushed_back;           // -1, or a byte given back with stream_ungetc
  int cr_mode;               // STREAM_CR_*: what a CR read means, known at the first CR
  unsigned char* plain_end;  // Ctrl-Z bytes of the buffer before this are ordinary bytes
  long long held_ctrl_z;     // ordinary Ctrl-Z bytes still due before the buffer's bytes
  unsigned char* held_end;   // the buffer's end while they are handed out
  unsigned char* cr_at;      // the next CR of the buffer, or end; null: not looked for
  unsigned char* ctrl_z_at;  // the next Ctrl-Z from plain_end on, or end; null: not looked for
  SaveTarget* save;          // for a stream of stream_open_save, else null
  long long file_size;       // a read stream's file size when it was opened
  long long read_total;      // bytes read from the file into the buffer so far
  long long decoded_in;      // a converted file: its bytes converted into the buffer so far
  long long decoded_out;     // and the text's bytes they gave
  // The file's form: a stream of another form converts at the file's side
  // of the buffer, which always holds Shift-JIS.
  FileForm form;
  int converting;            // the form is not plain Shift-JIS with CR LF
  int guessing;              // reading as UTF-8 until the bytes tell otherwise
  int give_up_guess;         // the bytes are not UTF-8 after all: read again as Shift-JIS
  int non_ascii;             // a byte above 0x7F was read
  int fault;                 // FORM_*: why the file's bytes cannot be kept
  long long fault_at;        // the file offset of the character that cannot be kept
  long fault_line;           // its line, 1-based (reading: found when needed)
  unsigned char* raw;        // reading a converted file: its bytes
  std::size_t raw_kept;      // bytes of a cut character kept at raw's start
  int lf_seen, crlf_seen, last_cr;  // the line ends met so far
  int carry;                 // writing: -1, or a lead byte whose second byte is still due
  long lines_out;            // writing: line ends written
  FileStamp stamp;           // a read stream's file as it was opened
  int hashing;               // the bytes read or written go into `hash`
  ContentHash hash;
  // A large converted file is converted in a second thread (form_pipe.h);
  // reading, the stream's own buffer is then replaced by the part in use.
  FormPipe* pipe;
  PipePart* filling;         // writing: the part the bytes go into
  int pipe_tried;            // writing: the thread was asked for once
  int part_in_use;           // reading: the buffer is the oldest part's
  unsigned char* own_buffer;
  long long written_total;   // writing: bytes written to the file
};

// Opens an existing regular file (or a symbolic link to one) for reading;
// null when it cannot be opened or is something else.
TextStream* stream_open_read(const char* dos_path);
// Creates the file or cuts it to length 0; null when that fails.
TextStream* stream_open_write(const char* dos_path);
// Creates a file that must not exist yet (exclusive creation); null when it
// exists or cannot be created.
TextStream* stream_open_new(const char* dos_path);
// A write stream on `fd`, a file the caller has just created; the stream
// owns it from here (it is closed when the stream cannot be made). `drive`
// is the drive a critical error names.
TextStream* stream_on_new_file(int fd, int drive);

// How the old file is kept by a save.
enum {
  BACKUP_DOS = 0,         // its last extension replaced by ".BAK" (one added
                          // to a name without one)
  BACKUP_WHOLE_NAME = 1,  // ".BAK" added to the whole name
  BACKUP_NONE = 2,        // not kept
};

// Opens a stream that saves the file `dos_path` without ever leaving a
// half-written one. The host file the name resolves to (through symbolic
// links, to their target) is the one saved, under its own host name; it
// must be a regular file whose permission bits let the user write it
// (mode_lets_user_write), or not exist. The bytes go to a new file created
// exclusively beside it; stream_commit_save then keeps the old file in the
// `backup_form` (BACKUP_*) and gives the new one the name. Only where that
// directory takes no new file is the old file cut and written in place (no
// backup). Null when the file cannot be saved; nothing on the disk has
// changed.
TextStream* stream_open_save(const char* dos_path, int backup_form = BACKUP_DOS);
// Ends a stream of stream_open_save: flushes and syncs the new file, gives
// it the old one's permission bits (and owner, where the host allows),
// keeps the old file under its backup name (host_backup_name; an older
// backup goes, also one whose name differs in letter case; none when a
// directory holds the name), renames the new file to the name and syncs
// the directory. 0 saved; -1 failed, and the disk holds the old file as
// before. The stream is freed either way. stream_close on such a stream,
// instead, abandons the save and removes the new file.
// `written`, when not null, gets the stamp of the file as saved (with the
// hash of its bytes) after 0.
int stream_commit_save(TextStream* s, FileStamp* written = nullptr);

// Whether a stream of stream_open_save writes over the old file itself
// (its directory takes no new file). The old file keeps its bytes until
// the first byte is written, or the save is committed; stream_close before
// that leaves it as it was.
bool stream_saves_in_place(const TextStream* s);

// The stamp of the file a read stream reads, as it was when opened. The
// hash of its bytes is in it when the file's time was too recent to tell
// a later change apart and the stream has read it to its end.
void stream_read_stamp(const TextStream* s, FileStamp* out);

// The backup's host name of the host file name `name` (one component) in
// the form `backup_form`, in the same bytes as the name (raw Shift-JIS
// stays raw): for BACKUP_DOS the name up to its last dot, then ".BAK" (a
// leading dot starts no extension, so ".profile" keeps ".profile.BAK");
// for BACKUP_WHOLE_NAME the name and ".BAK". "" for none: BACKUP_NONE, or
// a file that is its own backup in DOS's eyes ("MEMO.BAK").
std::string host_backup_name(const std::string& name, int backup_form);

// Reads the stream's file in `encoding` (ENC_*; ENC_AUTO: UTF-8 when it
// begins with a byte-order mark or is UTF-8 throughout with a byte above
// 0x7F, else Shift-JIS). Called before the first byte is read.
void stream_read_as(TextStream* s, int encoding);
// What the bytes read so far show of the file's form: its encoding (under
// ENC_AUTO Shift-JIS until a byte above 0x7F came), BOM, line ends, and
// the members of shared codes.
FileForm stream_form_read(const TextStream* s);
// FORM_OK, or why the file's bytes cannot be kept (the stream then reads
// as ended and failed); for a file guessed UTF-8 that turns out not to be
// UTF-8, stream_guess_failed instead.
int stream_form_fault(const TextStream* s);
bool stream_guess_failed(const TextStream* s);
// The line (1-based) of the character stream_form_fault is about.
long stream_fault_line(TextStream* s);

// Writes the stream in the form f from here on (a BOM first when f has
// one).
void stream_write_as(TextStream* s, const FileForm& f);
// Ends the text written: a lead byte still due is written as a character
// of its own. 0, or -1 when that failed or has no form.
int stream_end_text(TextStream* s);

// What stream_getc does past the plain bytes: CR and Ctrl-Z bytes, the
// next buffer, the end of the data.
int stream_getc_slow(TextStream* s);

// The next byte (see above for CR and Ctrl-Z), or -1 at the end of the
// data (end of file, the end mark or a read error; stream_error tells them
// apart).
inline int stream_getc(TextStream* s) {
  if (s->pushed_back >= 0) {
    int c = s->pushed_back;
    s->pushed_back = -1;
    return c;
  }
  if (s->pos < s->end) {
    unsigned char c = *s->pos;
    // Text bytes are above Ctrl-Z, mostly: one comparison for them.
    if (c > 0x1A || (c != '\r' && c != 0x1A)) {
      ++s->pos;
      return c;
    }
  }
  return stream_getc_slow(s);
}

// Gives one byte back; the next stream_getc returns it. Only one byte.
void stream_ungetc(TextStream* s, int c);

// What stream_plain_run does once its cached positions are behind. CR
// bytes that are dropped anyway are taken on the way.
std::size_t stream_find_plain_run(TextStream* s);

// The bytes that stream_getc would hand out next just as they stand in
// the buffer: up to the next CR, Ctrl-Z that may be the end mark, or the
// buffer's end. Sets *bytes and gives their number; 0 when the next byte
// has to come from stream_getc. CR bytes the stream drops may be taken
// first, so the run begins past them. Taking them with stream_take is the
// same as reading them one by one.
inline std::size_t stream_plain_run(TextStream* s, const unsigned char** bytes) {
  *bytes = s->pos;
  if (s->pushed_back >= 0 || s->pos >= s->end) return 0;
  if (s->cr_at && s->ctrl_z_at) {
    unsigned char* stop = s->cr_at < s->ctrl_z_at ? s->cr_at : s->ctrl_z_at;
    if (stop > s->end) stop = s->end;
    if (stop > s->pos) return static_cast<std::size_t>(stop - s->pos);
  }
  const std::size_t n = stream_find_plain_run(s);
  *bytes = s->pos;
  return n;
}

// About how many bytes of the text a read stream still has to give: its
// file's size at opening less what was taken (0 once it is read past that
// size); for a converted file, in the text's bytes as far as the bytes
// converted so far tell.
long long stream_bytes_left(const TextStream* s);

// Takes the first n bytes of the last stream_plain_run as read.
inline void stream_take(TextStream* s, std::size_t n) { s->pos += n; }

// Writes one byte (LF as CR LF). The byte, or -1 when the write failed.
int stream_putc(TextStream* s, int c);
// Writes n bytes with the same translation. 0 done, -1 failed.
int stream_write(TextStream* s, const char* bytes, std::size_t n);
// Writes bytes as stream_putc would, one after the other, but stops after
// the first byte that had to write the buffer out to the file: a caller
// that looks after it for what a critical error left behind sees the same
// moments as one looking after each stream_putc. The number of bytes
// taken (at least one when n > 0), or -1 when the write failed.
long stream_write_part(TextStream* s, const unsigned char* bytes, std::size_t n);

// Non-zero once a read or write failed.
inline int stream_error(const TextStream* s) { return s->error; }

// Closes the stream; a written file is flushed and synced to the disk first.
// 0 done, -1 when flushing, syncing or closing failed (the stream is freed
// either way).
int stream_close(TextStream* s);
