/*
 * Judges from the mode bits alone whether the effective user may write a file.
 */
#include "system/file_mode.h"

#include <unistd.h>

#include <vector>

namespace {

bool in_group(gid_t gid) {
  // getgroups may leave out the effective group.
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

bool mode_lets_user_write(const struct stat& st) {
  uid_t euid = geteuid();
  // Root needs any one write bit, so 0444 gives false.
  if (euid == 0) return (st.st_mode & 0222) != 0;
  // The first matching class decides: the owner of a 0466 file gets false.
  if (st.st_uid == euid) return (st.st_mode & S_IWUSR) != 0;
  if (in_group(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}
