/*
 * Finds a place and a free name for the copy of a modified text, creates that file and tells the
 * user where the text went. rescue_file_create asks rescue_file_place for the directory and base
 * name, then tries names in turn until one can be created. The calls share no state: the host name
 * left in the caller's buffer is what a later removal or report works from.
 */
#include "system/rescue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/dos_path.h"
#include "system/environment.h"
#include "system/host_fault.h"
#include "system/jis_unicode.h"
#include "system/locale_text.h"
#include "system/shift_jis.h"
#include "system/text_stream.h"

namespace {

// More copies of one name than anyone keeps: the temporary directory then.

bool valid_utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    int step = decode_utf8(p + i, s.size() - i, &c);
    if (step <= 0) return false;
    i += static_cast<std::size_t>(step);
  }
  return true;
}

// A host path as the user's terminal shows it.
std::string host_for_locale(const std::string& host) {
  bool utf8 = valid_utf8(host);
  std::string out;
  if (locale_encoding() == LOCALE_UTF8) {
    if (utf8) return host;
    // Bytes that are not valid UTF-8 are taken as Shift-JIS, so the terminal still gets
    // well-formed text.
    sjis_to_utf8(host.data(), host.size(), out);  // a raw Shift-JIS name
    return out;
  }
  std::string sjis = dos_name_of_host(host);
  sjis_to_locale(sjis.data(), sjis.size(), out);
  return out;
}

// The last component of a DOS path, as a host name.
std::string host_name_of_dos(const char* dos_path) {
  const char* name = dos_path;
  for (const char* p = dos_path; *p; ++p) {
    auto b = static_cast<unsigned char>(*p);
    // The second byte of a double-byte character can be 0x5C, the same as a backslash, so the pair
    // is skipped whole and not taken for a separator.
    if (is_sjis_lead(b) && p[1]) {
      ++p;
      continue;
    }
    if (b == '\\' || b == '/' || b == ':') name = p + 1;
  }
  std::string out;
  sjis_to_utf8(name, std::strlen(name), out);
  return out;
}

}  // namespace

bool rescue_file_place(const char* dos_path, int place, std::string& dir, std::string& name, int* drive) {
  dir.clear();
  name.clear();
  *drive = 0;
  DosResolved r;
  if (dos_resolve(dos_path, r) == 0) {
    std::size_t slash = r.host.rfind('/');
    // For "/A.TXT" the slash is at 0 and the cut would be empty, which the return below takes as
    // no directory; hence "/".
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : r.host.substr(0, slash);
    name = slash == std::string::npos ? r.host : r.host.substr(slash + 1);
    *drive = r.drive;
  } else {
    // dir stays empty here, so the place beside the file is refused, while the temporary directory
    // still gets a usable name.
    name = host_name_of_dos(dos_path);
  }
  if (name.empty() || name == "." || name == "..") name = "text";
  if (place == RESCUE_IN_TEMP_DIR) {
    dir = host_temp_dir();
    *drive = 0;
  }
  return !dir.empty();
}

std::string rescue_file_shortened(const std::string& name) {
  if (name.size() <= RESCUE_SHORT_NAME) return name;
  // Steps back while the first byte cut off is a continuation byte: with a three-byte character at
  // 199 to 201, n goes from 200 to 199 and the character is dropped whole.
  std::size_t n = RESCUE_SHORT_NAME;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

TextStream* rescue_file_create(const char* dos_path, int place, char* host_name, std::size_t capacity) {
  std::string dir, name;
  int drive = 0;
  if (!rescue_file_place(dos_path, place, dir, name, &drive)) return nullptr;
  std::string stem = host_join(dir, name + ".save");
  for (int n = 0; n <= RESCUE_MAX_SUFFIX; ++n) {
    std::string path = n == 0 ? stem : stem + "." + std::to_string(n);
    int fd = host_create_private(path.c_str());
    if (fd < 0) {
      int err = errno;
      if (err == EEXIST) continue;
      if (err == EINTR) {
        // Undoes the loop's increment, so an interrupted call tries the same suffix again.
        --n;
        continue;
      }
      // Happens at most once, as the shortened name no longer exceeds the limit; n = -1 makes the
      // loop start again without a suffix.
      if (err == ENAMETOOLONG && place == RESCUE_IN_TEMP_DIR && name.size() > RESCUE_SHORT_NAME) {
        name = rescue_file_shortened(name);
        stem = host_join(dir, name + ".save");
        n = -1;
        continue;
      }
      return nullptr;
    }
    // The terminating NUL needs room too: a capacity of 4096 takes a path of at most 4095 bytes.
    if (path.size() >= capacity) {
      ::close(fd);
      ::unlink(path.c_str());
      return nullptr;
    }
    TextStream* s = stream_on_new_file(fd, drive);
    if (!s) {
      ::unlink(path.c_str());
      return nullptr;
    }
    std::memcpy(host_name, path.c_str(), path.size() + 1);
    return s;
  }
  return nullptr;
}

void rescue_file_remove(const char* host_name) { ::unlink(host_name); }

void rescue_file_report(const char* dos_path, const char* host_name) {
  std::string text;
  DosResolved r;
  if (dos_resolve(dos_path, r) == 0) {
    text = host_for_locale(r.host);
  } else {
    sjis_to_locale(dos_path, std::strlen(dos_path), text);
  }
  std::string line = "sekira: ";
  bool japanese = locale_is_japanese() != 0;
  if (host_name) {
    std::string copy = host_for_locale(host_name);
    if (japanese) {
      line += text + utf8_to_locale(" の修正されたテキストを ") + copy + utf8_to_locale(" に保存しました");
    } else {
      line += "the modified text of " + text + " is saved in " + copy;
    }
  } else if (japanese) {
    line += text + utf8_to_locale(" の修正されたテキストを保存できませんでした");
  } else {
    line += "the modified text of " + text + " could not be saved";
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
