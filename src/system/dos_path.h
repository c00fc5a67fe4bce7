// The DOS view of the host file system: drive letters mapped to host
// directories, Shift-JIS paths with backslashes, the current drive and
// directory. A: is the host root unless mapped elsewhere.
#pragma once
#include <cstddef>
#include <string>

constexpr int DOS_MAX_DRIVES = 26;

// Maps drive `drive` (0 for A:) to the host directory `host_dir`, which is
// made absolute. 0 done, -1 when the directory cannot be resolved.
int dos_map_drive(int drive, const char* host_dir);
// Back to the single mapping A: = "/".
void dos_reset_drives();
// Host directory of a drive (0 for A:), or null when the drive is not mapped.
const char* dos_drive_root(int drive);

// The number of the highest mapped drive letter (A: alone gives 1).
int dos_drive_count();
// The drive whose mapping holds the host working directory, 0 for A:.
int dos_current_drive();
// Current directory of drive `drive_number` (1 for A:, 0 for the current
// drive) without a leading backslash, "" for the root: the host working
// directory when the drive's mapping holds it, else the root.
// 0 done, -1 for a drive that is not mapped or a result over `capacity`.
int dos_current_directory(int drive_number, char* out, std::size_t capacity);

// The host path of a DOS path (relative paths start from the current drive
// and directory). Each component that exists on the host is looked up as
// its UTF-8 name, then as raw bytes, then case-blind; a component that does
// not exist keeps the name as given (UTF-8 when it converts), so new files
// get that name. "." and ".." are resolved within the drive.
// 0 done, -1 for a drive that is not mapped.
int dos_to_host_path(const char* dos_path, std::string& host_path);
// Like dos_to_host_path, also giving the drive (0 for A:) the path is on.
int dos_to_host_path_drive(const char* dos_path, std::string& host_path, int* drive);

// The DOS view of a host path: "L:\..." in Shift-JIS on the drive whose
// mapping holds it (the longest one). A relative host path is taken from
// the host working directory. 0 done, -1 when no drive holds it.
int host_to_dos_path(const char* host_path, std::string& dos_path);

// The DOS name of one host file name: CP932 of the UTF-8 text, or the raw
// bytes when the name is not UTF-8 or has no CP932 form.
std::string dos_name_of_host(const std::string& host_name);

// A DOS path resolved on the host.
struct DosResolved {
  std::string host;  // the host path
  int drive;         // 0 for A:
  int depth;         // components below the drive's root (0: the root)
};
// dos_to_host_path with the drive and depth. 0 done, -1 as there.
int dos_resolve(const char* dos_path, DosResolved& out);

// A word or environment value in host form turned into the DOS view: UTF-8
// to Shift-JIS (raw bytes when it is not UTF-8), "/" to "\", an absolute
// host path onto its drive. 0 done, -1 when an absolute path lies on no drive.
int host_text_to_dos(const char* text, std::string& out);

// The name of the entry of the host directory `host_dir` that the DOS name
// `dos_name` (one component) finds, looked up as dos_to_host_path does; ""
// when there is none.
std::string dos_existing_host_name(const std::string& host_dir, const std::string& dos_name);

// Whether a DOS path can name a file at all: false when its final component
// is empty ("A.TXT\" or "C:") or "." or "..", which name directories.
bool dos_path_names_file(const char* dos_path);

// Case-blind equality of two DOS names (ASCII letters only; the second byte
// of a double-byte character is compared exactly).
bool dos_name_equal(const std::string& a, const std::string& b);

// `name` in the host directory `dir`, with one slash between them.
std::string host_join(const std::string& dir, const std::string& name);

// A hidden name for a new file that no other file is likely to have:
// `prefix` (starting with a dot, so that listings skip it), then eight
// random letters and digits. Creating it exclusively is still the caller's.
std::string host_fresh_name(const char* prefix);
