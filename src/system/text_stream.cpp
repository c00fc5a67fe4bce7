#include "system/text_stream.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/dos_path.h"
#include "system/file_mode.h"
#include "system/form_pipe.h"
#include "system/host_fault.h"

// What a save stream needs to put its new file in place of the old one.
struct SaveTarget {
  std::string dir;   // the host directory of the file saved
  std::string name;  // the file's host name in it
  std::string temp;  // the host path of the new file; "" when writing in place
  bool cut_due = false;  // in place: the old file is cut only when the first byte is written
  bool existed;      // an old file is replaced
  int backup_form;   // BACKUP_*
  struct stat old;   // the old file's status, when it existed
};

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 16;
// Tries at a free name for a new file before the directory counts as full.
constexpr int NAME_TRIES = 100;

TextStream* make_stream(int fd, int writing, int drive) {
  auto* s = static_cast<TextStream*>(std::malloc(sizeof(TextStream)));
  auto* buf = static_cast<unsigned char*>(std::malloc(BUFFER_SIZE));
  if (!s || !buf) {
    std::free(s);
    std::free(buf);
    ::close(fd);
    return nullptr;
  }
  s->fd = fd;
  s->writing = writing;
  s->error = 0;
  s->at_end = 0;
  s->drive = drive;
  s->buffer = buf;
  s->pos = buf;
  s->end = writing ? buf + BUFFER_SIZE : buf;
  s->pushed_back = -1;
  s->cr_mode = STREAM_CR_UNKNOWN;
  s->plain_end = buf;
  s->held_ctrl_z = 0;
  s->held_end = buf;
  s->cr_at = nullptr;
  s->ctrl_z_at = nullptr;
  s->save = nullptr;
  s->file_size = 0;
  s->read_total = 0;
  s->decoded_in = s->decoded_out = 0;
  s->form = new_file_form(ENC_SHIFT_JIS);
  s->converting = 0;
  s->guessing = 0;
  s->give_up_guess = 0;
  s->non_ascii = 0;
  s->fault = FORM_OK;
  s->fault_at = 0;
  s->fault_line = 0;
  s->raw = nullptr;
  s->raw_kept = 0;
  s->lf_seen = s->crlf_seen = s->last_cr = 0;
  s->carry = -1;
  s->lines_out = 0;
  file_stamp_none(&s->stamp);
  s->hashing = 0;
  content_hash_start(&s->hash);
  s->pipe = nullptr;
  s->filling = nullptr;
  s->pipe_tried = 0;
  s->part_in_use = 0;
  s->own_buffer = buf;
  s->written_total = 0;
  return s;
}

void free_stream(TextStream* s) {
  pipe_stop(s->pipe);
  delete s->save;
  std::free(s->raw);
  std::free(s->own_buffer);
  std::free(s);
}

TextStream* open_stream(const char* dos_path, int flags, int writing) {
  DosResolved r;
  if (!dos_path_names_file(dos_path) || dos_resolve(dos_path, r) != 0) return nullptr;
  for (;;) {
    // Non-blocking, so that a named pipe cannot hold the open; such a file
    // is refused below.
    int fd = writing ? host_create(r.host.c_str(), flags | O_CLOEXEC, 0666)
                     : ::open(r.host.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      struct stat st;
      bool usable = fstat(fd, &st) == 0 && (writing ? !S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
      if (!usable) {
        ::close(fd);
        return nullptr;
      }
      if (!writing) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      TextStream* s = make_stream(fd, writing, r.drive);
      if (s && !writing) {
        s->file_size = st.st_size;
        // Only a file changed just now needs its bytes remembered.
        if (file_stamp_of_fd(fd, &s->stamp) == 0) s->hashing = file_stamp_racy(&s->stamp) ? 1 : 0;
      }
      return s;
    }
    if (!host_fault_retry(errno, r.drive)) return nullptr;
  }
}

// A file saved in place loses its old bytes only now, as the new ones
// come (or as an empty text is saved).
int cut_old_file(TextStream* s) {
  if (!s->save || !s->save->cut_due) return 0;
  for (;;) {
    if (ftruncate(s->fd, 0) == 0) {
      s->save->cut_due = false;
      return 0;
    }
    const int err = errno;
    if (err == EINTR || host_fault_retry(err, s->drive)) continue;
    s->error = 1;
    return -1;
  }
}

// Writes bytes[0, n) to the file; on failure the stream is marked failed.
int write_bytes(TextStream* s, const unsigned char* bytes, std::size_t n) {
  if (n > 0 && cut_old_file(s) != 0) return -1;
  if (s->hashing) content_hash_add(&s->hash, bytes, n);
  const unsigned char* p = bytes;
  const unsigned char* const end = bytes + n;
  while (p < end) {
    ssize_t w = host_write(s->fd, p, static_cast<std::size_t>(end - p));
    if (w >= 0) {
      p += w;
      continue;
    }
    int err = errno;
    if (err == EINTR || host_fault_retry(err, s->drive)) continue;
    s->error = 1;
    return -1;
  }
  s->written_total += static_cast<long long>(n);
  return 0;
}

// Writes the buffered bytes; on failure they are dropped and the stream
// marked failed.
int flush(TextStream* s) {
  const int rc = write_bytes(s, s->buffer, static_cast<std::size_t>(s->pos - s->buffer));
  s->pos = s->buffer;
  return rc;
}

int end_pipe(TextStream* s, bool last);

int sync_file(TextStream* s) {
  for (;;) {
    if (host_fsync(s->fd) == 0) return 0;
    int err = errno;
    // Devices and pipes cannot be synced; that is not a failure.
    if (err == EINVAL || err == EROFS || err == ENOTSUP) return 0;
    if (err == EINTR || host_fault_retry(err, s->drive)) continue;
    return -1;
  }
}

// The buffer, its end or plain_end changed: the positions of the next CR
// and Ctrl-Z are looked for again.
void forget_runs(TextStream* s) { s->cr_at = s->ctrl_z_at = nullptr; }

int put_raw(TextStream* s, unsigned char c) {
  if (s->pos == s->end && flush(s) != 0) return -1;
  *s->pos++ = c;
  return 0;
}

// Reads up to `room` bytes of the file into `to`: their number, 0 at its
// end, -1 failed.
long read_file_bytes(TextStream* s, unsigned char* to, std::size_t room) {
  for (;;) {
    ssize_t n = host_read(s->fd, to, room);
    if (n > 0 && s->hashing) content_hash_add(&s->hash, to, static_cast<std::size_t>(n));
    if (n >= 0) return static_cast<long>(n);
    int err = errno;
    if (err == EINTR || host_fault_retry(err, s->drive)) continue;
    return -1;
  }
}

// Whether the file is UTF-8 from offset `at` to its end.
bool rest_is_utf8(TextStream* s, long long at) {
  std::vector<unsigned char> chunk(BUFFER_SIZE + FORM_CHAR_MAX);
  std::size_t kept = 0;
  for (;;) {
    ssize_t n = pread(s->fd, chunk.data() + kept, BUFFER_SIZE, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    at += n;
    const std::size_t have = kept + static_cast<std::size_t>(n);
    if (n == 0) return bytes_are_utf8(chunk.data(), have);
    // A character cut at the chunk's end is looked at with the next.
    std::size_t whole = have;
    std::size_t back = 0;
    while (back < 3 && back < whole && (chunk[whole - 1 - back] & 0xC0) == 0x80) ++back;
    if (back < whole && chunk[whole - 1 - back] >= 0xC0) whole -= back + 1;
    if (!bytes_are_utf8(chunk.data(), whole)) return false;
    kept = have - whole;
    std::memmove(chunk.data(), chunk.data() + whole, kept);
  }
}

// The line ends of the buffer's new bytes.
void note_line_ends(TextStream* s) {
  const std::size_t n = static_cast<std::size_t>(s->end - s->buffer);
  if (n == 0) return;
  if (!s->lf_seen && std::memchr(s->buffer, '\n', n)) s->lf_seen = 1;
  if (!s->crlf_seen) {
    if (s->last_cr && s->buffer[0] == '\n') s->crlf_seen = 1;
    for (auto* p = s->buffer; !s->crlf_seen;) {
      auto* cr = static_cast<unsigned char*>(std::memchr(p, '\r', static_cast<std::size_t>(s->end - p)));
      if (!cr || cr + 1 >= s->end) break;
      if (cr[1] == '\n') s->crlf_seen = 1;
      p = cr + 1;
    }
  }
  s->last_cr = s->end[-1] == '\r';
}

// Makes out[0, n), bytes of the file converted from its next `taken`
// bytes, the bytes the stream hands out next; a conversion that stopped at
// a fault (FORM_*) at file offset `at` ends the data after them. 1 when
// there are bytes, else 0.
int take_converted(TextStream* s, unsigned char* out, std::size_t n, std::size_t taken, int fault, long long at) {
  s->decoded_in += static_cast<long long>(taken);
  s->decoded_out += static_cast<long long>(n);
  if (fault != FORM_OK) {
    s->fault_at = at;
    // A guess at UTF-8 stands only for a file that is UTF-8 throughout.
    if (s->guessing && (fault == FORM_INVALID || !rest_is_utf8(s, at))) {
      s->give_up_guess = 1;
    } else {
      s->fault = fault;
    }
    s->error = 1;
    s->at_end = 1;
  }
  s->buffer = s->pos = out;
  s->end = out + n;
  s->plain_end = out;
  forget_runs(s);
  if (n == 0) return 0;
  note_line_ends(s);
  return 1;
}

int refill_converted(TextStream* s);

// refill_converted for a stream whose thread reads and converts the file:
// the buffer becomes the oldest part's bytes, as the thread converted them.
int refill_piped(TextStream* s) {
  for (;;) {
    if (s->part_in_use) {
      s->buffer = s->pos = s->end = s->own_buffer;
      pipe_give_back(s->pipe);
      s->part_in_use = 0;
    }
    PipePart* c = pipe_oldest_done(s->pipe, true);
    if (c->read_failed) {
      // Read on here from where the thread's read failed, with what the
      // parts before it left: the fault is retried, and asked about when
      // it stays, as for any stream.
      s->form = c->form;
      s->non_ascii = c->non_ascii;
      std::memcpy(s->raw, c->kept, c->kept_length);
      s->raw_kept = c->kept_length;
      s->read_total = c->in_start;
      pipe_stop(s->pipe);
      s->pipe = nullptr;
      return refill_converted(s);
    }
    s->part_in_use = 1;
    s->read_total = c->in_start + static_cast<long long>(c->in_length);
    // Hashed here, so that the thread, the slower side, does not.
    if (s->hashing) content_hash_add(&s->hash, c->in, c->in_length);
    s->form = c->form;
    if (c->bom) s->guessing = 0;
    s->non_ascii = c->non_ascii;
    if (take_converted(s, c->out, c->out_length, c->in_length, c->fault, c->fault_at)) return 1;
    if (c->last || s->error) {
      s->at_end = 1;
      return s->error ? -1 : 0;
    }
  }
}

// The file's next bytes converted into the buffer. 1 read, 0 end of the
// data, -1 failed.
int refill_converted(TextStream* s) {
  if (s->pipe) return refill_piped(s);
  for (;;) {
    long n = read_file_bytes(s, s->raw + s->raw_kept, BUFFER_SIZE - s->raw_kept);
    if (n < 0) {
      s->error = 1;
      s->at_end = 1;
      return -1;
    }
    const long long raw_start = s->read_total - static_cast<long long>(s->raw_kept);
    s->read_total += n;
    const std::size_t have = s->raw_kept + static_cast<std::size_t>(n);
    std::size_t used;
    int fault;
    bool bom, non_ascii = s->non_ascii != 0;
    const std::size_t out =
        form_decode_file(&s->form, s->raw, have, raw_start == 0, n == 0, s->buffer, &used, &fault, &bom, &non_ascii);
    if (bom) s->guessing = 0;
    s->non_ascii = non_ascii;
    s->raw_kept = fault == FORM_OK ? have - used : 0;
    std::memmove(s->raw, s->raw + used, s->raw_kept);
    if (take_converted(s, s->buffer, out, used, fault, raw_start + static_cast<long long>(used))) return 1;
    if (n == 0 || s->error) {
      s->at_end = 1;
      return s->error ? -1 : 0;
    }
  }
}

// Reads the next bytes into the buffer. 1 read, 0 end of file, -1 failed.
int refill(TextStream* s) {
  if (s->raw) return s->at_end ? (s->error ? -1 : 0) : refill_converted(s);
  long n = read_file_bytes(s, s->buffer, BUFFER_SIZE);
  if (n > 0) {
    s->read_total += n;
    s->pos = s->buffer;
    s->end = s->buffer + n;
    s->plain_end = s->buffer;
    forget_runs(s);
    note_line_ends(s);
    return 1;
  }
  s->at_end = 1;
  if (n == 0) return 0;
  s->error = 1;
  return -1;
}

// Whether the file holds an LF anywhere. The buffer is looked at first;
// only a file without one there is read through beside the stream.
bool file_has_lf(TextStream* s) {
  if (std::memchr(s->buffer, '\n', static_cast<std::size_t>(s->end - s->buffer))) return true;
  auto* scratch = static_cast<unsigned char*>(std::malloc(BUFFER_SIZE));
  // A file that cannot be read through is read as one with LFs, as always.
  if (!scratch) return true;
  bool found = true;
  for (off_t at = 0;;) {
    ssize_t n = pread(s->fd, scratch, BUFFER_SIZE, at);
    if (n > 0) {
      if (std::memchr(scratch, '\n', static_cast<std::size_t>(n))) break;
      at += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    found = n < 0;
    break;
  }
  std::free(scratch);
  return found;
}

void end_of_data(TextStream* s) {
  s->pos = s->end = s->plain_end = s->buffer;
  forget_runs(s);
}

// A Ctrl-Z just taken: the end mark when it is the file's last byte (-1),
// else an ordinary byte, also in a run of them that ends the file: the
// writer puts one end mark after a text that ends in Ctrl-Z bytes, so
// that every text loads back as it was saved. The run after it is looked
// at once.
int ctrl_z(TextStream* s) {
  if (s->pos <= s->plain_end) return 0x1A;
  unsigned char* q = s->pos;
  while (q < s->end && *q == 0x1A) ++q;
  if (q < s->end) {
    s->plain_end = q;
    forget_runs(s);
    return 0x1A;
  }
  // The run goes on past the buffer: count it while reading on.
  long long run = s->end - s->pos + 1;
  for (;;) {
    if (refill(s) <= 0) {
      end_of_data(s);
      if (run == 1) return -1;
      // The run's bytes but the last, this one first.
      s->held_ctrl_z = run - 2;
      s->held_end = s->end;
      return 0x1A;
    }
    for (q = s->buffer; q < s->end && *q == 0x1A;) ++q;
    if (q < s->end) break;
    run += s->end - s->buffer;
  }
  // The Ctrl-Z bytes of earlier buffers are handed out first (this is the
  // first of them), then the buffer's own.
  s->plain_end = q;
  forget_runs(s);
  s->held_ctrl_z = run - 1;
  if (s->held_ctrl_z > 0) {
    s->held_end = s->end;
    s->end = s->pos;
  }
  return 0x1A;
}

// ---- saving ----

int rename_retry(const std::string& from, const std::string& to, int drive) {
  for (;;) {
    if (host_rename(from.c_str(), to.c_str()) == 0) return 0;
    if (!host_fault_retry(errno, drive)) return -1;
  }
}

// The backup's host name (see host_backup_name) and in `older` an entry
// that DOS takes for the same backup, such as "memo.bak" beside
// "memo.txt": the older backup, deleted once the new one is made.
std::string backup_name(const SaveTarget& t, std::string& older) {
  older.clear();
  std::string made = host_backup_name(t.name, t.backup_form);
  if (made.empty()) return made;
  older = dos_existing_host_name(t.dir, dos_name_of_host(made));
  if (older == made) older.clear();
  return made;
}

// A second name for the old file, so that it stays on the disk while the
// new file takes its name; "" when the file system makes none.
std::string second_name(const SaveTarget& t, int drive) {
  const std::string target = host_join(t.dir, t.name);
  for (int tries = 0; tries < NAME_TRIES;) {
    std::string link = host_join(t.dir, host_fresh_name(".sekira-"));
    if (host_link(target.c_str(), link.c_str()) == 0) return link;
    int err = errno;
    if (err == EEXIST) {
      ++tries;
      continue;
    }
    if (!host_fault_retry(err, drive)) break;
  }
  return "";
}

void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The new name is then on the disk too. Some file systems cannot sync a
  // directory; the file's own data is already safe, so that is no failure.
  host_fsync(fd);
  ::close(fd);
}

// The new file, complete and synced, takes the old one's place.
int put_in_place(const SaveTarget& t, int drive) {
  const std::string target = host_join(t.dir, t.name);
  std::string backup, older;
  if (t.existed) {
    std::string name = backup_name(t, older);
    if (!name.empty()) backup = host_join(t.dir, name);
  }
  std::string link;
  bool old_moved = false;
  if (!backup.empty()) {
    link = second_name(t, drive);
    // Without hard links the old file must give up its name before the new
    // one can take it; it is put back when that fails.
    if (link.empty()) old_moved = rename_retry(target, backup, drive) == 0;
  }
  if (rename_retry(t.temp, target, drive) != 0) {
    if (!link.empty()) unlink(link.c_str());
    if (old_moved) host_rename(backup.c_str(), target.c_str());
    return -1;
  }
  // A backup name held by a directory takes no backup; the save stands.
  bool backed_up = old_moved;
  if (!link.empty()) {
    backed_up = rename_retry(link, backup, drive) == 0;
    if (!backed_up) unlink(link.c_str());
  }
  struct stat st;
  if (backed_up && !older.empty()) {
    std::string path = host_join(t.dir, older);
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
  }
  sync_directory(t.dir);
  return 0;
}

// The new file gets what the old one had: owner and group where the host
// lets this process give them, then the permission bits (a change of owner
// clears set-user-ID bits, so the bits come last).
void keep_owner_and_mode(int fd, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return;
  if (now.st_uid != old.st_uid) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid) (void)fchown(fd, -1, old.st_gid);
  } else if (now.st_gid != old.st_gid) {
    (void)fchown(fd, -1, old.st_gid);
  }
  fchmod(fd, old.st_mode & 07777);
}

TextStream* save_stream(int fd, int drive, SaveTarget* target) {
  TextStream* s = make_stream(fd, 1, drive);
  if (!s) {
    if (!target->temp.empty()) unlink(target->temp.c_str());
    delete target;
    return nullptr;
  }
  s->save = target;
  s->hashing = 1;  // the saved file is always one changed just now
  return s;
}

}  // namespace

TextStream* stream_open_read(const char* dos_path) { return open_stream(dos_path, O_RDONLY, 0); }

TextStream* stream_open_write(const char* dos_path) {
  return open_stream(dos_path, O_WRONLY | O_CREAT | O_TRUNC, 1);
}

TextStream* stream_open_new(const char* dos_path) {
  return open_stream(dos_path, O_WRONLY | O_CREAT | O_EXCL, 1);
}

TextStream* stream_on_new_file(int fd, int drive) { return make_stream(fd, 1, drive); }

std::string host_backup_name(const std::string& name, int backup_form) {
  if (backup_form == BACKUP_NONE) return "";
  if (backup_form == BACKUP_WHOLE_NAME) return name + ".BAK";
  std::size_t dot = name.rfind('.');
  std::string made = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".BAK";
  if (dos_name_equal(dos_name_of_host(made), dos_name_of_host(name))) return "";
  return made;
}

TextStream* stream_open_save(const char* dos_path, int backup_form) {
  DosResolved r;
  if (!dos_path_names_file(dos_path) || dos_resolve(dos_path, r) != 0) return nullptr;
  std::string path = r.host;
  struct stat st;
  bool existed;
  for (;;) {
    if (lstat(path.c_str(), &st) == 0) {
      existed = true;
      break;
    }
    int err = errno;
    if (err == ENOENT) {
      existed = false;
      break;
    }
    if (!host_fault_retry(err, r.drive)) return nullptr;
  }
  if (existed && S_ISLNK(st.st_mode)) {
    // The link stays; the file it leads to is saved, in its own directory.
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real) || stat(real, &st) != 0) return nullptr;
    path = real;
  }
  if (existed && (!S_ISREG(st.st_mode) || !mode_lets_user_write(st))) return nullptr;

  auto* t = new SaveTarget;
  std::size_t slash = path.rfind('/');
  t->dir = slash == 0 ? "/" : path.substr(0, slash);
  t->name = path.substr(slash + 1);
  t->existed = existed;
  t->backup_form = backup_form;
  if (existed) t->old = st;

  // In a directory with the sticky bit only the owner may rename a file;
  // someone else's file there can only be written in place.
  bool in_place = false;
  struct stat dir_st;
  uid_t me = geteuid();
  if (existed && me != 0 && st.st_uid != me && stat(t->dir.c_str(), &dir_st) == 0 &&
      (dir_st.st_mode & S_ISVTX) && dir_st.st_uid != me)
    in_place = true;

  for (int tries = 0; !in_place && tries < NAME_TRIES;) {
    t->temp = host_join(t->dir, host_fresh_name(".sekira-"));
    // Private while it is written; it gets the old file's bits at the end.
    // A new file gets the umask's bits from the start.
    int fd = host_create(t->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
    if (fd >= 0) return save_stream(fd, r.drive, t);
    int err = errno;
    if (err == EEXIST) {
      ++tries;
      continue;
    }
    // A directory that takes no new file (no write permission; a file system
    // such as /proc that makes none): the old file can only be written over,
    // as DOS would.
    if ((err == EACCES || err == EPERM || err == ENOENT) && existed) {
      in_place = true;
      break;
    }
    if (!host_fault_retry(err, r.drive)) break;
  }
  t->temp.clear();
  if (!in_place) {
    delete t;
    return nullptr;
  }
  for (;;) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat now;
      if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
        ::close(fd);
        delete t;
        return nullptr;
      }
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      t->cut_due = true;
      return save_stream(fd, r.drive, t);
    }
    if (!host_fault_retry(errno, r.drive)) {
      delete t;
      return nullptr;
    }
  }
}

int stream_commit_save(TextStream* s, FileStamp* written) {
  if (!s->save) return stream_close(s);
  const SaveTarget& t = *s->save;
  int rc = s->pipe ? end_pipe(s, false) : 0;
  if (rc == 0) rc = flush(s);
  if (rc == 0) rc = cut_old_file(s);
  if (rc == 0 && t.existed && !t.temp.empty()) keep_owner_and_mode(s->fd, t.old);
  if (rc == 0) rc = sync_file(s);
  if (rc == 0 && written && file_stamp_of_fd(s->fd, written) == 0) {
    written->hash_known = 1;
    written->hash = content_hash_value(&s->hash);
    written->hash_length = s->hash.length;
  }
  if (::close(s->fd) != 0 && errno != EINTR) rc = -1;
  if (!t.temp.empty()) {
    if (rc == 0) rc = put_in_place(t, s->drive);
    if (rc != 0) unlink(t.temp.c_str());
  }
  free_stream(s);
  return rc;
}

void stream_read_stamp(const TextStream* s, FileStamp* out) {
  *out = s->stamp;
  if (s->hashing && s->at_end && !s->error && s->read_total == s->stamp.size) {
    out->hash_known = 1;
    out->hash = content_hash_value(&s->hash);
    out->hash_length = s->hash.length;
  }
}

int stream_getc_slow(TextStream* s) {
  if (s->held_ctrl_z > 0) {
    if (--s->held_ctrl_z == 0) {
      s->end = s->held_end;
      forget_runs(s);
    }
    return 0x1A;
  }
  for (;;) {
    while (s->pos < s->end) {
      unsigned char c = *s->pos++;
      if (c != '\r' && c != 0x1A) return c;
      if (c == '\r') {
        if (s->cr_mode == STREAM_CR_UNKNOWN) s->cr_mode = file_has_lf(s) ? STREAM_CR_DROPPED : STREAM_CR_ENDS_LINE;
        if (s->cr_mode == STREAM_CR_DROPPED) continue;
        return '\n';
      }
      return ctrl_z(s);
    }
    if (s->at_end || s->writing || refill(s) <= 0) break;
  }
  end_of_data(s);
  return -1;
}

long long stream_bytes_left(const TextStream* s) {
  if (s->raw && s->decoded_in > 0) {
    // A UTF-8 file's kana and kanji take three bytes, the text's two.
    long long file_left = s->file_size - s->decoded_in;
    if (file_left < 0) file_left = 0;
    const double ratio = static_cast<double>(s->decoded_out) / static_cast<double>(s->decoded_in);
    return static_cast<long long>(static_cast<double>(file_left) * ratio) + (s->end - s->pos);
  }
  const long long left = s->file_size - s->read_total + (s->end - s->pos);
  return left > 0 ? left : 0;
}

void stream_ungetc(TextStream* s, int c) { s->pushed_back = c & 0xFF; }

std::size_t stream_find_plain_run(TextStream* s) {
  if (s->pushed_back >= 0) return 0;
  // A CR that is known to be dropped is taken here, so that the run goes
  // on with the LF after it.
  if (s->cr_mode == STREAM_CR_DROPPED)
    while (s->pos < s->end && *s->pos == '\r') ++s->pos;
  if (s->pos >= s->end) return 0;
  const std::size_t left = static_cast<std::size_t>(s->end - s->pos);
  if (!s->cr_at || s->cr_at < s->pos) {
    auto* at = static_cast<unsigned char*>(std::memchr(s->pos, '\r', left));
    s->cr_at = at ? at : s->end;
  }
  if (!s->ctrl_z_at || s->ctrl_z_at < s->pos) {
    // Ctrl-Z bytes before plain_end are known to be ordinary.
    unsigned char* from = s->plain_end > s->pos ? s->plain_end : s->pos;
    auto* at = from < s->end ? static_cast<unsigned char*>(std::memchr(from, 0x1A, static_cast<std::size_t>(s->end - from)))
                             : nullptr;
    s->ctrl_z_at = at ? at : s->end;
  }
  unsigned char* stop = s->cr_at < s->ctrl_z_at ? s->cr_at : s->ctrl_z_at;
  if (stop > s->end) stop = s->end;
  return static_cast<std::size_t>(stop - s->pos);
}

int stream_putc(TextStream* s, int c) {
  if (!s->writing || s->error) return -1;
  if (s->converting) {
    const unsigned char b = static_cast<unsigned char>(c);
    return stream_write_part(s, &b, 1) < 0 ? -1 : c & 0xFF;
  }
  if (c == '\n' && put_raw(s, '\r') != 0) return -1;
  if (put_raw(s, static_cast<unsigned char>(c)) != 0) return -1;
  return c & 0xFF;
}

namespace {

// Marks the stream failed at a character without a form in its encoding.
long no_form(TextStream* s) {
  s->fault = FORM_NO_SJIS;
  s->fault_line = s->lines_out + 1;
  s->error = 1;
  return -1;
}

// Writes the oldest part the thread has converted: 1 written, 0 none is
// ready (or, waiting, none is handed in), -1 failed or the part stopped at
// a character without a form.
int write_oldest_part(TextStream* s, bool wait) {
  PipePart* c = pipe_oldest_done(s->pipe, wait);
  if (!c) return 0;
  int rc = 1;
  if (c->fault != FORM_OK) {
    s->fault = c->fault;
    s->fault_line = c->fault_line;
    s->error = 1;
    rc = -1;
  } else if (write_bytes(s, c->out, c->out_length) != 0) {
    rc = -1;
  }
  pipe_give_back(s->pipe);
  return rc;
}

// write_converted once the thread converts: the bytes go into the part
// being filled, a full part is handed in, and at most one converted part
// is written (none when `wrote`: the call has written already).
long write_piped(TextStream* s, const unsigned char* bytes, std::size_t n, bool wrote) {
  if (!s->filling) {
    s->filling = pipe_take_free(s->pipe);
    if (!s->filling) {
      // Every part is out: the oldest makes room once written.
      if (write_oldest_part(s, true) < 0) return -1;
      wrote = true;
      s->filling = pipe_take_free(s->pipe);
    }
  }
  PipePart* c = s->filling;
  const std::size_t k = n < PIPE_PART - c->in_length ? n : PIPE_PART - c->in_length;
  std::memcpy(c->in + c->in_length, bytes, k);
  c->in_length += k;
  if (c->in_length == PIPE_PART) {
    pipe_hand_in(s->pipe);
    s->filling = nullptr;
  }
  if (!wrote && write_oldest_part(s, false) < 0) return -1;
  return static_cast<long>(k);
}

// Ends the thread of a write stream: the part being filled is handed in
// (as the end of the text when `last`) and every part is written, unless
// the stream has failed. 0, or -1 when a write failed or a character has
// no form.
int end_pipe(TextStream* s, bool last) {
  int rc = s->error ? -1 : 0;
  if (rc == 0 && (s->filling || last)) {
    if (!s->filling && !(s->filling = pipe_take_free(s->pipe))) {
      if (write_oldest_part(s, true) < 0) rc = -1;
      s->filling = pipe_take_free(s->pipe);
    }
    if (rc == 0) {
      s->filling->last = last;
      pipe_hand_in(s->pipe);
    }
  }
  while (rc == 0) {
    const int r = write_oldest_part(s, true);
    if (r < 0) rc = -1;
    if (r <= 0) break;
  }
  s->filling = nullptr;
  pipe_stop(s->pipe);
  s->pipe = nullptr;
  return rc;
}

// stream_write_part for a converting stream: at most one flush, before
// the bytes are taken.
long write_converted(TextStream* s, const unsigned char* bytes, std::size_t n, bool last) {
  bool wrote = false;
  if (!s->pipe && !s->pipe_tried && !last && pipe_threshold() >= 0 && s->written_total >= pipe_threshold()) {
    // A large text goes on through the thread, after the bytes so far.
    s->pipe_tried = 1;
    if (s->pos > s->buffer) {
      if (flush(s) != 0) return -1;
      wrote = true;
    }
    s->pipe = pipe_start_writing(s->form, s->carry, s->lines_out);
    if (s->pipe) s->carry = -1;
  }
  if (s->pipe) return write_piped(s, bytes, n, wrote);
  if (static_cast<std::size_t>(s->end - s->pos) < 2 * FORM_CHAR_MAX && flush(s) != 0) return -1;
  std::size_t taken = 0;
  if (s->carry >= 0) {
    if (n == 0 && !last) return 0;
    const unsigned char two[2] = {static_cast<unsigned char>(s->carry), n > 0 ? bytes[0] : static_cast<unsigned char>(0)};
    std::size_t used;
    long k = form_encode(s->form, two, n > 0 ? 2 : 1, true, s->pos, static_cast<std::size_t>(s->end - s->pos), &used,
                         &s->lines_out);
    if (k < 0) return no_form(s);
    s->pos += k;
    s->carry = -1;
    taken = n > 0 ? 1 : 0;
  }
  std::size_t used;
  long k = form_encode(s->form, bytes + taken, n - taken, last, s->pos, static_cast<std::size_t>(s->end - s->pos), &used,
                       &s->lines_out);
  if (k < 0) return no_form(s);
  s->pos += k;
  taken += used;
  if (taken + 1 == n && static_cast<std::size_t>(s->end - s->pos) >= FORM_CHAR_MAX) {
    // A lead byte at the end: its second byte comes with the next bytes.
    s->carry = bytes[taken];
    ++taken;
  }
  return static_cast<long>(taken);
}

}  // namespace

void stream_write_as(TextStream* s, const FileForm& f) {
  s->form = f;
  s->converting = !form_is_plain(f);
  if (s->converting && f.encoding == ENC_UTF8 && f.bom) {
    put_raw(s, 0xEF);
    put_raw(s, 0xBB);
    put_raw(s, 0xBF);
  }
}

int stream_end_text(TextStream* s) {
  if (!s->writing || s->error) return -1;
  if (s->pipe) return end_pipe(s, true);
  if (!s->converting || s->carry < 0) return 0;
  return write_converted(s, nullptr, 0, true) < 0 ? -1 : 0;
}

void stream_read_as(TextStream* s, int encoding) {
  if (encoding == ENC_SHIFT_JIS || s->writing) return;
  s->raw = static_cast<unsigned char*>(std::malloc(BUFFER_SIZE));
  if (!s->raw) {
    // Without the room to convert, the file cannot be read.
    s->error = 1;
    s->at_end = 1;
    return;
  }
  s->form = new_file_form(encoding == ENC_AUTO ? ENC_UTF8 : encoding);
  s->guessing = encoding == ENC_AUTO;
  // A large file is read and converted in a thread of its own; without
  // one, here as it is read.
  if (pipe_threshold() >= 0 && s->file_size >= pipe_threshold())
    s->pipe = pipe_start_reading(s->fd, s->form);
}

FileForm stream_form_read(const TextStream* s) {
  FileForm f = s->form;
  if (s->guessing && !s->non_ascii) f = new_file_form(ENC_SHIFT_JIS);
  f.lf_only = static_cast<int8_t>(s->lf_seen && !s->crlf_seen);
  return f;
}

int stream_form_fault(const TextStream* s) { return s->fault; }

bool stream_guess_failed(const TextStream* s) { return s->give_up_guess != 0; }

long stream_fault_line(TextStream* s) {
  if (s->writing || s->fault_line) return s->fault_line;
  // The line ends before the character, counted in the file itself.
  std::vector<unsigned char> chunk(BUFFER_SIZE);
  long line = 1;
  for (long long at = 0; at < s->fault_at;) {
    const long long want = s->fault_at - at < static_cast<long long>(BUFFER_SIZE) ? s->fault_at - at : BUFFER_SIZE;
    ssize_t n = pread(s->fd, chunk.data(), static_cast<std::size_t>(want), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) line += chunk[static_cast<std::size_t>(i)] == '\n';
    at += n;
  }
  s->fault_line = line;
  return line;
}

long stream_write_part(TextStream* s, const unsigned char* bytes, std::size_t n) {
  if (!s->writing || s->error) return -1;
  if (s->converting) return write_converted(s, bytes, n, false);
  const unsigned char* p = bytes;
  const unsigned char* const end = bytes + n;
  while (p < end) {
    if (s->pos == s->end) {
      // The byte that wants the room is the last one taken.
      if (stream_putc(s, *p) < 0) return -1;
      return static_cast<long>(p + 1 - bytes);
    }
    if (*p == '\n') {
      *s->pos++ = '\r';
      if (s->pos == s->end) {
        if (flush(s) != 0) return -1;
        *s->pos++ = '\n';
        return static_cast<long>(p + 1 - bytes);
      }
      *s->pos++ = '\n';
      ++p;
      continue;
    }
    // Bytes up to the next LF, as many as the buffer takes.
    const auto* lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    std::size_t k = static_cast<std::size_t>((lf ? lf : end) - p);
    const std::size_t room = static_cast<std::size_t>(s->end - s->pos);
    if (k > room) k = room;
    std::memcpy(s->pos, p, k);
    s->pos += k;
    p += k;
  }
  return static_cast<long>(n);
}

int stream_write(TextStream* s, const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (stream_putc(s, static_cast<unsigned char>(bytes[i])) < 0) return -1;
  return 0;
}

bool stream_saves_in_place(const TextStream* s) { return s->save && s->save->temp.empty(); }

int stream_close(TextStream* s) {
  if (s->save && (!s->save->temp.empty() || s->save->cut_due)) {
    // An abandoned save: the new file goes, the old one is as it was (also
    // one to be written in place that has not been written yet).
    ::close(s->fd);
    if (!s->save->temp.empty()) unlink(s->save->temp.c_str());
    free_stream(s);
    return 0;
  }
  int rc = 0;
  if (s->writing) {
    if (s->pipe && end_pipe(s, false) != 0) rc = -1;
    if (flush(s) != 0) rc = -1;
    if (sync_file(s) != 0) rc = -1;
  }
  if (::close(s->fd) != 0 && errno != EINTR) rc = -1;
  free_stream(s);
  return rc;
}
