// What a text remembers of the host file it was loaded from or saved to,
// so that a save can tell whether someone else changed, replaced or
// removed that file since: its identity (device and inode), its size and
// modification time, and, when that time is too close to the moment it
// was looked at to tell a later change apart, a hash of its bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// A running hash of a file's bytes, the same however they are split into
// parts.
struct ContentHash {
  uint64_t lanes[8];          // independent chains, so that the
                              // multiplications overlap
  unsigned char pending[64];  // bytes of a block not yet complete
  int pending_bytes;          // 0 to 63
  uint64_t length;            // bytes hashed
};

struct FileStamp {
  int exists;            // 0: no file (a new text, or nothing known)
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t mtime_sec;
  int64_t mtime_nsec;
  int64_t taken_sec;     // the host clock when the stamp was taken
  int64_t taken_nsec;
  int hash_known;        // `hash` and `hash_length` describe the file's bytes
  uint64_t hash;
  uint64_t hash_length;
};

void content_hash_start(ContentHash* h);
void content_hash_add(ContentHash* h, const unsigned char* bytes, std::size_t n);
uint64_t content_hash_value(const ContentHash* h);

// The stamp of a text without a file.
void file_stamp_none(FileStamp* stamp);

// The stamp of the open host file `fd`, taken now (no hash). 0, or -1 when
// it cannot be examined.
int file_stamp_of_fd(int fd, FileStamp* stamp);

// The stamp of the file the DOS path names (through symbolic links),
// taken now, with the hash of its bytes when it is racy: what a text
// remembers of a file it shows just as the file is. 0; 1 when there is no
// file (`stamp` then says so); -1 when it cannot be examined or read.
int file_stamp_of(const char* dos_path, FileStamp* stamp);

// Whether a later change of the file could keep the size and modification
// time of `stamp`: its time lies within the time stamps' granularity of
// the moment the stamp was taken. Only then do its bytes have to be
// compared.
bool file_stamp_racy(const FileStamp* stamp);

// Whether the file the DOS path `dos_path` names now (through symbolic
// links) is still the one `stamp` describes: 0 the same (or, for "no
// file", still none), 1 changed, replaced, removed or created since, or
// not to be examined. Only when the stamp is racy are the file's bytes
// read and compared with its hash; when they match and the time has
// moved past the granularity, `stamp` is brought up to date so that the
// next check reads nothing.
int file_changed_since(const char* dos_path, FileStamp* stamp);

// The identity of the host file the DOS path names (through symbolic
// links). 1 with `device` and `inode` set, 0 when there is no such file or
// it cannot be examined.
int file_identity(const char* dos_path, uint64_t* device, uint64_t* inode);

// 1 when the two DOS paths name one existing host file (the same device
// and inode); else 0.
int same_host_file(const char* dos_a, const char* dos_b);
