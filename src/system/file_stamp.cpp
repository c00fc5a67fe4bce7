#include "system/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/dos_path.h"

namespace {

constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;
constexpr int LANES = 8;
constexpr std::size_t BLOCK = 8 * LANES;

inline uint64_t mix(uint64_t lane, uint64_t word) {
  lane ^= word;
  lane *= MULTIPLIER;
  return lane ^ (lane >> 29);
}

inline void add_block(ContentHash* h, const unsigned char* block) {
  for (int i = 0; i < LANES; ++i) {
    uint64_t word;
    std::memcpy(&word, block + 8 * i, 8);
    h->lanes[i] = mix(h->lanes[i], word);
  }
}

// The host clock, as the file system's time stamps read it.
void clock_now(int64_t* sec, int64_t* nsec) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  *sec = now.tv_sec;
  *nsec = now.tv_nsec;
}

void fill_stamp(const struct stat& st, FileStamp* stamp) {
  stamp->exists = 1;
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<int64_t>(st.st_size);
  stamp->mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
  stamp->mtime_nsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
  stamp->hash_known = 0;
  stamp->hash = 0;
  stamp->hash_length = 0;
}

// 0 with `st` for an existing file, 1 for none (ENOENT, ENOTDIR), -1 when
// it cannot be examined.
int host_status(const char* dos_path, std::string* host, struct stat* st) {
  DosResolved r;
  if (dos_resolve(dos_path, r) != 0) return -1;
  *host = r.host;
  if (stat(r.host.c_str(), st) == 0) return 0;
  return errno == ENOENT || errno == ENOTDIR ? 1 : -1;
}

// Hashes the bytes of the host file `host`, which must still be the file
// `stamp` describes. True with `out` set.
bool hash_file(const std::string& host, const FileStamp* stamp, ContentHash* out) {
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_ino) == stamp->inode &&
            static_cast<uint64_t>(st.st_dev) == stamp->device;
  constexpr std::size_t PART = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(ok ? std::malloc(PART) : nullptr);
  ok = buffer != nullptr;
  content_hash_start(out);
  while (ok) {
    ssize_t n = ::read(fd, buffer, PART);
    if (n > 0) {
      content_hash_add(out, buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
    }
  }
  std::free(buffer);
  ::close(fd);
  return ok;
}

}  // namespace

void content_hash_start(ContentHash* h) {
  for (int i = 0; i < LANES; ++i) h->lanes[i] = MULTIPLIER * static_cast<uint64_t>(i + 1);
  h->pending_bytes = 0;
  h->length = 0;
}

void content_hash_add(ContentHash* h, const unsigned char* bytes, std::size_t n) {
  h->length += n;
  if (h->pending_bytes > 0) {
    std::size_t take = BLOCK - static_cast<std::size_t>(h->pending_bytes);
    if (take > n) take = n;
    std::memcpy(h->pending + h->pending_bytes, bytes, take);
    h->pending_bytes += static_cast<int>(take);
    bytes += take;
    n -= take;
    if (h->pending_bytes < static_cast<int>(BLOCK)) return;
    add_block(h, h->pending);
    h->pending_bytes = 0;
  }
  for (; n >= BLOCK; bytes += BLOCK, n -= BLOCK) add_block(h, bytes);
  std::memcpy(h->pending, bytes, n);
  h->pending_bytes = static_cast<int>(n);
}

uint64_t content_hash_value(const ContentHash* h) {
  ContentHash end = *h;
  // The tail is padded with zero bytes; the length tells it from a file
  // that holds them.
  std::memset(end.pending + end.pending_bytes, 0, BLOCK - static_cast<std::size_t>(end.pending_bytes));
  add_block(&end, end.pending);
  uint64_t v = mix(end.length, end.lanes[0]);
  for (int i = 1; i < LANES; ++i) v = mix(v * MULTIPLIER, end.lanes[i]);
  return mix(v, v >> 17);
}

void file_stamp_none(FileStamp* stamp) { std::memset(stamp, 0, sizeof *stamp); }

int file_stamp_of_fd(int fd, FileStamp* stamp) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    file_stamp_none(stamp);
    return -1;
  }
  fill_stamp(st, stamp);
  clock_now(&stamp->taken_sec, &stamp->taken_nsec);
  return 0;
}

int file_stamp_of(const char* dos_path, FileStamp* stamp) {
  file_stamp_none(stamp);
  std::string host;
  struct stat st;
  int found = host_status(dos_path, &host, &st);
  if (found != 0) return found;
  fill_stamp(st, stamp);
  clock_now(&stamp->taken_sec, &stamp->taken_nsec);
  if (!file_stamp_racy(stamp)) return 0;
  ContentHash h;
  if (!hash_file(host, stamp, &h)) return -1;
  stamp->hash_known = 1;
  stamp->hash = content_hash_value(&h);
  stamp->hash_length = h.length;
  return 0;
}

bool file_stamp_racy(const FileStamp* stamp) {
  // A time with no nanoseconds comes from a file system that keeps whole
  // seconds (or two, as FAT); the others move at the kernel's clock tick.
  const int64_t granularity = stamp->mtime_nsec == 0 ? 2000000000 : 100000000;
  const int64_t since = (stamp->taken_sec - stamp->mtime_sec) * 1000000000 + (stamp->taken_nsec - stamp->mtime_nsec);
  return since < granularity;
}

int file_changed_since(const char* dos_path, FileStamp* stamp) {
  int64_t looked_sec, looked_nsec;
  clock_now(&looked_sec, &looked_nsec);
  std::string host;
  struct stat st;
  int found = host_status(dos_path, &host, &st);
  if (found == 1) return stamp->exists ? 1 : 0;
  if (found != 0 || !stamp->exists || !S_ISREG(st.st_mode)) return 1;
  if (static_cast<uint64_t>(st.st_dev) != stamp->device || static_cast<uint64_t>(st.st_ino) != stamp->inode ||
      static_cast<int64_t>(st.st_size) != stamp->size || static_cast<int64_t>(st.st_mtim.tv_sec) != stamp->mtime_sec ||
      static_cast<int64_t>(st.st_mtim.tv_nsec) != stamp->mtime_nsec)
    return 1;
  if (!file_stamp_racy(stamp)) return 0;
  // Size and time alike, but a change may have come within the same tick.
  ContentHash h;
  if (!stamp->hash_known || !hash_file(host, stamp, &h)) return 1;
  if (h.length != stamp->hash_length || content_hash_value(&h) != stamp->hash) return 1;
  // The bytes were still the same after the moment looked at; a change
  // from then on moves the time, once that moment is past the granularity.
  stamp->taken_sec = looked_sec;
  stamp->taken_nsec = looked_nsec;
  return 0;
}

int file_identity(const char* dos_path, uint64_t* device, uint64_t* inode) {
  std::string host;
  struct stat st;
  if (host_status(dos_path, &host, &st) != 0) return 0;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return 1;
}

int same_host_file(const char* dos_a, const char* dos_b) {
  uint64_t device_a, inode_a, device_b, inode_b;
  return file_identity(dos_a, &device_a, &inode_a) && file_identity(dos_b, &device_b, &inode_b) &&
                 device_a == device_b && inode_a == inode_b
             ? 1
             : 0;
}
