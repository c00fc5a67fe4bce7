// Converting a large file's bytes in a second thread: while the caller's
// thread builds the text from one part, the thread reads and converts the
// next parts; while the caller writes one part of a text, the thread
// converts the next. The thread asks nothing: a read that fails ends its
// reading and the caller reads on from there itself, and every write and
// so every critical-error question of a save stays with the caller. It
// takes no signal. Parts go through in order, each picking up where the
// one before it stopped (a character cut at a part's end is taken with the
// next part).
#pragma once
#include <cstddef>

#include "system/file_form.h"

// The bytes of one part at a time.
constexpr std::size_t PIPE_PART = 1 << 17;

struct PipePart {
  // Filled by the caller (writing) or by the thread as it reads (reading).
  unsigned char* in;     // room for PIPE_PART bytes
  std::size_t in_length;
  bool last;             // the end of the bytes: a cut character is taken as it is
  bool read_failed;      // decoding: reading these bytes failed; nothing to convert
  long long in_start;    // decoding: the file offset of in[0]
  unsigned char kept[FORM_CHAR_MAX];  // decoding, a failed read: the bytes of a character
  std::size_t kept_length;            // cut before it, still to be converted
  // Filled by the thread.
  unsigned char* out;     // the converted bytes
  std::size_t out_length;
  int fault;              // FORM_*: the conversion stopped at a character that cannot be kept
  long long fault_at;     // decoding: that character's file offset
  long fault_line;        // encoding: its line, 1-based
  FileForm form;          // decoding: the file's form as far as this part
  bool bom;               // decoding: the part began the file with a byte-order mark (skipped)
  bool non_ascii;         // decoding: a byte above 0x7F so far
};

struct FormPipe;

// Starts the thread reading the file `fd` from its offset and converting
// it from the form `form`. A part's bytes as read stay in `in` until it is
// given back. Null when no thread can be started.
FormPipe* pipe_start_reading(int fd, const FileForm& form);
// Starts the thread converting a text's bytes to the form `form`, going on
// from `carry` (-1, or a lead byte still due) and `lines` (the line ends
// written so far). Null when no thread can be started.
FormPipe* pipe_start_writing(const FileForm& form, int carry, long lines);
// Writing: a part to fill and hand in, or null while every part is handed
// in and not given back yet.
PipePart* pipe_take_free(FormPipe* p);
// Writing: hands the part last taken with pipe_take_free to the thread.
void pipe_hand_in(FormPipe* p);
// The oldest part, once converted: waits for it when `wait`; null when
// (writing) none is handed in, or (not waiting) it is not ready yet. A
// reading thread's parts come until one is the last, failed to be read or
// stopped at a fault.
PipePart* pipe_oldest_done(FormPipe* p, bool wait);
// Gives the oldest part back once its bytes are used.
void pipe_give_back(FormPipe* p);
// Stops the thread (a part under way is finished first) and frees the parts.
void pipe_stop(FormPipe* p);

// Files (reading) or texts written (writing) of at least this many bytes
// are converted in the thread. The tests lower it to send small files
// through the thread; a negative value stops any thread.
long long pipe_threshold();
void pipe_set_threshold(long long bytes);
