#include "system/hold_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/dos_path.h"
#include "system/environment.h"
#include "system/host_fault.h"
#include "system/text_stream.h"

namespace {

// Host path of the newest hold file, for a signal handler: written only
// while `registered` is 0.
char registered_path[4096];
volatile sig_atomic_t registered = 0;

constexpr int NAME_TRIES = 100;

// Creates the file in `dir`; the descriptor, or -1 when `dir` takes none.
int create_in(const std::string& dir, std::string* path) {
  for (int tries = 0; tries < NAME_TRIES; ++tries) {
    *path = host_join(dir, host_fresh_name(".sekira-hold-"));
    int fd = host_create_private(path->c_str());
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

}  // namespace

TextStream* hold_file_create(char* dos_name, std::size_t capacity) {
  std::string dirs[2];
  if (char* cwd = getcwd(nullptr, 0)) {
    dirs[0] = cwd;
    std::free(cwd);
  }
  dirs[1] = host_temp_dir();
  for (std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string path;
    int fd = create_in(dir, &path);
    if (fd < 0) continue;
    // The editor names the file in DOS form, on the drive that holds it.
    std::string dos;
    if (path.size() >= sizeof registered_path || host_to_dos_path(path.c_str(), dos) != 0 ||
        dos.size() >= capacity) {
      ::close(fd);
      ::unlink(path.c_str());
      continue;
    }
    int drive = (dos[0] | 0x20) - 'a';
    TextStream* s = stream_on_new_file(fd, drive);
    if (!s) {
      ::unlink(path.c_str());
      continue;
    }
    registered = 0;
    std::memcpy(registered_path, path.c_str(), path.size() + 1);
    registered = 1;
    std::memcpy(dos_name, dos.c_str(), dos.size() + 1);
    return s;
  }
  return nullptr;
}

void hold_file_delete(const char* dos_name) {
  std::string host;
  if (dos_to_host_path(dos_name, host) != 0) return;
  if (registered && host == registered_path) registered = 0;
  ::unlink(host.c_str());
}

void hold_file_remove_at_signal() {
  if (!registered) return;
  registered = 0;
  ::unlink(registered_path);
}
