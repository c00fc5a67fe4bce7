#include "system/file_mode.h"

#include <sys/stat.h>

#include <string>

#include "system/dos_path.h"

int dos_file_mode(const char* dos_path) {
  std::string host;
  if (dos_to_host_path(dos_path, host) != 0) return -1;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

int stream_set_mode(TextStream* s, int mode) {
  if (!s || mode < 0) return -1;
  return fchmod(s->fd, static_cast<mode_t>(mode)) == 0 ? 0 : -1;
}
