#include "files/paths.h"

#include <gtest/gtest.h>

#include <cstring>

#include "system/dos_path.h"
#include "system/host_fixture.h"

namespace {

TEST(FileNameOffset, Table) {
  struct Case {
    const char* path;
    int offset;
  } cases[] = {
      {"A:\\TEXT\\MEMO.TXT", 8},
      {"A:\\MEMO.TXT", 3},
      {"A:\\", 3},
      {"A:\\DIR\\", 7},
      // 表 is 0x95 0x5C: its second byte is no separator.
      {"A:\\DIR\\\x95\x5C.TXT", 7},
      {"A:\\\x95\x5C\\X", 6},
      {"A:\\\x95\x5C", 3},
      {"B:\\A\\B\\C\\D.E", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_offset(c.path), c.offset) << c.path;
}

// Drive B: is a temporary directory with the subdirectory DOC; the host
// working directory decides the current drive and directory.
class FullPath : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  void SetUp() override {
    dir.mkdir("DOC");
    ASSERT_EQ(dos_map_drive(1, dir.path.c_str()), 0);
  }
  void TearDown() override {
    dos_reset_drives();
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
  std::string full(const char* name) {
    char d[PATH_CAPACITY];
    EXPECT_EQ(make_full_path(name, d), 0) << name;
    return d;
  }
};

TEST_F(FullPath, CurrentDirectory) {
  ASSERT_EQ(chdir(dir.host("DOC").c_str()), 0);
  EXPECT_EQ(full("memo.txt"), "B:\\DOC\\memo.txt");
  EXPECT_EQ(full("b:memo.txt"), "B:\\DOC\\memo.txt");
  EXPECT_EQ(full("sub\\x.txt"), "B:\\DOC\\sub\\x.txt");
  EXPECT_EQ(full("..\\x"), "B:\\DOC\\..\\x");
  EXPECT_EQ(full("\\x.txt"), "B:\\x.txt");
  EXPECT_EQ(full("b:"), "B:\\DOC");
}

TEST_F(FullPath, RootAsCurrentDirectory) {
  EXPECT_EQ(full("memo.txt"), "B:\\memo.txt");
  EXPECT_EQ(full("b:"), "B:\\");
  EXPECT_EQ(full("a:\\x"), "A:\\x");
}

TEST_F(FullPath, KanjiWithBackslashByteKeptWhole) {
  EXPECT_EQ(full("\x95\x5C.txt"), "B:\\\x95\x5C.txt");
  char d[PATH_CAPACITY];
  ASSERT_EQ(make_full_path("\x95\x5C.txt", d), 0);
  EXPECT_EQ(file_name_offset(d), 3);
}

TEST_F(FullPath, OtherDriveUsesItsOwnDirectory) {
  ASSERT_EQ(chdir(dir.host("DOC").c_str()), 0);
  // A: holds the working directory too (through the host root).
  std::string a = full("a:x");
  std::string expect;
  ASSERT_EQ(host_to_dos_path(dir.host("DOC").c_str(), expect), 0);
  std::string host_a = dir.host("DOC");
  EXPECT_EQ(a.substr(0, 3), "A:\\");
  EXPECT_EQ(a.substr(a.size() - 6), "\\DOC\\x");
}

TEST_F(FullPath, TooLongIsRefusedNotCut) {
  std::string name(PATH_CAPACITY - 3, 'x');
  char d[PATH_CAPACITY];
  std::memset(d, 'z', sizeof d);
  EXPECT_EQ(make_full_path(name.c_str(), d), 1);
  EXPECT_STREQ(d, "");
  std::string fits(PATH_CAPACITY - 4, 'x');  // "B:\" + name + NUL
  EXPECT_EQ(make_full_path(fits.c_str(), d), 0);
  EXPECT_EQ(std::strlen(d), static_cast<size_t>(PATH_CAPACITY - 1));
}

// A working directory deeper than a path buffer: a name relative to it is
// refused, never taken from the drive's root.
TEST_F(FullPath, ACurrentDirectoryTooDeepIsRefusedNotTakenForTheRoot) {
  const std::string part(250, 'd');
  const std::string deep = dir.mkdirs(part, 5);
  ASSERT_EQ(chdir(dir.host(deep).c_str()), 0);
  const struct {
    const char* name;
    const char* want;  // null: refused
  } cases[] = {
      {"memo.txt", nullptr},
      {"b:memo.txt", nullptr},
      {"b:", nullptr},
      {"a:memo.txt", nullptr},  // A:, the host root, holds the directory too
      {"", nullptr},
      {"\\memo.txt", "B:\\memo.txt"},    // from the root: no current directory needed
      {"a:\\memo.txt", "A:\\memo.txt"},
      {"q:memo.txt", "Q:\\memo.txt"},    // a drive that is not mapped starts from its root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char d[PATH_CAPACITY];
    std::memset(d, 'z', sizeof d);
    EXPECT_EQ(make_full_path(c.name, d), c.want ? 0 : 1);
    EXPECT_STREQ(d, c.want ? c.want : "");
  }
}

TEST(HasWildcards, Table) {
  const struct {
    const char* name;
    int16_t want;
  } cases[] = {
      {"memo.txt", 0}, {"*.txt", 1},         {"memo.tx?", 1},      {"C:\\DOC\\a*", 1},
      {"", 0},         {"\x95\x5C.txt", 0}, {"\x8E\x3F", 1},  // 0x3F can end no double-byte character
  };
  for (const auto& c : cases) EXPECT_EQ(has_wildcards(c.name), c.want) << c.name;
}

TEST_F(FullPath, FileExistsAndDrives) {
  dir.write("DOC/MEMO.TXT", "x");
  EXPECT_EQ(file_exists("B:\\DOC\\MEMO.TXT"), 1);
  EXPECT_EQ(file_exists("b:\\doc\\memo.txt"), 1);
  EXPECT_EQ(file_exists("B:\\DOC\\*.TXT"), 1);
  EXPECT_EQ(file_exists("B:\\DOC\\*.BAK"), 0);
  EXPECT_EQ(file_exists("B:\\DOC"), 0) << "a directory is no ordinary file";
  dir.write("DOC/.profile", "x");
  EXPECT_EQ(file_exists("B:\\DOC\\.profile"), 1) << "a hidden file exists all the same";
  EXPECT_EQ(file_exists("C:\\X"), 0);
  EXPECT_EQ(count_drives(), 2);
  ASSERT_EQ(dos_map_drive(4, dir.path.c_str()), 0);
  EXPECT_EQ(count_drives(), 5);
}

}  // namespace
