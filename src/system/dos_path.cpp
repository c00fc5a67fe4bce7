/*
 * Translates between DOS paths and host paths. Each drive has a host directory in roots, and both
 * directions work on lists of path components measured against those roots. dos_resolve walks a
 * DOS path name by name, looking each one up in the host directory reached so far, while
 * host_to_dos_path picks the drive whose root covers most of the path and converts the rest. The
 * current drive and directory are worked out from the working directory of the process at each
 * call and are not stored.
 */
#include "system/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "system/locale_text.h"
#include "system/shift_jis.h"

namespace {

// Index 0 is drive A:. An empty string marks a drive that is not mapped, so at first only A:
// exists, with the whole host file system below it.
std::string roots[DOS_MAX_DRIVES] = {"/"};

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Splits a host path on "/" and resolves "." and ".." lexically.
std::vector<std::string> host_components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string c = path.substr(i, j - i);
    if (c == "..") {
      // At the top there is nothing to take back, so ".." is dropped there: "/a/../../b" gives
      // just "b".
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = j + 1;
  }
  return parts;
}

// UTF-8 host text to Shift-JIS. CP932 puts the yen sign on the backslash,
// but in a host name it is a character, not the separator of a DOS path:
// it becomes the full-width yen, which the case-blind lookup finds again.
bool host_utf8_to_sjis(const char* s, std::size_t n, std::string& out) {
  std::string text(s, n);
  // The yen sign takes two bytes in UTF-8 and the full-width one three, hence the replaced length
  // of 2 and the step of 3.
  for (std::size_t at = 0; (at = text.find("¥", at)) != std::string::npos; at += 3)
    text.replace(at, 2, "￥");
  return utf8_to_sjis(text.data(), text.size(), out);
}

std::string host_cwd() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "/";
  return buf;
}

// Whether the drive root `root` holds `parts`; how many components it takes.
bool root_holds(const std::string& root, const std::vector<std::string>& parts, std::size_t& taken) {
  // Whole components are compared, so the root "/home/a" does not hold "/home/ab". The root "/"
  // has no components and holds every path with taken 0. taken is set only when the answer is
  // true.
  std::vector<std::string> r = host_components(root);
  if (r.size() > parts.size()) return false;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i] != parts[i]) return false;
  taken = r.size();
  return true;
}

// The drive (longest root) holding an absolute host path; -1 when none.
int drive_holding(const std::vector<std::string>& parts, std::size_t& taken) {
  int best = -1;
  std::size_t best_taken = 0;
  for (int d = 0; d < DOS_MAX_DRIVES; ++d) {
    std::size_t t;
    // Only a strictly longer root displaces the best so far, so of two drives with equal roots the
    // lower letter wins. With A: at "/" and B: at "/work", "/work/x" lies on B: with one component
    // taken.
    if (!roots[d].empty() && root_holds(roots[d], parts, t) && (best < 0 || t > best_taken)) {
      best = d;
      best_taken = t;
    }
  }
  taken = best_taken;
  return best;
}

std::string host_path_of(const std::string& root, const std::vector<std::string>& below) {
  std::string p = root;
  for (const auto& c : below) {
    // The root "/" already ends in a slash; adding another would give "//name".
    if (p.empty() || p.back() != '/') p += '/';
    p += c;
  }
  return p;
}

// lstat lets a symbolic link that leads nowhere count as an existing name.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The existing entry of the host directory `dir` that the DOS component
// `comp` names, or "" when there is none.
std::string existing_host_name(const std::string& dir, const std::string& comp, const std::string* utf8) {
  std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  // The exact spelling is tried before the directory is read, first in UTF-8, then as the bytes of
  // comp, which finds host names that are not UTF-8.
  if (utf8 && exists(base + *utf8)) return *utf8;
  if (exists(base + comp)) return comp;
  std::string found;
  if (DIR* d = opendir(dir.empty() ? "/" : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // Several host names can equal one DOS name, as "Readme" and "readme" do for "README". The
      // smallest in byte order is taken, here "Readme", so the choice does not depend on the order
      // of readdir.
      if (dos_name_equal(dos_name_of_host(name), comp) && (found.empty() || name < found)) found = name;
    }
    closedir(d);
  }
  return found;
}

// The host name of one DOS component inside the host directory `dir`.
std::string host_name_in(const std::string& dir, const std::string& comp) {
  std::string utf8;
  bool converts = sjis_to_utf8(comp.data(), comp.size(), utf8, 0);
  std::string found = existing_host_name(dir, comp, converts ? &utf8 : nullptr);
  if (!found.empty()) return found;
  // Nothing exists under that name yet, so this is the spelling a new entry would get.
  return converts ? utf8 : comp;
}

// The DOS components of a DOS path after its drive, split on backslashes
// (and slashes, as DOS accepts them) outside double-byte characters.
std::vector<std::string> dos_components(const char* p) {
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; p[i]; ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    // The second byte of a character can have the value of a backslash, so both bytes are taken
    // together before the separator test.
    if (is_sjis_lead(b) && p[i + 1]) {
      cur += p[i];
      cur += p[++i];
    } else if (is_sep(p[i])) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += p[i];
    }
  }
  // The last piece is added even when empty: "A\" gives "A" and "". dos_path_names_file relies on
  // this, and on the list having at least one element.
  parts.push_back(cur);
  return parts;
}

}  // namespace

int dos_map_drive(int drive, const char* host_dir) {
  if (drive < 0 || drive >= DOS_MAX_DRIVES) return -1;
  char buf[PATH_MAX];
  // realpath makes the root absolute and free of symbolic links, in the form getcwd gives, so that
  // root_holds can compare the two. A failed check leaves the old mapping in place.
  if (!realpath(host_dir, buf)) return -1;
  struct stat st;
  if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  roots[drive] = buf;
  return 0;
}

void dos_reset_drives() {
  for (auto& r : roots) r.clear();
  roots[0] = "/";
}

// The pointer refers to the stored root, so it must not be kept across a new mapping of the drive
// or a reset.
const char* dos_drive_root(int drive) {
  if (drive < 0 || drive >= DOS_MAX_DRIVES || roots[drive].empty()) return nullptr;
  return roots[drive].c_str();
}

// Gaps count: with only A: and C: mapped the result is 3.
int dos_drive_count() {
  for (int d = DOS_MAX_DRIVES - 1; d >= 0; --d)
    if (!roots[d].empty()) return d + 1;
  return 0;
}

int dos_current_drive() {
  std::size_t taken;
  int d = drive_holding(host_components(host_cwd()), taken);
  if (d >= 0) return d;
  // The working directory lies on no drive, so the first mapped one serves.
  for (d = 0; d < DOS_MAX_DRIVES; ++d)
    if (!roots[d].empty()) return d;
  return 0;
}

int dos_current_directory(int drive_number, char* out, std::size_t capacity) {
  // drive_number is 0 for the current drive and 1 for A:, while roots counts from 0.
  int drive = drive_number == 0 ? dos_current_drive() : drive_number - 1;
  if (drive < 0 || drive >= DOS_MAX_DRIVES || roots[drive].empty()) return -1;
  std::vector<std::string> cwd = host_components(host_cwd());
  std::size_t taken;
  std::string dir;
  // The result has neither drive nor leading backslash: with the root "/work", "/work/a/b" gives
  // "a\b". A drive that does not hold the working directory counts as being at its root and gives
  // an empty string.
  if (root_holds(roots[drive], cwd, taken)) {
    for (std::size_t i = taken; i < cwd.size(); ++i) {
      if (i > taken) dir += '\\';
      dir += dos_name_of_host(cwd[i]);
    }
  }
  if (dir.size() + 1 > capacity) return -1;
  std::memcpy(out, dir.c_str(), dir.size() + 1);
  return 0;
}

int dos_resolve(const char* dos_path, DosResolved& out) {
  const char* p = dos_path;
  int drive;
  bool has_drive = p[0] && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  if (has_drive) {
    // Clearing bit 5 makes the letter a capital: "c" is 0x63, becomes 0x43, and less "A" gives 2.
    drive = (p[0] & ~0x20) - 'A';
    p += 2;
  } else {
    drive = dos_current_drive();
  }
  if (roots[drive].empty()) return -1;
  std::vector<std::string> below;
  if (!is_sep(p[0])) {
    // Relative: from the drive's current directory, kept as host names.
    std::vector<std::string> cwd = host_components(host_cwd());
    std::size_t taken;
    // When the working directory is not on this drive, below stays empty and the path starts at
    // the drive's root.
    if (root_holds(roots[drive], cwd, taken)) below.assign(cwd.begin() + static_cast<long>(taken), cwd.end());
  }
  for (const std::string& comp : dos_components(p)) {
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      // At the drive's root ".." has no effect, so it does not climb above the mapped directory.
      if (!below.empty()) below.pop_back();
      continue;
    }
    // The names before this one already have their host spelling, so the lookup runs in the right
    // directory: "\DOCS\A.TXT" can become "/Docs/a.txt". A missing name is no error here; callers
    // test the host path themselves.
    below.push_back(host_name_in(host_path_of(roots[drive], below), comp));
  }
  out.host = host_path_of(roots[drive], below);
  out.drive = drive;
  out.depth = static_cast<int>(below.size());
  return 0;
}

int dos_to_host_path_drive(const char* dos_path, std::string& host_path, int* drive) {
  DosResolved r;
  if (dos_resolve(dos_path, r) != 0) return -1;
  host_path = r.host;
  if (drive) *drive = r.drive;
  return 0;
}

int dos_to_host_path(const char* dos_path, std::string& host_path) {
  return dos_to_host_path_drive(dos_path, host_path, nullptr);
}

int host_to_dos_path(const char* host_path, std::string& dos_path) {
  std::string abs = host_path[0] == '/' ? std::string(host_path) : host_cwd() + "/" + host_path;
  std::vector<std::string> parts = host_components(abs);
  std::size_t taken;
  int drive = drive_holding(parts, taken);
  // A path through a symbolic link may lie on a mapped drive only when seen
  // through its real location.
  char real[PATH_MAX];
  if (realpath(abs.c_str(), real)) {
    std::vector<std::string> rparts = host_components(real);
    std::size_t rtaken;
    int rdrive = drive_holding(rparts, rtaken);
    // The real location is used only when it fits a longer root or the path as given fits none.
    // realpath fails for a path that does not exist, and then the given path alone decides.
    if (rdrive >= 0 && (drive < 0 || rtaken > taken)) {
      drive = rdrive;
      taken = rtaken;
      parts = rparts;
    }
  }
  if (drive < 0) return -1;
  dos_path.clear();
  dos_path += static_cast<char>('A' + drive);
  dos_path += ":\\";
  // The components of the root are skipped: with B: at "/work", "/work/src/a.c" gives
  // "B:\src\a.c".
  for (std::size_t i = taken; i < parts.size(); ++i) {
    if (i > taken) dos_path += '\\';
    dos_path += dos_name_of_host(parts[i]);
  }
  return 0;
}

std::string dos_name_of_host(const std::string& host_name) {
  std::string sjis;
  if (host_utf8_to_sjis(host_name.data(), host_name.size(), sjis)) return sjis;
  // A name with no Shift-JIS form keeps its host bytes, which existing_host_name can find again by
  // its test of the unconverted name.
  return host_name;
}

int host_text_to_dos(const char* text, std::string& out) {
  // Only an absolute path can fail, when no drive holds it. Other text just has its characters
  // converted and its slashes turned into backslashes.
  if (text[0] == '/') return host_to_dos_path(text, out);
  std::string sjis;
  if (!host_utf8_to_sjis(text, std::strlen(text), sjis)) sjis = text;
  out.clear();
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    auto b = static_cast<unsigned char>(sjis[i]);
    if (is_sjis_lead(b) && i + 1 < sjis.size()) {
      out += sjis[i];
      out += sjis[++i];
    } else {
      out += sjis[i] == '/' ? '\\' : sjis[i];
    }
  }
  return 0;
}

// Gives an empty string when the name is missing, where host_name_in would give the spelling for a
// new entry.
std::string dos_existing_host_name(const std::string& host_dir, const std::string& dos_name) {
  std::string utf8;
  bool converts = sjis_to_utf8(dos_name.data(), dos_name.size(), utf8, 0);
  return existing_host_name(host_dir, dos_name, converts ? &utf8 : nullptr);
}

// Judges the text alone, without a look at the host: "A:\SUB\" and "A:\SUB\.." give false,
// "A:\SUB" gives true even if it is a directory.
bool dos_path_names_file(const char* dos_path) {
  const char* p = dos_path;
  if (p[0] && p[1] == ':') p += 2;
  const std::string last = dos_components(p).back();
  return !(last.empty() || last == "." || last == "..");
}

bool dos_name_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (is_sjis_lead(x)) {
      // A lone lead byte at the end is compared as the single byte it is.
      if (x != y || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
      // Skips the second byte, which could otherwise be folded as a letter.
      ++i;
      continue;
    }
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string host_join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Nothing is checked on the host, so the name is very likely unused but not certain to be.
std::string host_fresh_name(const char* prefix) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<unsigned long long>(getpid())};
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = prefix;
  // sizeof counts the closing NUL, hence the - 1, which leaves 36 characters to draw from.
  for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
  return name;
}
