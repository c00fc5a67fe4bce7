#include "files/paths.h"

#include <cstring>

#include "system/dos_files.h"
#include "system/dos_path.h"
#include "text/text_store.h"

int16_t file_exists(const char* path) {
  DosFind f;
  // Hidden files count: taking one for absent would open an existing file
  // as an empty text, and its save would then overwrite it unasked.
  if (dos_find_first(path, DOS_ATTR_HIDDEN, &f) != 0) return 0;
  dos_find_close(&f);
  return 1;
}

int16_t count_drives() { return static_cast<int16_t>(dos_drive_count()); }

int16_t has_wildcards(const char* name) {
  // Neither byte can be the second half of a double-byte character.
  return std::strpbrk(name, "*?") ? 1 : 0;
}

int16_t file_name_offset(const char* path) {
  std::size_t last = 2;
  for (std::size_t i = 2; path[i]; ++i) {
    auto b = static_cast<unsigned char>(path[i]);
    if (is_lead_byte(b)) {
      if (!path[i + 1]) break;
      ++i;
    } else if (b == '\\') {
      last = i;
    }
  }
  return static_cast<int16_t>(last + 1);
}

int make_full_path(const char* name, char* dest) {
  char d[PATH_CAPACITY * 2];
  std::size_t len = 0;
  const char* rest;
  char letter;
  int drive_number;
  if (name[0] && name[1] == ':') {
    letter = name[0] >= 'a' && name[0] <= 'z' ? static_cast<char>(name[0] - 32) : name[0];
    drive_number = letter - 64;
    rest = name + 2;
  } else {
    letter = static_cast<char>('A' + dos_current_drive());
    drive_number = 0;
    rest = name;
  }
  d[len++] = letter;
  d[len++] = ':';
  if (rest[0] != '\\') {
    d[len++] = '\\';
    char dir[PATH_CAPACITY];
    if (drive_number >= 0 && dos_current_directory(drive_number, dir, sizeof dir) == 0) {
      std::size_t n = std::strlen(dir);
      std::memcpy(d + len, dir, n);
      len += n;
    } else if (dos_drive_root(letter - 'A')) {
      // The drive is there but its current directory is too deep for a
      // path buffer: its root would be another place than the one meant.
      dest[0] = '\0';
      return 1;
    }
    if (len > 3 && rest[0]) d[len++] = '\\';
  }
  std::size_t n = std::strlen(rest);
  if (len + n + 1 > PATH_CAPACITY) {
    dest[0] = '\0';
    return 1;
  }
  std::memcpy(d + len, rest, n + 1);
  std::memcpy(dest, d, len + n + 1);
  return 0;
}
