#include "system/rescue_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "system/dos_path.h"
#include "system/hangup.h"
#include "system/rescue_file.h"

namespace {

// A file as this run left it. The inode alone is not enough: a file made
// under the name after ours went may get the same number again, but not
// the same change time.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec changed = {};
};

Identity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_ctim}; }

// The identity of the file now at `path` (after the last step that changed it).
bool identify(const std::string& path, Identity& id) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  id = identity_of(st);
  return true;
}

struct Place {
  std::string dir;
  std::string name;  // the text's file name; the copy is NAME.save[.N]
  bool temp;
};

// One write, from the moment it is handed to the helper until its result
// is taken. The helper touches nothing but the job.
struct Job {
  std::string snapshot;
  RescueCopyMaker make = nullptr;
  std::string last;  // the bytes of the last copy written, to compare with
  bool has_last = false;
  std::string bytes;
  std::vector<Place> places;
  std::string old_name;  // the copy to replace, "" for a first write
  Identity old_id;
  bool ok = false;
  std::string name;  // the copy written
  Identity id;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

// A buffer the helper makes ready before the first snapshot, its memory
// touched, so that taking the snapshot does not wait for the system to
// hand out the pages.
struct Prepared {
  std::string buffer;
  std::mutex m;
  bool done = false;
};

struct Copy {
  std::string name;  // "" while the text has none
  Identity id;
  std::string last;  // the bytes of the last copy written
  bool has_last = false;
  std::shared_ptr<Job> job;  // running, or finished and not yet taken
  int result = COPY_PENDING;
  std::string spare;  // the snapshot buffer of the last job
  std::shared_ptr<Prepared> prepared;  // one being made ready for the first snapshot
};

Copy copies[RESCUE_COPY_TEXTS];

bool valid(int text) { return text >= 0 && text < RESCUE_COPY_TEXTS; }

bool same_file(const std::string& path, const Identity& id) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == id.dev && st.st_ino == id.ino &&
         st.st_ctim.tv_sec == id.changed.tv_sec && st.st_ctim.tv_nsec == id.changed.tv_nsec;
}

std::string dir_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool write_all(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return ::fsync(fd) == 0;
}

// Fills the new file `fd` (at `path`) with the bytes, synced, mode 0600,
// and closes it: its identity in `id`; false (the file removed) when it
// could not be written whole. errno tells why.
bool fill_new_file(int fd, const std::string& path, const std::string& bytes, Identity& id) {
  struct stat st;
  bool ok = fchmod(fd, 0600) == 0 && write_all(fd, bytes) && fstat(fd, &st) == 0;
  int err = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(path.c_str());
    errno = err;
    return false;
  }
  id = identity_of(st);
  return true;
}

// Writes the bytes straight into a file created exclusively under `path`,
// never through a symbolic link.
bool create_direct(const std::string& path, const std::string& bytes, Identity& id) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd >= 0 && fill_new_file(fd, path, bytes, id);
}

// The same under a new hidden name in `dir` (mkostemp: safe in the
// helper thread), its path in `path`.
bool write_temp(const std::string& dir, const std::string& base, const std::string& bytes, std::string& path,
                Identity& id) {
  std::string pattern = host_join(dir, "." + base + ".XXXXXX");
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return false;
  path = buf.data();
  return fill_new_file(fd, path, bytes, id);
}

// Replaces the old copy with a new file of the bytes.
bool replace_copy(Job& job) {
  if (job.old_name.empty() || !same_file(job.old_name, job.old_id)) return false;
  std::string dir = dir_of(job.old_name), tmp;
  Identity id;
  if (!write_temp(dir, base_of(job.old_name), job.bytes, tmp, id)) return false;
  // Taken meanwhile by someone else: the new file gets a name of its own.
  if (!same_file(job.old_name, job.old_id) || ::rename(tmp.c_str(), job.old_name.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  sync_dir(dir);
  job.name = job.old_name;
  identify(job.name, id);
  job.id = id;
  return true;
}

// A first copy in `place`: the bytes go to a hidden file, which then takes
// the first free name with link (which, like an exclusive creation, never
// takes a name that exists, also as a symbolic link). Where the file
// system has no links, the copy is created under its name and written.
bool create_copy(Job& job, const Place& place) {
  std::string name = place.name;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string tmp;
    Identity id;
    if (!write_temp(place.dir, name + ".save", job.bytes, tmp, id)) {
      if (errno == ENAMETOOLONG && place.temp && name.size() > RESCUE_SHORT_NAME) {
        name = rescue_file_shortened(name);
        continue;
      }
      return false;
    }
    std::string stem = host_join(place.dir, name + ".save");
    bool links = true;
    for (int n = 0; n <= RESCUE_MAX_SUFFIX; ++n) {
      std::string path = n == 0 ? stem : stem + "." + std::to_string(n);
      if (links) {
        if (::link(tmp.c_str(), path.c_str()) == 0) {
          ::unlink(tmp.c_str());
          sync_dir(place.dir);
          job.name = path;
          identify(path, id);
          job.id = id;
          return true;
        }
        if (errno == EEXIST) continue;
        if (errno == EINTR) {
          --n;
          continue;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK && errno != EXDEV) break;
        links = false;
        ::unlink(tmp.c_str());
      }
      Identity direct;
      if (create_direct(path, job.bytes, direct)) {
        sync_dir(place.dir);
        job.name = path;
        identify(path, direct);
        job.id = direct;
        return true;
      }
      if (errno != EEXIST) break;
    }
    if (links) ::unlink(tmp.c_str());
    return false;
  }
  return false;
}

void run_job(Job& job) {
  if (job.make) {
    job.make(job.snapshot, job.bytes);
    // Nothing new since the last copy: it stays as it is.
    if (job.has_last && !job.old_name.empty() && job.bytes == job.last && same_file(job.old_name, job.old_id)) {
      job.ok = true;
      job.name = job.old_name;
      job.id = job.old_id;
      return;
    }
  }
  if (replace_copy(job)) {
    job.ok = true;
    return;
  }
  for (const Place& p : job.places) {
    if (create_copy(job, p)) {
      job.ok = true;
      // The copy moved (its directory took no new file): the old one goes.
      if (!job.old_name.empty() && job.old_name != job.name && same_file(job.old_name, job.old_id))
        ::unlink(job.old_name.c_str());
      return;
    }
  }
}

void wait_for(Job& job) {
  std::unique_lock<std::mutex> lock(job.m);
  job.cv.wait(lock, [&] { return job.done; });
}

bool finished(Job& job) {
  std::lock_guard<std::mutex> lock(job.m);
  return job.done;
}

// Takes the result of a finished job into the copy.
void take(Copy& c) {
  Job& job = *c.job;
  job.snapshot.clear();
  c.spare = std::move(job.snapshot);
  if (job.ok) {
    c.name = job.name;
    c.id = job.id;
    c.last = std::move(job.bytes);
    c.has_last = true;
    c.result = COPY_DONE;
  } else {
    c.last = std::move(job.last);
    // The old copy may have been replaced by someone else: it is not ours
    // any more once it is not the file we wrote.
    if (!c.name.empty() && !same_file(c.name, c.id)) c.name.clear();
    c.result = COPY_FAILED;
  }
  c.job.reset();
}

void settle(Copy& c) {
  if (!c.job) return;
  wait_for(*c.job);
  take(c);
}

std::shared_ptr<Job> make_job(Copy& c, const char* dos_path, std::string&& bytes) {
  auto job = std::make_shared<Job>();
  job->bytes = std::move(bytes);
  job->has_last = c.has_last;
  int drive;
  const int places[] = {RESCUE_BESIDE_FILE, RESCUE_IN_TEMP_DIR};
  for (int place : places) {
    Place p;
    p.temp = place == RESCUE_IN_TEMP_DIR;
    if (rescue_file_place(dos_path, place, p.dir, p.name, &drive)) job->places.push_back(p);
  }
  job->old_name = c.name;
  job->old_id = c.id;
  return job;
}

}  // namespace

int rescue_copy_start(int text, const char* dos_path, std::string&& snapshot, RescueCopyMaker make) {
  if (!valid(text)) return COPY_BUSY;
  Copy& c = copies[text];
  if (c.job) {
    if (!finished(*c.job)) return COPY_BUSY;
    take(c);
  }
  c.result = COPY_PENDING;
  c.job = make_job(c, dos_path, std::string());
  c.job->snapshot = std::move(snapshot);
  c.job->make = make;
  c.job->last = std::move(c.last);
  std::shared_ptr<Job> job = c.job;
  auto work = [job] {
    run_job(*job);
    std::lock_guard<std::mutex> lock(job->m);
    job->done = true;
    job->cv.notify_all();
  };
  bool started = true;
  without_signals([&] {
    try {
      std::thread(work).detach();
    } catch (const std::system_error&) {
      started = false;
    }
  });
  if (!started) work();  // no thread to be had: the copy is written now
  return COPY_STARTED;
}

std::string rescue_copy_spare(int text) {
  if (!valid(text)) return std::string();
  Copy& c = copies[text];
  if (c.job && finished(*c.job)) take(c);
  if (c.prepared) {
    std::lock_guard<std::mutex> lock(c.prepared->m);
    if (c.prepared->done && c.prepared->buffer.capacity() > c.spare.capacity()) c.spare = std::move(c.prepared->buffer);
  }
  c.prepared.reset();
  return std::move(c.spare);
}

void rescue_copy_prepare(int text, std::size_t bytes) {
  if (!valid(text)) return;
  Copy& c = copies[text];
  if (c.prepared || c.spare.capacity() >= bytes || c.job) return;
  auto prepared = std::make_shared<Prepared>();
  c.prepared = prepared;
  bool started = true;
  without_signals([&] {
    try {
      std::thread([prepared, bytes] {
        std::string buffer;
        buffer.resize(bytes);  // every page touched
        buffer.clear();
        std::lock_guard<std::mutex> lock(prepared->m);
        prepared->buffer = std::move(buffer);
        prepared->done = true;
      }).detach();
    } catch (const std::system_error&) {
      started = false;
    }
  });
  if (!started) c.prepared.reset();  // the snapshot then takes fresh memory
}

int rescue_copy_result(int text) {
  if (!valid(text)) return COPY_PENDING;
  Copy& c = copies[text];
  if (c.job && finished(*c.job)) take(c);
  int r = c.result;
  c.result = COPY_PENDING;
  return r;
}

bool rescue_copy_busy(int text) { return valid(text) && copies[text].job && !finished(*copies[text].job); }

void rescue_copy_wait(int text) {
  if (valid(text) && copies[text].job) wait_for(*copies[text].job);
}

int rescue_copy_write_now(int text, const char* dos_path, std::string&& bytes, char* host_name,
                          std::size_t capacity) {
  if (!valid(text)) return -1;
  Copy& c = copies[text];
  settle(c);
  c.result = COPY_PENDING;
  if (!(c.has_last && !c.name.empty() && c.last == bytes && same_file(c.name, c.id))) {
    c.job = make_job(c, dos_path, std::move(bytes));
    run_job(*c.job);
    c.job->done = true;
    take(c);
    if (c.result != COPY_DONE) return -1;
  }
  c.result = COPY_PENDING;
  if (c.name.size() >= capacity) return -1;
  std::memcpy(host_name, c.name.c_str(), c.name.size() + 1);
  return 0;
}

const char* rescue_copy_name(int text) { return valid(text) ? copies[text].name.c_str() : ""; }

void rescue_copy_discard(int text) {
  if (!valid(text)) return;
  Copy& c = copies[text];
  settle(c);
  if (!c.name.empty() && same_file(c.name, c.id)) {
    ::unlink(c.name.c_str());
    sync_dir(dir_of(c.name));
  }
  c = Copy{};
}

void rescue_copy_discard_all() {
  for (int i = 0; i < RESCUE_COPY_TEXTS; ++i) rescue_copy_discard(i);
}

void rescue_copy_move(int from, int to) {
  if (!valid(from) || !valid(to) || from == to) return;
  rescue_copy_discard(to);
  settle(copies[from]);
  copies[to] = std::move(copies[from]);
  copies[from] = Copy{};
}

void rescue_copy_adopt(int text, const char* host_name) {
  if (!valid(text)) return;
  rescue_copy_discard(text);
  struct stat st;
  if (lstat(host_name, &st) != 0 || !S_ISREG(st.st_mode)) return;
  Copy& c = copies[text];
  c.name = host_name;
  c.id = identity_of(st);
}

std::string rescue_copy_find(const std::string& host_path) {
  std::string dir = dir_of(host_path), base = base_of(host_path);
  std::string stem = base + ".save";
  struct stat file;
  bool exists = stat(host_path.c_str(), &file) == 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  std::string best;
  struct timespec best_time{};
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.compare(0, stem.size(), stem) != 0) continue;
    std::string rest = n.substr(stem.size());
    if (!rest.empty()) {
      // ".N": digits only, no leading zero.
      if (rest.size() < 2 || rest[0] != '.' || rest[1] == '0' || rest.size() > 5) continue;
      if (rest.find_first_not_of("0123456789", 1) != std::string::npos) continue;
    }
    std::string path = host_join(dir, n);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    bool ours = false;
    for (const Copy& c : copies)
      if (!c.name.empty() && same_file(path, c.id)) ours = true;
    if (ours) continue;
    auto newer = [](const struct timespec& a, const struct timespec& b) {
      return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    };
    // Written within the same tick of the clock as the file counts as newer:
    // the copy may hold edits the file lacks.
    if (exists && newer(file.st_mtim, st.st_mtim)) continue;
    if (best.empty() || newer(st.st_mtim, best_time)) {
      best = path;
      best_time = st.st_mtim;
    }
  }
  closedir(d);
  return best;
}

void rescue_copy_reset() {
  for (Copy& c : copies) {
    settle(c);
    c = Copy{};
  }
}
