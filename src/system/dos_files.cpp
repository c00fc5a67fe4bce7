/*
 * Serves DOS find, delete, rename and file-kind requests by resolving the DOS path to a host path
 * and calling the host. dos_find_first reads the whole directory at once, filters and sorts it
 * into a DosFindState, and dos_find_next hands out the entries one by one, so later changes to the
 * directory do not show in a running search. That state lives until dos_find_next passes the last
 * entry or dos_find_close is called. In the retry loops host_fault_retry decides whether a failed
 * host call is made again or ends in a DOS error code.
 */
#include "system/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "system/dos_path.h"
#include "system/file_mode.h"
#include "system/host_fault.h"
#include "system/shift_jis.h"

// The snapshot of one search. next is the index of the entry fill copies next; once it equals
// entries.size() the search is used up.
struct DosFindState {
  struct Entry {
    std::string name;
    uint8_t attribute;
    uint32_t size;
  };
  std::vector<Entry> entries;
  std::size_t next = 0;
};

namespace {


unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Length of the character at s[i]: 2 for a double-byte character.
std::size_t char_len(const std::string& s, std::size_t i) {
  return is_sjis_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Matches pat from p on against name from n on, both to their ends. "?" takes one whole character,
// single or double-byte. For "A*.C" and "AB.C" the star first tries n = 1, where "." fails against
// B, then n = 2, where ".C" fits.
bool match_from(const std::string& pat, std::size_t p, const std::string& name, std::size_t n) {
  while (p < pat.size()) {
    if (pat[p] == '*') {
      while (p < pat.size() && pat[p] == '*') ++p;
      if (p == pat.size()) return true;
      // Steps by whole characters, so the rest of the pattern is not tried against the second half
      // of a double-byte one. The end of the name is tried too, as the star may take everything.
      for (std::size_t k = n; k <= name.size(); k += (k < name.size() ? char_len(name, k) : 1))
        if (match_from(pat, p, name, k)) return true;
      return false;
    }
    if (n >= name.size()) return false;
    std::size_t pl = char_len(pat, p), nl = char_len(name, n);
    if (pat[p] == '?') {
      p += 1;
      n += nl;
      continue;
    }
    if (pl != nl) return false;
    // A second byte can have the value of a letter, so double-byte characters are compared byte
    // for byte and only single bytes without regard to case.
    if (pl == 2 ? (pat[p] != name[n] || pat[p + 1] != name[n + 1])
                : upper(static_cast<unsigned char>(pat[p])) != upper(static_cast<unsigned char>(name[n])))
      return false;
    p += pl;
    n += nl;
  }
  return n == name.size();
}

// A host name holding a backslash cannot be named in a DOS path: the
// backslash would split it.
bool has_separator(const std::string& name) {
  for (std::size_t i = 0; i < name.size(); i += char_len(name, i))
    if (name[i] == '\\') return true;
  return false;
}

bool pattern_matches(const std::string& pat, const std::string& name) {
  if (pat == "*.*") return true;
  if (match_from(pat, 0, name, 0)) return true;
  // DOS keeps a name's extension apart: a pattern that ends in "." asks for
  // an empty one, which a host name without a dot has ("*." lists the files
  // without an extension). A dot is never the second byte of a character.
  return !pat.empty() && pat.back() == '.' && name.find('.') == std::string::npos &&
         match_from(pat.substr(0, pat.size() - 1), 0, name, 0);
}

// Splits "dir\pattern" at its last separator outside double-byte characters.
void split_pattern(const char* path, std::string& dir, std::string& pat) {
  std::string s = path;
  std::size_t start = (s.size() >= 2 && s[1] == ':') ? 2 : 0;
  std::size_t last = std::string::npos;
  for (std::size_t i = start; i < s.size(); i += char_len(s, i))
    if (s[i] == '\\' || s[i] == '/') last = i;
  if (last == std::string::npos) {
    dir = s.substr(0, start);
    pat = s.substr(start);
  } else {
    // A separator at the very start is the root and stays in dir: "A:\*.C" gives "A:\" and "*.C",
    // while "A:\SUB\*.C" gives "A:\SUB".
    dir = s.substr(0, last == start ? last + 1 : last);
    pat = s.substr(last + 1);
  }
  // Without a directory the search runs in the current one: "*.C" gives "." and "A:*.C" gives
  // "A:.".
  if (dir.empty() || dir.size() == start) dir += '.';
}

int stat_retry(const std::string& path, struct stat* st, int drive) {
  for (;;) {
    if (stat(path.c_str(), st) == 0) return 0;
    if (!host_fault_retry(errno, drive)) return -1;
  }
}

// Compares with a to z folded to capitals, and puts a name before a longer one that begins with
// it. The last comparison, of the raw bytes, settles names that differ only in case.
bool order(const DosFindState::Entry& a, const DosFindState::Entry& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = upper(static_cast<unsigned char>(a.name[i]));
    unsigned char y = upper(static_cast<unsigned char>(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// The caller must have made sure that an entry is left. Names over 255 bytes are cut to leave room
// for the NUL.
void fill(DosFind* f) {
  const auto& e = f->state->entries[f->state->next++];
  f->attribute = e.attribute;
  f->size = e.size;
  std::size_t n = std::min(e.name.size(), sizeof f->name - 1);
  std::memcpy(f->name, e.name.data(), n);
  f->name[n] = '\0';
}

// errno of a failed host call as a DOS error code.
int dos_error_of(int err) {
  switch (err) {
    case ENOENT: return DOS_ERR_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_ERR_PATH_NOT_FOUND;
    case EXDEV: return DOS_ERR_NOT_SAME_DEVICE;
    default: return DOS_ERR_ACCESS_DENIED;
  }
}

// 2 when the file is missing in an existing directory, 3 when the
// directory itself is missing.
int missing_code(const std::string& host) {
  std::size_t slash = host.rfind('/');
  // For an entry right under the root the slash is at 0, and cutting there would leave an empty
  // parent.
  std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_PATH_NOT_FOUND;
}

}  // namespace

int dos_find_first(const char* pattern, int attribute, DosFind* f) {
  // Cleared before anything can fail, so that dos_find_next and dos_find_close find no state after
  // a failed start.
  f->state = nullptr;
  std::string dir, pat;
  split_pattern(pattern, dir, pat);
  DosResolved r;
  if (dos_resolve(dir.c_str(), r) != 0) return DOS_ERR_PATH_NOT_FOUND;
  struct stat st;
  if (stat_retry(r.host, &st, r.drive) != 0 || !S_ISDIR(st.st_mode)) return DOS_ERR_PATH_NOT_FOUND;
  DIR* d;
  for (;;) {
    d = opendir(r.host.c_str());
    if (d || !host_fault_retry(errno, r.drive)) break;
  }
  if (!d) return DOS_ERR_PATH_NOT_FOUND;
  auto* state = new DosFindState;
  std::string base = r.host.back() == '/' ? r.host : r.host + "/";
  while (dirent* e = readdir(d)) {
    std::string host_name = e->d_name;
    bool dots = host_name == "." || host_name == "..";
    bool hidden = host_name[0] == '.' && !dots;
    // Depth 0 is the root of the drive, which shows no "." or "..".
    if (dots && r.depth == 0) continue;
    if (hidden && !(attribute & DOS_ATTR_HIDDEN)) continue;
    std::string name = dots ? host_name : dos_name_of_host(host_name);
    if (has_separator(name) || !pattern_matches(pat, name)) continue;
    struct stat es;
    // stat follows symbolic links, so a link is listed as what it leads to, and one that leads
    // nowhere is left out.
    if (stat((base + host_name).c_str(), &es) != 0) continue;
    DosFindState::Entry entry{name, 0, 0};
    if (S_ISDIR(es.st_mode)) {
      if (!(attribute & DOS_ATTR_DIRECTORY)) continue;
      entry.attribute = DOS_ATTR_DIRECTORY | (hidden ? DOS_ATTR_HIDDEN : 0);
    } else if (S_ISREG(es.st_mode)) {
      entry.attribute = DOS_ATTR_ARCHIVE;
      if (!mode_lets_user_write(es)) entry.attribute |= DOS_ATTR_READ_ONLY;
      if (hidden) entry.attribute |= DOS_ATTR_HIDDEN;
      entry.size = es.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(es.st_size);
    } else {
      continue;  // devices, pipes, sockets: DOS would not list them as files
    }
    state->entries.push_back(entry);
  }
  closedir(d);
  if (state->entries.empty()) {
    delete state;
    return DOS_ERR_NO_MORE_FILES;
  }
  std::sort(state->entries.begin(), state->entries.end(), order);
  f->state = state;
  fill(f);
  return 0;
}

int dos_find_next(DosFind* f) {
  if (!f->state) return DOS_ERR_NO_MORE_FILES;
  if (f->state->next >= f->state->entries.size()) {
    // Closing sets the state to null, so further calls keep giving 18.
    dos_find_close(f);
    return DOS_ERR_NO_MORE_FILES;
  }
  fill(f);
  return 0;
}

void dos_find_close(DosFind* f) {
  delete f->state;
  f->state = nullptr;
}

int dos_delete(const char* path) {
  DosResolved r;
  // "A.TXT\" resolves to A.TXT on the host but names no file.
  if (!dos_path_names_file(path) || dos_resolve(path, r) != 0) return DOS_ERR_PATH_NOT_FOUND;
  struct stat st;
  // lstat looks at a link itself, so a symbolic link to a directory passes the test below and only
  // the link is removed.
  if (lstat(r.host.c_str(), &st) != 0) return missing_code(r.host);
  if (S_ISDIR(st.st_mode)) return DOS_ERR_ACCESS_DENIED;
  for (;;) {
    if (unlink(r.host.c_str()) == 0) return 0;
    // errno is kept before host_fault_retry runs, as calls made there could change it.
    int err = errno;
    if (!host_fault_retry(err, r.drive)) return dos_error_of(err);
  }
}

int dos_rename(const char* from, const char* to) {
  DosResolved a, b;
  if (!dos_path_names_file(from) || !dos_path_names_file(to)) return DOS_ERR_PATH_NOT_FOUND;
  if (dos_resolve(from, a) != 0 || dos_resolve(to, b) != 0) return DOS_ERR_PATH_NOT_FOUND;
  if (a.drive != b.drive) return DOS_ERR_NOT_SAME_DEVICE;
  struct stat st;
  if (lstat(a.host.c_str(), &st) != 0) return missing_code(a.host);
  // Whatever already has the target name blocks the rename, even a link that leads nowhere.
  if (lstat(b.host.c_str(), &st) == 0) return DOS_ERR_ACCESS_DENIED;
  for (;;) {
    // The flag makes the host refuse, with EEXIST, a target that appeared after the check above,
    // where a plain rename would replace it.
    int rc = renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without RENAME_NOREPLACE: the check above stands.
      rc = rename(a.host.c_str(), b.host.c_str());
    }
    if (rc == 0) return 0;
    int err = errno;
    if (err == EEXIST) return DOS_ERR_ACCESS_DENIED;
    // ENOENT can concern either side: 3 when the target's directory is missing, otherwise 2 for a
    // source that has gone.
    if (err == ENOENT) return missing_code(b.host) == DOS_ERR_PATH_NOT_FOUND ? DOS_ERR_PATH_NOT_FOUND : DOS_ERR_FILE_NOT_FOUND;
    if (!host_fault_retry(err, a.drive)) return dos_error_of(err);
  }
}

int dos_file_exists(const char* path) { return dos_file_kind(path) == DOS_KIND_FILE ? 1 : 0; }

int dos_file_kind(const char* path) {
  DosResolved r;
  if (!dos_path_names_file(path)) return DOS_KIND_OTHER;
  if (dos_resolve(path, r) != 0) return DOS_KIND_NONE;
  struct stat st;
  // lstat comes first to tell a missing name from a link without a target; stat alone would fail
  // alike for both.
  if (lstat(r.host.c_str(), &st) != 0) return DOS_KIND_NONE;
  // stat follows a symbolic link to its end; one that leads nowhere fails.
  if (stat(r.host.c_str(), &st) != 0) return DOS_KIND_OTHER;
  return S_ISREG(st.st_mode) ? DOS_KIND_FILE : DOS_KIND_OTHER;
}
