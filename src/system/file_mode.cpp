#include "system/file_mode.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "system/dos_path.h"

namespace {

bool in_group(gid_t gid) {
  if (getegid() == gid) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

}  // namespace

int dos_file_mode(const char* dos_path) {
  std::string host;
  if (!dos_path_names_file(dos_path) || dos_to_host_path(dos_path, host) != 0) return -1;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

int stream_set_mode(TextStream* s, int mode) {
  if (!s || mode < 0) return -1;
  return fchmod(s->fd, static_cast<mode_t>(mode)) == 0 ? 0 : -1;
}

bool mode_lets_user_write(const struct stat& st) {
  uid_t euid = geteuid();
  if (euid == 0) return (st.st_mode & 0222) != 0;
  if (st.st_uid == euid) return (st.st_mode & S_IWUSR) != 0;
  if (in_group(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}
