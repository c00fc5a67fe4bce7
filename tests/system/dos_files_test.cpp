/*
 * Checks searching, testing, renaming, deleting and classifying files by DOS paths against a real
 * directory on the host. The fixture fills a fresh directory for each test and keeps its DOS path
 * in d, to which the tests append names. Most searches go through listing, which turns the results
 * into one string, so that order, spelling and directories are compared together. Mapped drives
 * are shared state and are reset after each test.
 */
#include "system/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "system/dos_path.h"
#include "system/host_fixture.h"

namespace {

// Runs a search to its end and joins the names with blanks, a backslash after each directory. An
// error from the first call ends the loop just as the last match does, so "" alone doesn't tell
// the two apart.
std::string listing(const std::string& pattern, int attribute) {
  std::string out;
  DosFind f;
  for (int rc = dos_find_first(pattern.c_str(), attribute, &f); rc == 0; rc = dos_find_next(&f)) {
    if (!out.empty()) out += ' ';
    out += f.name;
    if (f.attribute & DOS_ATTR_DIRECTORY) out += '\\';
  }
  // A search that has run out must have let go of its state by itself, without dos_find_close.
  EXPECT_EQ(f.state, nullptr);
  return out;
}

class DosFiles : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  std::string d;  // the DOS path of the temporary directory
  void SetUp() override {
    dir.write("b.txt", "bb");
    dir.write("A.TXT", "a");
    dir.write(".hidden", "");
    dir.mkdir("DOC");
    dir.mkdir(".git");
    // In CP932 this character is 0x95 0x5C, and its second byte has the value of a backslash, so
    // code that splits paths byte by byte would cut the name in two.
    dir.write("\xE8\xA1\xA8.TXT", "");  // 表.TXT
    dir.write("noext", "");
    // The dangling link and the pipe are neither plain files nor directories; the listings below
    // expect them to be left out.
    symlink("missing", dir.host("dangling").c_str());
    mkfifo(dir.host("pipe").c_str(), 0644);
    d = dir.dos("");
  }
  // Mappings outlive the fixture object, so a B: left by one test would still be there in the
  // next.
  void TearDown() override { dos_reset_drives(); }
};

TEST_F(DosFiles, FindInNameOrder) {
  EXPECT_EQ(listing(d + "\\*.*", DOS_ATTR_DIRECTORY), ".\\ ..\\ A.TXT b.txt DOC\\ noext \x95\x5C.TXT");
  // The directory attribute adds entries to the plain files and doesn't restrict the search to
  // directories: without it only ".", ".." and DOC drop out.
  EXPECT_EQ(listing(d + "\\*.*", 0), "A.TXT b.txt noext \x95\x5C.TXT");
  EXPECT_EQ(listing(d + "\\*.txt", DOS_ATTR_DIRECTORY), "A.TXT b.txt \x95\x5C.TXT");
  EXPECT_EQ(listing(d + "\\?.TXT", 0), "A.TXT b.txt \x95\x5C.TXT") << "a double-byte character is one";
  EXPECT_EQ(listing(d + "\\B.*", 0), "b.txt");
  EXPECT_EQ(listing(d + "\\*", 0), "A.TXT b.txt noext \x95\x5C.TXT");
  EXPECT_EQ(listing(d + "\\a.txt", 0), "A.TXT");
  // The name "dangling" matches D* as well, but only DOC is expected.
  EXPECT_EQ(listing(d + "\\D*", DOS_ATTR_DIRECTORY), "DOC\\");
  EXPECT_EQ(listing(d + "\\D*", 0), "");
  // A pattern ending in a dot asks for an empty extension.
  EXPECT_EQ(listing(d + "\\*.", DOS_ATTR_DIRECTORY), ".\\ ..\\ DOC\\ noext");
  EXPECT_EQ(listing(d + "\\*.", 0), "noext");
  EXPECT_EQ(listing(d + "\\N*.", 0), "noext");
  EXPECT_EQ(listing(d + "\\NOEXT.", 0), "noext");
  EXPECT_EQ(listing(d + "\\A*.", 0), "");
  EXPECT_EQ(listing(d + "\\b.", 0), "") << "b.txt has an extension";
  // Dot-names are hidden entries: listed only when the search asks for them.
  EXPECT_EQ(listing(d + "\\*.*", DOS_ATTR_HIDDEN), ".hidden A.TXT b.txt noext \x95\x5C.TXT");
  EXPECT_EQ(listing(d + "\\.*", DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY), ".\\ ..\\ .git\\ .hidden");
  // Giving the exact name doesn't replace the hidden attribute.
  EXPECT_EQ(listing(d + "\\.hidden", 0), "");
}

TEST_F(DosFiles, FindDetails) {
  DosFind f;
  ASSERT_EQ(dos_find_first((d + "\\b.txt").c_str(), 0, &f), 0);
  EXPECT_EQ(f.size, 2u);
  EXPECT_EQ(f.attribute, DOS_ATTR_ARCHIVE);
  EXPECT_EQ(dos_find_next(&f), DOS_ERR_NO_MORE_FILES);
  ASSERT_EQ(dos_find_first((d + "\\.hidden").c_str(), DOS_ATTR_HIDDEN, &f), 0);
  EXPECT_EQ(f.attribute, DOS_ATTR_ARCHIVE | DOS_ATTR_HIDDEN);
  // The search was stopped after its first match, so its state has to be released by hand.
  dos_find_close(&f);
  // A directory without a match and a directory that doesn't exist give different errors.
  EXPECT_EQ(dos_find_first((d + "\\*.BAK").c_str(), 0, &f), DOS_ERR_NO_MORE_FILES);
  EXPECT_EQ(dos_find_first((d + "\\NONE\\*.*").c_str(), 0, &f), DOS_ERR_PATH_NOT_FOUND);
  // A search stopped early is closed explicitly.
  ASSERT_EQ(dos_find_first((d + "\\*.*").c_str(), 0, &f), 0);
  dos_find_close(&f);
  EXPECT_EQ(f.state, nullptr);
}

TEST_F(DosFiles, DriveRootHasNoDotEntries) {
  // Drive numbers count from 0 here, so 1 is B:, and the temporary directory becomes its root.
  ASSERT_EQ(dos_map_drive(1, dir.path.c_str()), 0);
  EXPECT_EQ(listing("B:\\*.*", DOS_ATTR_DIRECTORY), "A.TXT b.txt DOC\\ noext \x95\x5C.TXT");
  EXPECT_EQ(listing("B:\\DOC\\*.*", DOS_ATTR_DIRECTORY), ".\\ ..\\");
  ASSERT_EQ(chdir(dir.host("DOC").c_str()), 0);
  // DOC is empty, so a relative search there finds just the two dot entries.
  EXPECT_EQ(listing("*.*", DOS_ATTR_DIRECTORY), ".\\ ..\\");
  // A drive letter without a backslash starts from the current directory, DOC, so ".." leads to
  // the root of B:.
  EXPECT_EQ(listing("B:..\\*.txt", 0), "A.TXT b.txt \x95\x5C.TXT");
}

TEST_F(DosFiles, NamesThatADosPathCannotSplit) {
  // The yen sign is a character of the name, not the backslash that CP932
  // puts at its place; a host name with a real backslash is not listed.
  dir.write("DOC/\xC2\xA5" "100.txt", "yen");  // ¥100.txt
  dir.write("DOC/a\\b", "");
  // The file named a\b is on the disk but missing here, since its name would read as a directory
  // and a file.
  EXPECT_EQ(listing(d + "\\DOC\\*.*", 0), "\x81\x8F" "100.txt");
  EXPECT_EQ(dos_file_exists((d + "\\DOC\\\x81\x8F" "100.txt").c_str()), 1);
  EXPECT_EQ(dos_rename((d + "\\DOC\\\x81\x8F" "100.txt").c_str(), (d + "\\DOC\\y.txt").c_str()), 0);
  EXPECT_EQ(dir.read("DOC/y.txt"), "yen");
}

TEST_F(DosFiles, DeleteRenameExists) {
  EXPECT_EQ(dos_file_exists((d + "\\A.TXT").c_str()), 1);
  EXPECT_EQ(dos_file_exists((d + "\\a.txt").c_str()), 1);
  // A directory exists on the host but doesn't count as a file.
  EXPECT_EQ(dos_file_exists((d + "\\DOC").c_str()), 0);
  EXPECT_EQ(dos_file_exists((d + "\\*.TXT").c_str()), 0) << "no wildcards here";

  EXPECT_EQ(dos_rename((d + "\\A.TXT").c_str(), (d + "\\B.TXT").c_str()), DOS_ERR_ACCESS_DENIED)
      << "b.txt exists (case-blind)";
  // The refused rename must leave its source as it was.
  EXPECT_EQ(dir.read("A.TXT"), "a");
  EXPECT_EQ(dos_rename((d + "\\A.TXT").c_str(), (d + "\\A.BAK").c_str()), 0);
  EXPECT_FALSE(dir.exists("A.TXT"));
  EXPECT_EQ(dir.read("A.BAK"), "a");
  EXPECT_EQ(dos_rename((d + "\\NONE").c_str(), (d + "\\X").c_str()), DOS_ERR_FILE_NOT_FOUND);
  ASSERT_EQ(dos_map_drive(1, dir.host("DOC").c_str()), 0);
  // Both names lie in the same temporary directory on the host; the rename is refused because the
  // DOS drives differ, since d was taken before B: was mapped.
  EXPECT_EQ(dos_rename((d + "\\b.txt").c_str(), "B:\\b.txt"), DOS_ERR_NOT_SAME_DEVICE);

  // The file is A.BAK on the disk, so deletion looks names up case-blind as well.
  EXPECT_EQ(dos_delete((d + "\\a.bak").c_str()), 0);
  EXPECT_FALSE(dir.exists("A.BAK"));
  // A missing file in an existing directory and a missing directory are told apart by their
  // errors.
  EXPECT_EQ(dos_delete((d + "\\a.bak").c_str()), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_delete((d + "\\NONE\\x").c_str()), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_delete((d + "\\DOC").c_str()), DOS_ERR_ACCESS_DENIED);
  EXPECT_TRUE(dir.exists("DOC"));
}

TEST_F(DosFiles, WhatANameNames) {
  // Links are judged by what they lead to: to-file counts as a file and to-dir doesn't. The
  // dangling link is still OTHER and not NONE, because its name is taken.
  ASSERT_EQ(symlink("b.txt", dir.host("to-file").c_str()), 0);
  ASSERT_EQ(symlink("DOC", dir.host("to-dir").c_str()), 0);
  const struct {
    std::string path;
    int kind;
  } cases[] = {
      {d + "\\b.txt", DOS_KIND_FILE},
      {d + "\\B.TXT", DOS_KIND_FILE},
      {d + "\\.hidden", DOS_KIND_FILE},
      {d + "\\to-file", DOS_KIND_FILE},
      {d + "\\none", DOS_KIND_NONE},
      {d + "\\none\\x", DOS_KIND_NONE},
      {d + "\\b.txt\\x", DOS_KIND_NONE},
      {d + "\\DOC", DOS_KIND_OTHER},
      {d + "\\to-dir", DOS_KIND_OTHER},
      {d + "\\pipe", DOS_KIND_OTHER},
      {d + "\\dangling", DOS_KIND_OTHER},
      {"A:\\DEV\\NULL", DOS_KIND_OTHER},
      {d + "\\b.txt\\", DOS_KIND_OTHER},
      {d + "\\b.txt\\.", DOS_KIND_OTHER},
      {d + "\\b.txt\\\\", DOS_KIND_OTHER},
      {d + "\\DOC\\..", DOS_KIND_OTHER},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_file_kind(c.path.c_str()), c.kind) << c.path;
}

// "b.txt\" resolves to b.txt on the host, but names no file.
TEST_F(DosFiles, ANameThatNamesNoFileIsNeitherDeletedNorRenamed) {
  for (const char* name : {"\\b.txt\\", "\\b.txt\\.", "\\b.txt\\\\"}) {
    EXPECT_EQ(dos_delete((d + name).c_str()), DOS_ERR_PATH_NOT_FOUND) << name;
    EXPECT_EQ(dos_rename((d + name).c_str(), (d + "\\c.txt").c_str()), DOS_ERR_PATH_NOT_FOUND) << name;
    // The bad name is tried as the target as well, where accepting it could replace b.txt with the
    // contents of A.TXT.
    EXPECT_EQ(dos_rename((d + "\\A.TXT").c_str(), (d + name).c_str()), DOS_ERR_PATH_NOT_FOUND) << name;
  }
  EXPECT_EQ(dir.read("b.txt"), "bb");
  EXPECT_EQ(dir.read("A.TXT"), "a");
  EXPECT_FALSE(dir.exists("c.txt"));
}

// Read-only by the permission bits, for the superuser as well: a file the
// editor would refuse to save over.
TEST_F(DosFiles, ReadOnlyAttributeFollowsTheWriteBits) {
  // Only the write bits count: 0200 can't be read by its owner but isn't read-only, while 0444 and
  // 0400 are.
  for (mode_t mode : {0444, 0400, 0644, 0200}) {
    ASSERT_EQ(chmod(dir.host("b.txt").c_str(), mode), 0);
    DosFind f;
    ASSERT_EQ(dos_find_first((d + "\\b.txt").c_str(), 0, &f), 0);
    EXPECT_EQ((f.attribute & DOS_ATTR_READ_ONLY) != 0, (mode & 0222) == 0) << mode;
    dos_find_close(&f);
  }
}

}  // namespace
