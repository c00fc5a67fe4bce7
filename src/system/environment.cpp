/*
 * Answers environment lookups from the host's variables, keeping each result in static storage
 * that a later call for the same thing overwrites.
 */
#include "system/environment.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "system/dos_path.h"

namespace {
// Map nodes stay put as names are added, so pointers returned for other names survive.
std::map<std::string, std::string> values;
std::string comspec;
std::string temp_dir;
}  // namespace

const char* host_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  temp_dir = tmp && *tmp ? tmp : "/tmp";
  if (temp_dir.size() > 1 && temp_dir.back() == '/') temp_dir.pop_back();
  return temp_dir.c_str();
}

const char* host_comspec() {
  if (const char* c = std::getenv("COMSPEC")) {
    comspec = c;
  } else if (const char* sh = std::getenv("SHELL"); sh && *sh) {
    comspec = sh;
  } else {
    comspec = "/bin/sh";
  }
  return comspec.c_str();
}

const char* dos_getenv(const char* name) {
  const char* host = std::strcmp(name, "COMSPEC") == 0 ? host_comspec() : std::getenv(name);
  if (!host) return nullptr;
  std::string dos;
  // An absolute path on no drive is passed on in host form, not reported as unset.
  if (host_text_to_dos(host, dos) != 0) dos = host;
  std::string& slot = values[name];
  slot = dos;
  return slot.c_str();
}
