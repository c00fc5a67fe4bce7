// Saving never loses the old file: a save that fails at any step, on a full
// disk or a sick one, leaves the disk as it was; a save goes to the host
// file the name resolves to, beside it, and never into something that is
// not a regular file.
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/loader.h"
#include "files/writer.h"
#include "support/program_state.h"
#include "support/text_build.h"
#include "system/critical.h"
#include "system/host_fault.h"
#include "system/host_fixture.h"

namespace {

// What a directory holds, to see that a failed save changed nothing: each
// name with its kind, bytes (or link target) and inode.
struct Entry {
  char kind;  // 'f' file, 'd' directory, 'l' link, '?' other
  std::string bytes;
  ino_t inode;
  bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

Listing list_dir(const std::string& dir) {
  Listing out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry en{'?', "", st.st_ino};
    if (S_ISREG(st.st_mode)) {
      en.kind = 'f';
      std::ifstream in(path, std::ios::binary);
      en.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (S_ISDIR(st.st_mode)) {
      en.kind = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      en.kind = 'l';
      char buf[PATH_MAX];
      ssize_t n = readlink(path.c_str(), buf, sizeof buf);
      en.bytes.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    out[name] = en;
  }
  closedir(d);
  return out;
}

void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string names(const Listing& l) {
  std::string out;
  for (const auto& [name, e] : l) out += (out.empty() ? "" : " ") + name;
  return out;
}

// `n` lines of 40 characters and CR LF: 42 bytes a line.
std::string lines(int n, const std::string& word) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string line = word + " " + std::to_string(i);
    line.resize(40, '.');
    out += line + "\r\n";
  }
  return out;
}

// The file's lines as the store holds them, for build_text.
std::string as_desc(const std::string& crlf) {
  std::string out;
  for (std::size_t at = 0; at < crlf.size();) {
    std::size_t end = crlf.find("\r\n", at);
    out += crlf.substr(at, end - at) + "$|";
    at = end + 2;
  }
  return out;
}

class SafeSave : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  void TearDown() override {
    host_fault_clear();
    set_critical_handler(nullptr);
    reset_program_state();
  }
  // Saves the text `desc` as `name` (relative to the directory, DOS form).
  int save(const std::string& desc, const std::string& name) {
    build_text(0, desc);
    error_code = 0;
    int rc = save_text_file(slots[0].first, slots[0].line_count, (dir.dos("") + "\\" + name).c_str(), 8, SHIFT_JIS_FORM);
    EXPECT_EQ(critical_error_flag, 0);
    return rc;
  }
};

// ---- the save fails at each of its steps ----

TEST_F(SafeSave, AFailureAtAnyStepChangesNothing) {
  int raised = 0;
  static int* seen;
  seen = &raised;
  struct Case {
    const char* what;
    HostCall call;
    int skip;
    int err;
    int result;
    int error;
  } cases[] = {
      {"the new file cannot be created", HOST_CREATE, 0, ENOSPC, 1, ERR_OPEN},
      {"the directory is out of room for names", HOST_CREATE, 0, EDQUOT, 1, ERR_OPEN},
      {"the disk is full at the first write", HOST_WRITE, 0, ENOSPC, 1, ERR_WRITE},
      {"the disk is full at the last write", HOST_WRITE, 1, ENOSPC, 1, ERR_CLOSE},
      // The failed write counts, after the handler's message.
      {"a write fails with an I/O error", HOST_WRITE, 0, EIO, 1, ERR_WRITE},
      {"syncing the new file fails", HOST_FSYNC, 0, ENOSPC, 1, ERR_CLOSE},
      {"syncing fails with an I/O error", HOST_FSYNC, 0, EIO, 1, ERR_CLOSE},
      {"the new file cannot take the name", HOST_RENAME, 0, EBUSY, 1, ERR_CLOSE},
      {"the new file cannot take the name, I/O error", HOST_RENAME, 0, EIO, 1, ERR_CLOSE},
  };
  // More than one buffer, so that the first write fails before the end.
  const std::string text = as_desc(lines(2000, "new"));
  set_critical_handler([](const CriticalError&) {
    ++*seen;
    critical_error_flag = 1;
    return static_cast<int>(CRITICAL_FAIL);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a.txt", lines(90, "old"));
    dir.write("a.BAK", "older\r\n");
    Listing before = list_dir(dir.path);
    host_fault_fail(c.call, c.skip, c.err);
    raised = 0;
    EXPECT_EQ(save(text, "a.txt"), c.result);
    host_fault_clear();
    EXPECT_EQ(error_code, c.error);
    EXPECT_EQ(raised > 0, c.err == EIO) << "an I/O error is the critical error of the disk";
    EXPECT_EQ(list_dir(dir.path), before) << names(list_dir(dir.path));
  }
}

TEST_F(SafeSave, StepsThatMayFailWithoutHarm) {
  struct Case {
    const char* what;
    HostCall call;
    int skip;
    int err;
    const char* backup;  // the backup's bytes afterwards
  } cases[] = {
      // Without hard links the old file is renamed to the backup first.
      {"no hard links", HOST_LINK, 0, EPERM, "old\r\n"},
      // The directory's own sync comes after the file's.
      {"the directory cannot be synced", HOST_FSYNC, 1, EINVAL, "old\r\n"},
      // The old file's second name cannot become the backup: none is made.
      {"the backup name is taken by nothing we may replace", HOST_RENAME, 1, EBUSY, "older\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("a.txt", "old\r\n");
    dir.write("a.BAK", "older\r\n");
    host_fault_fail(c.call, c.skip, c.err);
    EXPECT_EQ(save("new$|", "a.txt"), 0);
    host_fault_clear();
    EXPECT_EQ(dir.read("a.txt"), "new\r\n");
    EXPECT_EQ(dir.read("a.BAK"), c.backup);
    EXPECT_EQ(names(list_dir(dir.path)), "a.BAK a.txt");
  }
}

// Without hard links the old file has left its name when the new file
// fails to take it; it is put back.
TEST_F(SafeSave, WithoutHardLinksAFailedRenamePutsTheOldFileBack) {
  dir.write("a.txt", "old\r\n");
  host_fault_fail(HOST_LINK, 0, EPERM);
  host_fault_fail(HOST_RENAME, 1, EBUSY, 1);
  EXPECT_EQ(save("new$|", "a.txt"), 1);
  EXPECT_EQ(error_code, ERR_CLOSE);
  EXPECT_EQ(dir.read("a.txt"), "old\r\n");
  EXPECT_EQ(names(list_dir(dir.path)), "a.txt");
}

// ---- the full disk ----

// The sequence of a user on a nearly full disk: the save fails, is tried
// again and fails again; the old file is never touched. Once there is
// room, the save works and the old file becomes the backup.
void full_disk_sequence(const std::string& dir, const std::string& dos_dir,
                        const std::function<void(bool)>& disk_full) {
  const std::string original = lines(90, "original");
  ASSERT_EQ(original.size(), 3780u);
  std::string typed;
  for (int i = 0; i < 150; ++i) typed += "typed line " + std::to_string(i) + "\r\n";
  const std::string text = as_desc(original + typed);
  const std::string name = dos_dir + "\\a.txt";
  auto write = [&](const std::string& rel, const std::string& bytes) {
    std::ofstream(dir + "/" + rel, std::ios::binary) << bytes;
  };

  struct Start {
    const char* what;
    std::function<void()> make;
  } starts[] = {
      {"no backup yet", [] {}},
      {"an older backup", [&] { write("a.BAK", "older\r\n"); }},
      {"a directory named a.BAK", [&] {
         ::mkdir((dir + "/a.BAK").c_str(), 0755);
         write("a.BAK/inside", "kept");
       }},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.what);
    shell("rm -rf '" + dir + "'/a.*");
    write("a.txt", original);
    s.make();
    disk_full(true);
    Listing before = list_dir(dir);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      build_text(0, text);
      error_code = 0;
      EXPECT_EQ(save_text_file(slots[0].first, slots[0].line_count, name.c_str(), 8, SHIFT_JIS_FORM), 1);
      EXPECT_EQ(error_code, ERR_CLOSE) << "the last buffer fails when the file is closed";
      EXPECT_EQ(critical_error_flag, 0);
      EXPECT_EQ(list_dir(dir), before) << names(list_dir(dir));
    }
    disk_full(false);
    build_text(0, text);
    ASSERT_EQ(save_text_file(slots[0].first, slots[0].line_count, name.c_str(), 8, SHIFT_JIS_FORM), 0);
    Listing after = list_dir(dir);
    EXPECT_EQ(after["a.txt"].bytes, original + typed);
    if (std::string(s.what) == "a directory named a.BAK") {
      // The directory cannot become the backup: the save stands without one.
      EXPECT_EQ(after["a.BAK"].kind, 'd');
      std::ifstream in(dir + "/a.BAK/inside");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    } else {
      EXPECT_EQ(after["a.BAK"].bytes, original);
      EXPECT_EQ(after["a.BAK"].inode, before["a.txt"].inode) << "the old file itself is the backup";
    }
    EXPECT_EQ(names(after), "a.BAK a.txt");
  }
}

TEST_F(SafeSave, FullDiskThroughTheFaultHook) {
  full_disk_sequence(dir.path, dir.dos(""), [](bool full) { host_fault_space(full ? 4096 : -1); });
}

// A real small disk where the host lets this process mount one.
struct SmallDisk {
  std::string path;
  bool mounted = false;
  explicit SmallDisk(const std::string& at) : path(at) {
    ::mkdir(path.c_str(), 0755);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted) umount(path.c_str());
  }
};

TEST_F(SafeSave, FullDiskOnASmallFileSystem) {
  SmallDisk disk(dir.host("disk"));
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  // 64 kB are 16 pages: the filler leaves a page for a.txt and one more,
  // less than the new text needs.
  std::string filler = disk.path + "/.filler";
  full_disk_sequence(disk.path, dir.dos("disk"), [&](bool full) {
    if (full) {
      std::ofstream(filler, std::ios::binary) << std::string(14 * 4096, 'f');
    } else {
      unlink(filler.c_str());
    }
  });
}

// A write-protected disk: creating the new file raises the critical
// error (once, as the handler fails it); the save then gives the open
// error and the file is as it was.
TEST_F(SafeSave, AWriteProtectedDiskRaisesOnceAndKeepsTheFile) {
  SmallDisk disk(dir.host("ro"));
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  dir.write("ro/a.txt", "old");
  ASSERT_EQ(mount(nullptr, disk.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  static std::vector<int> codes;
  codes.clear();
  set_critical_handler([](const CriticalError& e) {
    codes.push_back(e.code);
    critical_error_flag = 1;
    return static_cast<int>(CRITICAL_FAIL);
  });
  EXPECT_EQ(save("new", "ro\\a.txt"), 1);
  EXPECT_EQ(error_code, ERR_OPEN);
  EXPECT_EQ(codes, std::vector<int>{0});
  EXPECT_EQ(names(list_dir(disk.path)), "a.txt");
  EXPECT_EQ(dir.read("ro/a.txt"), "old");
}

// ---- names ----

TEST_F(SafeSave, TheHostFileTheNameFindsIsSavedUnderItsOwnName) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // files there, each holding "old"
    std::string name;                 // as typed (DOS form)
    std::string saved, backup;        // host names afterwards
    std::string listing;
  } cases[] = {
      {"letter case", {"a.txt"}, "A.TXT", "a.txt", "a.BAK", "a.BAK a.txt"},
      {"an older backup in other letters goes", {"a.txt", "a.bak"}, "A.TXT", "a.txt", "a.BAK", "a.BAK a.txt"},
      {"mixed case", {"ReadMe.Txt"}, "README.TXT", "ReadMe.Txt", "ReadMe.BAK", "ReadMe.BAK ReadMe.Txt"},
      // メモ.txt with a raw Shift-JIS host name, and in UTF-8.
      {"raw Shift-JIS", {"\x83\x81\x83\x82.txt"}, "\x83\x81\x83\x82.TXT", "\x83\x81\x83\x82.txt",
       "\x83\x81\x83\x82.BAK", "\x83\x81\x83\x82.BAK \x83\x81\x83\x82.txt"},
      {"UTF-8", {"\xE3\x83\xA1\xE3\x83\xA2.txt"}, "\x83\x81\x83\x82.txt", "\xE3\x83\xA1\xE3\x83\xA2.txt",
       "\xE3\x83\xA1\xE3\x83\xA2.BAK", "\xE3\x83\xA1\xE3\x83\xA2.BAK \xE3\x83\xA1\xE3\x83\xA2.txt"},
      {"its own backup in other letters", {"x.bak"}, "X.BAK", "x.bak", "", "x.bak"},
      {"a new file takes the name as typed", {}, "New.Txt", "New.Txt", "", "New.Txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("rm -rf '" + dir.path + "'/*");
    for (const std::string& f : c.before) dir.write(f, "old");
    ASSERT_EQ(save("new", c.name), 0);
    EXPECT_EQ(dir.read(c.saved), "new");
    if (!c.backup.empty()) {
      EXPECT_EQ(dir.read(c.backup), "old");
    }
    EXPECT_EQ(names(list_dir(dir.path)), c.listing);
  }
}

// Each file saved in turn over an old version holding its own name: which
// backup each old version ends up in, in each backup form.
TEST_F(SafeSave, BackupNamesInEachForm) {
  struct Case {
    const char* what;
    std::vector<std::string> saved;  // host names, saved in this order
    std::string dos, whole, none;    // the listings afterwards, each backup as name=old contents
  } cases[] = {
      {"one dot", {"memo.txt"}, "memo.BAK=memo.txt", "memo.txt.BAK=memo.txt", ""},
      {"two dots", {"novel.v2.txt"}, "novel.v2.BAK=novel.v2.txt", "novel.v2.txt.BAK=novel.v2.txt", ""},
      {"two versions side by side", {"novel.v2.txt", "novel.v1.txt"},
       "novel.v1.BAK=novel.v1.txt novel.v2.BAK=novel.v2.txt",
       "novel.v1.txt.BAK=novel.v1.txt novel.v2.txt.BAK=novel.v2.txt", ""},
      {"no dot", {"README"}, "README.BAK=README", "README.BAK=README", ""},
      {"a leading dot", {".profile"}, ".profile.BAK=.profile", ".profile.BAK=.profile", ""},
      {"a leading dot and an extension", {".memo.txt"}, ".memo.BAK=.memo.txt", ".memo.txt.BAK=.memo.txt", ""},
      {".BAK itself", {"MEMO.BAK"}, "", "MEMO.BAK.BAK=MEMO.BAK", ""},
      // メモ.txt under a raw Shift-JIS host name: the backup's name is raw too.
      {"raw Shift-JIS", {"\x83\x81\x83\x82.txt"}, "\x83\x81\x83\x82.BAK=\x83\x81\x83\x82.txt",
       "\x83\x81\x83\x82.txt.BAK=\x83\x81\x83\x82.txt", ""},
      // The DOS rule: the second save's backup takes the first one's name.
      {"disp.c beside disp.h", {"disp.c", "disp.h"}, "disp.BAK=disp.h", "disp.c.BAK=disp.c disp.h.BAK=disp.h", ""},
  };
  const struct {
    const char* what;
    int16_t form;
  } forms[] = {{"dos", BACKUP_DOS}, {"whole name", BACKUP_WHOLE_NAME}, {"none", BACKUP_NONE}};
  for (const auto& f : forms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.what) + ": " + c.what);
      shell("rm -rf '" + dir.path + "'/* '" + dir.path + "'/.[!.]*");
      for (const std::string& name : c.saved) dir.write(name, name);
      backup_form = f.form;
      for (const std::string& name : c.saved) ASSERT_EQ(save("new", name), 0);
      backup_form = BACKUP_DOS;
      std::string backups;
      for (const auto& [name, e] : list_dir(dir.path)) {
        bool saved = std::find(c.saved.begin(), c.saved.end(), name) != c.saved.end();
        if (saved) {
          EXPECT_EQ(e.bytes, "new") << name;
        } else {
          backups += (backups.empty() ? "" : " ") + name + "=" + e.bytes;
        }
      }
      EXPECT_EQ(backups, f.form == BACKUP_DOS ? c.dos : f.form == BACKUP_WHOLE_NAME ? c.whole : c.none);
    }
  }
}

TEST_F(SafeSave, ALinkIsKeptAndItsTargetSavedBesideItself) {
  struct Case {
    const char* what;
    std::string link;  // the link's contents
  } cases[] = {
      {"relative link", "sub/real.md"},
      {"absolute link", ""},  // filled below
      {"link to a link", "hop"},
  };
  cases[1].link = dir.host("sub/real.md");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("rm -rf '" + dir.path + "'/*");
    dir.mkdir("sub");
    dir.write("sub/real.md", "old\r\n");
    ASSERT_EQ(symlink("sub/real.md", dir.host("hop").c_str()), 0);
    ASSERT_EQ(symlink(c.link.c_str(), dir.host("link.txt").c_str()), 0);
    ASSERT_EQ(save("new$|", "link.txt"), 0);
    Listing top = list_dir(dir.path);
    EXPECT_EQ(names(top), "hop link.txt sub");
    EXPECT_EQ(top["link.txt"].kind, 'l');
    EXPECT_EQ(top["link.txt"].bytes, c.link);
    Listing sub = list_dir(dir.host("sub"));
    EXPECT_EQ(names(sub), "real.BAK real.md");
    EXPECT_EQ(sub["real.md"].bytes, "new\r\n");
    EXPECT_EQ(sub["real.BAK"].bytes, "old\r\n");
  }
}

TEST_F(SafeSave, WhatIsNoRegularFileIsNeverWritten) {
  dir.mkdir("dir");
  ASSERT_EQ(mkfifo(dir.host("pipe").c_str(), 0666), 0);
  ASSERT_EQ(symlink("missing", dir.host("dangling").c_str()), 0);
  ASSERT_EQ(symlink("dir", dir.host("to-dir").c_str()), 0);
  ASSERT_EQ(symlink("pipe", dir.host("to-pipe").c_str()), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock_path = dir.host("sock");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  dir.write("a.txt", "old");
  Listing before = list_dir(dir.path);
  for (const char* name : {"dir", "pipe", "dangling", "to-dir", "to-pipe", "sock", "a.txt\\", "a.txt\\.",
                           "a.txt\\\\", "dir\\..", "."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(save("new", name), 1);
    EXPECT_EQ(error_code, ERR_OPEN);
    EXPECT_EQ(list_dir(dir.path), before);
  }
  close(sock);
  build_text(0, "new");
  EXPECT_EQ(save_text_file(slots[0].first, slots[0].line_count, "A:\\DEV\\NULL", 8, SHIFT_JIS_FORM), 1);
  EXPECT_EQ(error_code, ERR_OPEN);
}

TEST_F(SafeSave, AFileWithoutWritePermissionIsRefused) {
  struct Case {
    mode_t mode;
    bool saved;  // as the superuser, whom any write bit lets write
  } cases[] = {
      {0444, false}, {0400, false}, {0555, false}, {0000, false},
      {0644, true},  {0464, true},  {0446, true},  {0200, true},
  };
  if (geteuid() != 0) GTEST_SKIP() << "the table is the superuser's";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dir.write("a.txt", "old");
    ASSERT_EQ(chmod(dir.host("a.txt").c_str(), c.mode), 0);
    ASSERT_EQ(symlink("a.txt", dir.host("link").c_str()), 0);
    for (const char* name : {"a.txt", "link"}) {
      SCOPED_TRACE(name);
      Listing before = list_dir(dir.path);
      EXPECT_EQ(save("new", name), c.saved ? 0 : 1);
      if (c.saved) {
        EXPECT_EQ(dir.read("a.txt"), "new");
        EXPECT_EQ(dir.read("a.BAK"), "old");
        struct stat st;
        ASSERT_EQ(stat(dir.host("a.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << "the bits are kept";
        unlink(dir.host("a.BAK").c_str());
        dir.write("a.txt", "old");
      } else {
        EXPECT_EQ(error_code, ERR_OPEN);
        EXPECT_EQ(list_dir(dir.path), before);
      }
    }
    unlink(dir.host("link").c_str());
    unlink(dir.host("a.txt").c_str());
  }
}

TEST_F(SafeSave, TheOwnerIsKeptWhereTheHostAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  dir.write("a.txt", "old");
  ASSERT_EQ(chown(dir.host("a.txt").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(dir.host("a.txt").c_str(), 04640), 0);
  ASSERT_EQ(save("new", "a.txt"), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.host("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 04640u) << "the set-user-ID bit survives the change of owner";
}

// A directory that takes no new file: the old file is written over in
// place, as DOS would, and no backup can be made there.
TEST_F(SafeSave, ADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  dir.write("a.txt", "old");
  dir.write("a.BAK", "older");
  struct stat before;
  ASSERT_EQ(stat(dir.host("a.txt").c_str(), &before), 0);
  for (int err : {EACCES, EPERM}) {
    host_fault_fail(HOST_CREATE, 0, err, 1);
    ASSERT_EQ(save("new", "a.txt"), 0) << err;
    struct stat after;
    ASSERT_EQ(stat(dir.host("a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.read("a.txt"), "new");
    EXPECT_EQ(dir.read("a.BAK"), "older");
    EXPECT_EQ(names(list_dir(dir.path)), "a.BAK a.txt");
  }
  // A new file cannot be made there at all.
  host_fault_fail(HOST_CREATE, 0, EACCES, 1);
  EXPECT_EQ(save("new", "b.txt"), 1);
  EXPECT_EQ(error_code, ERR_OPEN);
  EXPECT_EQ(names(list_dir(dir.path)), "a.BAK a.txt");
}

// The same as an ordinary user, where the host's own permissions say no:
// a directory without write permission, and someone else's file in a
// directory with the sticky bit. Run in a child that gives up root.
TEST_F(SafeSave, AsAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  struct Case {
    const char* what;
    mode_t dir_mode;
    uid_t owner;
    mode_t file_mode;
    int exit_code;        // 0 saved, 10 + the error code
    const char* bytes;    // a.txt afterwards
    bool same_file;       // written in place (or not at all)
    uid_t owner_after;
    const char* listing;
  } cases[] = {
      {"no write permission on the directory", 0555, 65534, 0644, 0, "new", true, 65534, "a.txt"},
      {"someone else's file under the sticky bit", 01777, 0, 0666, 0, "new", true, 0, "a.txt"},
      {"the user's own read-only file", 0777, 65534, 0444, 10 + ERR_OPEN, "old", true, 65534, "a.txt"},
      {"someone else's file without write bits for others", 0777, 0, 0664, 10 + ERR_OPEN, "old", true, 0,
       "a.txt"},
      // Saved safely; the host lets no one give the new file to its owner.
      {"someone else's file that others may write", 0777, 0, 0646, 0, "new", false, 65534, "a.BAK a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.mkdir("d");
    dir.write("d/a.txt", "old");
    ASSERT_EQ(chown(dir.host("d/a.txt").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(dir.host("d/a.txt").c_str(), c.file_mode), 0);
    ASSERT_EQ(chmod(dir.host("d").c_str(), c.dir_mode), 0);
    struct stat before;
    ASSERT_EQ(stat(dir.host("d/a.txt").c_str(), &before), 0);
    std::string name = dir.dos("d") + "\\a.txt";
    pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
      build_text(0, "new");
      int rc = save_text_file(slots[0].first, slots[0].line_count, name.c_str(), 8, SHIFT_JIS_FORM);
      _exit(rc == 1 ? 10 + error_code : rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    EXPECT_EQ(dir.read("d/a.txt"), c.bytes);
    struct stat after;
    ASSERT_EQ(stat(dir.host("d/a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.same_file);
    EXPECT_EQ(after.st_uid, c.owner_after);
    EXPECT_EQ(names(list_dir(dir.host("d"))), c.listing);
    chmod(dir.host("d").c_str(), 0755);
    shell("rm -rf '" + dir.host("d") + "'");
  }
}

// The backup's name may hold a link: the link is replaced, never followed.
TEST_F(SafeSave, ALinkNamedLikeTheBackupIsReplaced) {
  dir.write("a.txt", "old");
  dir.write("elsewhere", "untouched");
  ASSERT_EQ(symlink("elsewhere", dir.host("a.BAK").c_str()), 0);
  ASSERT_EQ(save("new", "a.txt"), 0);
  Listing l = list_dir(dir.path);
  EXPECT_EQ(l["a.BAK"].kind, 'f');
  EXPECT_EQ(l["a.BAK"].bytes, "old");
  EXPECT_EQ(l["elsewhere"].bytes, "untouched");
  EXPECT_EQ(l["a.txt"].bytes, "new");
}

// While the new text is written, the old file has its name; the new file
// is not readable by others before it gets the old file's bits.
TEST_F(SafeSave, TheNewFileIsPrivateUntilItTakesTheName) {
  dir.write("a.txt", "old");
  ASSERT_EQ(chmod(dir.host("a.txt").c_str(), 0644), 0);
  static std::string seen_dir;
  static std::vector<std::string> seen;
  seen_dir = dir.path;
  seen.clear();
  // A critical error while writing lets the test look at the directory.
  set_critical_handler([](const CriticalError&) {
    for (const auto& [name, e] : list_dir(seen_dir)) {
      struct stat st;
      lstat((seen_dir + "/" + name).c_str(), &st);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %o", name == "a.txt" ? "a.txt" : "new", st.st_mode & 0777);
      seen.push_back(buf + std::string(" ") + e.bytes);
    }
    return static_cast<int>(CRITICAL_RETRY);
  });
  host_fault_fail(HOST_WRITE, 0, EIO, 1);
  ASSERT_EQ(save("new", "a.txt"), 0) << "retried, then saved";
  ASSERT_EQ(seen.size(), 2u);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen[0], "a.txt 644 old");
  EXPECT_EQ(seen[1], "new 600 ");
  EXPECT_EQ(dir.read("a.txt"), "new");
}

// The whole editor on a nearly full small disk, as a user meets it: 150
// lines typed, F2 S Y, the error report, F2 S Y again. The file is the old
// one throughout; once there is room, the same keys save it.
TEST(SafeSaveProcess, FullDiskAsTheUserMeetsIt) {
  WorkingTempDir dir;
  SmallDisk disk(dir.host("disk"));
  if (!disk.mounted) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const std::string original = lines(90, "original");
  dir.write("disk/a.txt", original);
  dir.write("disk/.filler", std::string(14 * 4096, 'f'));
  std::string keys, typed;
  for (int i = 0; i < 150; ++i) {
    keys += "typed line " + std::to_string(i) + "<CR>";
    typed += "typed line " + std::to_string(i) + "\r\n";
  }
  keys += "<F2>SY<DUMP><ESC><F2>SY<DUMP><ESC>";
  dir.write("keys", keys);
  RunResult r = run_program(dir.host("disk"),
                            {"--keys=" + dir.host("keys"), "--screen=" + dir.host("screen"), "-s", "a.txt"});
  // A run that reported errors says so to the script that ran it.
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.err, "sekira: ファイルがクローズできません\nsekira: ファイルがクローズできません\n");
  std::string screens = dir.read("screen");
  std::size_t first = screens.find("ファイルがクローズできません");
  ASSERT_NE(first, std::string::npos) << screens;
  EXPECT_NE(screens.find("ファイルがクローズできません", first + 1), std::string::npos)
      << "the second save fails too";
  Listing l = list_dir(disk.path);
  EXPECT_EQ(names(l), ".filler a.txt");
  EXPECT_EQ(l["a.txt"].bytes, original);

  unlink(dir.host("disk/.filler").c_str());
  dir.write("keys", keys.substr(0, keys.find("<DUMP>")));
  r = run_program(dir.host("disk"), {"--keys=" + dir.host("keys"), "-s", "a.txt"});
  EXPECT_EQ(r.exit_code, 3);
  l = list_dir(disk.path);
  EXPECT_EQ(names(l), "a.BAK a.txt");
  EXPECT_EQ(l["a.txt"].bytes, typed + original);
  EXPECT_EQ(l["a.BAK"].bytes, original);
}

}  // namespace
