// The copies of modified texts kept when the terminal hangs up: their
// names, their mode, and where they go when the text's own directory takes
// no new file.
#include "system/rescue_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/host_fixture.h"
#include "system/locale_text.h"
#include "system/text_stream.h"

namespace {

class RescueFile : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  char name[RESCUE_NAME_CAPACITY];

  // Creates the copy of the text of `dos_path` in `place` and writes `bytes` into it; the
  // copy's host name, "" when none was created.
  std::string keep(const std::string& dos_path, int place, const std::string& bytes = "x\n") {
    // Creation tries the one place it is asked for and returns null if that fails; turning to the
    // temporary directory is the caller's step. On success the host name is in `name`, which the
    // next call overwrites, so keep returns it as a string of its own.
    TextStream* s = rescue_file_create(dos_path.c_str(), place, name, sizeof name);
    if (!s) return "";
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(stream_write(s, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(stream_close(s), 0);
    return name;
  }
  int mode_of(const std::string& host) {
    struct stat st;
    // lstat does not follow links, so the mode belongs to the name itself. -1 for a missing file
    // equals no real mode.
    if (lstat(host.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
  }
};

TEST_F(RescueFile, TheFirstFreeNameBesideTheFile) {
  // The plain .save is tried first, then .1, .2 and so on, and the first free one wins. With only
  // .save.1 taken, the result is therefore .save, not .save.2. A directory occupies a name just as
  // a file does.
  const struct {
    const char* what;
    // A trailing slash stands for a directory to be made; other entries become files.
    std::vector<std::string> taken;
    const char* want;
  } cases[] = {
      {"nothing there", {}, "notes.txt.save"},
      {"an earlier copy", {"notes.txt.save"}, "notes.txt.save.1"},
      {"two earlier copies", {"notes.txt.save", "notes.txt.save.1"}, "notes.txt.save.2"},
      {"a gap", {"notes.txt.save.1"}, "notes.txt.save"},
      {"a directory of the name", {"notes.txt.save/"}, "notes.txt.save.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingTempDir d;
    d.write("notes.txt", "old\r\n");
    for (const std::string& t : c.taken) {
      if (t.back() == '/') d.mkdir(t.substr(0, t.size() - 1));
      else d.write(t, "taken");
    }
    EXPECT_EQ(keep(d.dos("notes.txt"), RESCUE_BESIDE_FILE, "new\n"), d.host(c.want));
    EXPECT_EQ(d.read(c.want), "new\r\n") << "written as a DOS text file";
    EXPECT_EQ(d.read("notes.txt"), "old\r\n");
    for (const std::string& t : c.taken) {
      if (t.back() != '/') {
        EXPECT_EQ(d.read(t), "taken") << t;
      }
    }
  }
}

TEST_F(RescueFile, TheWholeHostNameAsTheFileHasIt) {
  // A name in another letter case, a raw Shift-JIS name, a hidden file and
  // one without an extension each keep their host form.
  dir.write("Mixed.Txt", "");
  // The second byte, 0x5C, is also the code of the backslash, so splitting the DOS path has to
  // treat the two bytes as one character.
  dir.write("\x95\x5C.txt", "");  // 表.txt, not UTF-8 on the host
  dir.write(".profile", "");
  dir.write("README", "");
  const struct {
    const char* dos;
    const char* want;
  } cases[] = {
      {"MIXED.TXT", "Mixed.Txt.save"},
      {"\x95\x5C.TXT", "\x95\x5C.txt.save"},
      {".profile", ".profile.save"},
      {"README", "README.save"},
      {"new.txt", "new.txt.save"},  // a new file: the name as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // The DOS name is appended as the table has it, so MIXED.TXT must be matched to Mixed.Txt by
    // the code under test.
    EXPECT_EQ(keep(dir.dos("") + "\\" + c.dos, RESCUE_BESIDE_FILE), dir.host(c.want));
  }
}

TEST_F(RescueFile, OnlyTheOwnerMayReadTheCopy) {
  dir.write("a.txt", "");
  // A file created with 0600 under this mask would end up as 0400, so the mode has to be set apart
  // from the creation.
  mode_t old = umask(0277);  // would leave the owner without write permission
  std::string copy = keep(dir.dos("a.txt"), RESCUE_BESIDE_FILE);
  // The mask belongs to the whole process, so it is put back before an assertion can leave the
  // test.
  umask(old);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(mode_of(copy), 0600);
  // With nothing masked, any bits requested for group or others would show. The first copy still
  // exists, so this one is a new file.
  old = umask(0);
  copy = keep(dir.dos("a.txt"), RESCUE_BESIDE_FILE);
  umask(old);
  EXPECT_EQ(mode_of(copy), 0600);
}

TEST_F(RescueFile, ASymbolicLinkOfTheNameIsNeverFollowed) {
  dir.write("a.txt", "");
  dir.write("target", "precious");
  ASSERT_EQ(symlink("target", dir.host("a.txt.save").c_str()), 0);
  // A check that follows links would call this name free, and creating through it would make a
  // file called nowhere. The link itself has to count as taken.
  ASSERT_EQ(symlink("nowhere", dir.host("a.txt.save.1").c_str()), 0);  // dangling
  EXPECT_EQ(keep(dir.dos("a.txt"), RESCUE_BESIDE_FILE, "copy"), dir.host("a.txt.save.2"));
  EXPECT_EQ(dir.read("target"), "precious");
  EXPECT_FALSE(dir.exists("nowhere"));
  EXPECT_EQ(dir.read("a.txt.save.2"), "copy");
}

TEST_F(RescueFile, TheTemporaryDirectoryWhenTheOwnTakesNone) {
  dir.mkdir("tmp");
  EnvValue tmpdir("TMPDIR", dir.host("tmp").c_str());
  // A new file in a directory that does not exist.
  std::string dos = dir.dos("") + "\\gone\\a.txt";
  EXPECT_EQ(keep(dos, RESCUE_BESIDE_FILE), "");
  EXPECT_EQ(keep(dos, RESCUE_IN_TEMP_DIR, "one"), dir.host("tmp/a.txt.save"));
  EXPECT_EQ(keep(dos, RESCUE_IN_TEMP_DIR, "two"), dir.host("tmp/a.txt.save.1"));
  EXPECT_EQ(dir.read("tmp/a.txt.save"), "one");
  EXPECT_EQ(mode_of(dir.host("tmp/a.txt.save.1")), 0600);
  {
    // A TMPDIR that ends in a slash must not double it in the name. The two copies above are still
    // there, hence .save.2.
    EnvValue slash("TMPDIR", (dir.host("tmp") + "/").c_str());
    EXPECT_EQ(keep(dos, RESCUE_IN_TEMP_DIR), dir.host("tmp/a.txt.save.2"));
  }
  {
    // Without TMPDIR: /tmp, under a name no other test uses.
    EnvValue none("TMPDIR", nullptr);
    // The last part of the test directory's path serves as the file name, which keeps the copy in
    // the shared /tmp apart from others.
    std::string unique = dir.path.substr(dir.path.rfind('/') + 1) + ".txt";
    std::string copy = keep(dir.dos("") + "\\gone\\" + unique, RESCUE_IN_TEMP_DIR);
    EXPECT_EQ(copy, "/tmp/" + unique + ".save");
    // This copy lies outside the test's directory and has to be removed by hand.
    unlink(copy.c_str());
  }
}

TEST_F(RescueFile, AReadOnlyDirectoryTakesNoCopy) {
  dir.mkdir("ro");
  dir.mkdir("tmp");
  // A real read-only file system is needed because root may write to a directory whatever its
  // permission bits say. Mounting takes privileges, so the test is skipped where they are lacking.
  if (mount("tmpfs", dir.host("ro").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a file system here";
  dir.write("ro/a.txt", "old");
  // Remounted only after a.txt is written, since nothing can be created there afterwards.
  bool readonly = mount(nullptr, dir.host("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (readonly) {
    EnvValue tmpdir("TMPDIR", dir.host("tmp").c_str());
    EXPECT_EQ(keep(dir.dos("ro/a.txt"), RESCUE_BESIDE_FILE), "");
    EXPECT_EQ(keep(dir.dos("ro/a.txt"), RESCUE_IN_TEMP_DIR, "kept"), dir.host("tmp/a.txt.save"));
    EXPECT_EQ(dir.read("tmp/a.txt.save"), "kept");
  }
  // Unmounted before the skip below, which returns from the test.
  umount(dir.host("ro").c_str());
  if (!readonly) GTEST_SKIP() << "cannot make the file system read-only";
}

TEST_F(RescueFile, ANameTooLongForASuffixIsShortenedInTheTemporaryDirectory) {
  dir.mkdir("tmp");
  EnvValue tmpdir("TMPDIR", dir.host("tmp").c_str());
  std::string long_name(252, 'n');  // a host name may have 255 bytes; 252 + ".save" has not
  dir.write(long_name, "");
  EXPECT_EQ(keep(dir.dos(long_name), RESCUE_BESIDE_FILE), "");
  // The base is cut to 200 bytes, so 200 + 5 = 205 fits the limit of 255 and leaves room for a
  // number. Beside the file the name is not shortened; creation fails there instead.
  EXPECT_EQ(keep(dir.dos(long_name), RESCUE_IN_TEMP_DIR), dir.host("tmp/" + std::string(200, 'n') + ".save"));
}

TEST_F(RescueFile, ANameThatDoesNotFitTheBufferLeavesNoFile) {
  dir.write("a.txt", "");
  // "a.txt.save" alone has 10 characters, so 8 bytes cannot hold the full host name. The caller
  // could not learn the name of such a file, so none may remain.
  char small[8];
  EXPECT_EQ(rescue_file_create(dir.dos("a.txt").c_str(), RESCUE_BESIDE_FILE, small, sizeof small), nullptr);
  EXPECT_FALSE(dir.exists("a.txt.save"));
}

TEST_F(RescueFile, RemovingACopy) {
  dir.write("a.txt", "");
  std::string copy = keep(dir.dos("a.txt"), RESCUE_BESIDE_FILE);
  rescue_file_remove(copy.c_str());
  EXPECT_FALSE(dir.exists("a.txt.save"));
}

// What rescue_file_report writes to standard error.
std::string report(const std::string& dos_path, const char* host_name) {
  // Whatever was buffered earlier goes to the real standard error and not into the captured text.
  std::fflush(stderr);
  int saved = dup(2);
  std::string file = "/tmp/sekira-report-" + std::to_string(getpid());
  std::FILE* f = std::fopen(file.c_str(), "w+");
  // Descriptor 2 itself is redirected, so output is caught whether it comes through stdio or a
  // direct write.
  dup2(fileno(f), 2);
  rescue_file_report(dos_path.c_str(), host_name);
  // Flushed while descriptor 2 still points at the file; after the next line it would go to the
  // real standard error.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
  // f and descriptor 2 shared one file offset, which the report left at the end of its text.
  std::rewind(f);
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  unlink(file.c_str());
  return out;
}

TEST_F(RescueFile, ReportsInTheLocalesLanguageAndEncoding) {
  dir.write("\xE8\xA1\xA8.txt", "");  // 表.txt
  std::string text = dir.dos("\xE8\xA1\xA8.txt");
  std::string copy = dir.host("\xE8\xA1\xA8.txt.save");
  // LC_ALL overrides both of these; with them cleared, the value set in each block is the one that
  // counts.
  EnvValue lc_ctype("LC_CTYPE", nullptr);
  EnvValue lang("LANG", nullptr);
  {
    EnvValue lc("LC_ALL", "C.UTF-8");
    EXPECT_EQ(report(text, copy.c_str()),
              "sekira: the modified text of " + dir.host("\xE8\xA1\xA8.txt") + " is saved in " + copy + "\n");
    // A null host name means that no copy could be made.
    EXPECT_EQ(report(text, nullptr),
              "sekira: the modified text of " + dir.host("\xE8\xA1\xA8.txt") + " could not be saved\n");
  }
  {
    EnvValue lc("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(report(text, copy.c_str()), "sekira: " + dir.host("\xE8\xA1\xA8.txt") +
                                              " の修正されたテキストを " + copy + " に保存しました\n");
    EXPECT_EQ(report(text, nullptr),
              "sekira: " + dir.host("\xE8\xA1\xA8.txt") + " の修正されたテキストを保存できませんでした\n");
  }
  {
    EnvValue lc("LC_ALL", "ja_JP.SJIS");
    std::string want_utf8 = "sekira: " + dir.host("\xE8\xA1\xA8.txt") + " の修正されたテキストを " + copy + " に保存しました\n";
    std::string want;
    // The whole line is converted, file names included, so the UTF-8 name 表 is expected in
    // Shift-JIS too.
    ASSERT_TRUE(utf8_to_sjis(want_utf8.data(), want_utf8.size(), want));
    EXPECT_EQ(report(text, copy.c_str()), want);
  }
}

}  // namespace
