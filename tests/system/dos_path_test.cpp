/*
 * Checks the translation between DOS paths and host paths in both directions, along with the
 * comparison and classification of DOS names. The fixture works in a temporary directory that is
 * also the working directory, so relative paths can be tested against it. Tests map drives onto
 * that directory or a part of it, and the mappings are reset after each one. Many names are given
 * as raw bytes, because UTF-8, CP932 and plain bytes must each find the right file.
 */
#include "system/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "system/host_fixture.h"
#include "system/limits.h"

namespace {

class DosPath : public ::testing::Test {
 protected:
  WorkingTempDir dir;
  void TearDown() override { dos_reset_drives(); }
  // A failed conversion is reported but doesn't stop the test; the caller then compares whatever
  // is in h.
  std::string host_of(const std::string& dos) {
    std::string h;
    EXPECT_EQ(dos_to_host_path(dos.c_str(), h), 0) << dos;
    return h;
  }
};

TEST_F(DosPath, ComponentLookup) {
  dir.write("\xE8\xA1\xA8.txt", "");        // 表.txt in UTF-8
  // The name on the disk is not UTF-8 here, and its second byte 0x5C has the value of a backslash,
  // so the lookup must match raw names without splitting them.
  dir.write("\x95\x5C\x8E\x9A.txt", "");    // 表示.txt as raw Shift-JIS bytes
  dir.write("Memo.Txt", "");
  dir.mkdir("Doc");
  dir.write("Doc/a", "");
  std::string base = dir.dos("");
  struct Case {
    std::string dos, host;
  } cases[] = {
      {base + "\\\x95\x5C.txt", dir.host("\xE8\xA1\xA8.txt")},
      {base + "\\\x95\x5C\x8E\x9A.txt", dir.host("\x95\x5C\x8E\x9A.txt")},
      {base + "\\MEMO.TXT", dir.host("Memo.Txt")},
      {base + "\\memo.txt", dir.host("Memo.Txt")},
      {base + "\\DOC\\A", dir.host("Doc/a")},
      // Missing names keep the name as given, in UTF-8 when it converts.
      {base + "\\NEW.TXT", dir.host("NEW.TXT")},
      {base + "\\\x8A\xBF.txt", dir.host("\xE6\xBC\xA2.txt")},
      {base + "\\DOC\\..\\MEMO.TXT", dir.host("Memo.Txt")},
      {base + "\\.\\DOC\\.\\A", dir.host("Doc/a")},
      {base + "/DOC/A", dir.host("Doc/a")},
  };
  // The cases cover both encodings on the disk, case-blind lookup at each level, "." and "..", and
  // '/' as a separator.
  for (const auto& c : cases) EXPECT_EQ(host_of(c.dos), c.host) << c.dos;
}

TEST_F(DosPath, MappedDriveAndItsRoot) {
  dir.mkdir("sub");
  dir.write("sub/x", "");
  ASSERT_EQ(dos_map_drive(1, dir.host("sub").c_str()), 0);
  EXPECT_EQ(host_of("B:\\X"), dir.host("sub/x"));
  // The two ".." would climb above sub on the host; at the root of B: they have no effect, so the
  // result is still sub/x.
  EXPECT_EQ(host_of("b:\\..\\..\\x"), dir.host("sub/x")) << ".. stops at the drive's root";
  // A: is there from the start, and mapping number 1 adds B:.
  EXPECT_EQ(dos_drive_count(), 2);
  std::string h;
  EXPECT_EQ(dos_to_host_path("C:\\X", h), -1);
  // A drive needs an existing directory: neither a missing name nor a plain file is accepted.
  EXPECT_EQ(dos_map_drive(3, dir.host("none").c_str()), -1);
  EXPECT_EQ(dos_map_drive(3, dir.host("sub/x").c_str()), -1) << "a file is no drive";
}

TEST_F(DosPath, CurrentDriveAndDirectory) {
  dir.mkdir("DOC");
  dir.mkdir("DOC/\xE8\xA1\xA8");
  ASSERT_EQ(dos_map_drive(1, dir.path.c_str()), 0);
  ASSERT_EQ(chdir(dir.host("DOC/\xE8\xA1\xA8").c_str()), 0);
  // A: holds this directory too, as the host's root; B: is chosen because its root is nearer.
  EXPECT_EQ(dos_current_drive(), 1);
  char cur[PATH_CAPACITY];
  // Drives are numbered differently here: 0 is the current drive and 2 is B:, whereas
  // dos_map_drive and dos_current_drive use 1 for B:.
  ASSERT_EQ(dos_current_directory(0, cur, sizeof cur), 0);
  EXPECT_STREQ(cur, "DOC\\\x95\x5C");
  ASSERT_EQ(dos_current_directory(2, cur, sizeof cur), 0);
  EXPECT_STREQ(cur, "DOC\\\x95\x5C");
  EXPECT_EQ(dos_current_directory(3, cur, sizeof cur), -1) << "C: is not mapped";
  // The path takes six bytes and its closing null one more, so a buffer of 4 can't hold it.
  EXPECT_EQ(dos_current_directory(2, cur, 4), -1) << "too small a buffer";
  // Relative DOS paths start from there.
  EXPECT_EQ(host_of("x.txt"), dir.host("DOC/\xE8\xA1\xA8/x.txt"));
  EXPECT_EQ(host_of("..\\y"), dir.host("DOC/y"));
  // A leading backslash means the root of the current drive B:, which is the temporary directory
  // and not the host's root.
  EXPECT_EQ(host_of("\\z"), dir.host("z"));
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  ASSERT_EQ(dos_current_directory(2, cur, sizeof cur), 0);
  // At the drive's root the directory is empty, without a backslash.
  EXPECT_STREQ(cur, "");
}

TEST_F(DosPath, HostToDos) {
  ASSERT_EQ(dos_map_drive(3, dir.path.c_str()), 0);
  dir.mkdir("\xE8\xA1\xA8");
  std::string d;
  ASSERT_EQ(host_to_dos_path("/", d), 0);
  EXPECT_EQ(d, "A:\\");
  ASSERT_EQ(host_to_dos_path("/usr/bin", d), 0);
  EXPECT_EQ(d, "A:\\usr\\bin");
  ASSERT_EQ(host_to_dos_path(dir.host("\xE8\xA1\xA8/a.txt").c_str(), d), 0);
  EXPECT_EQ(d, "D:\\\x95\x5C\\a.txt") << "the longest mapping wins";
  // Neither x nor y exists: a relative host path starts from the working directory, and ".." is
  // resolved without x being there.
  ASSERT_EQ(host_to_dos_path("x/../y", d), 0);
  EXPECT_EQ(d, "D:\\y");
  // Names without a CP932 form stay raw bytes.
  ASSERT_EQ(host_to_dos_path(dir.host("\xF0\x9F\x98\x80").c_str(), d), 0);
  EXPECT_EQ(d, "D:\\\xF0\x9F\x98\x80");
  // Created only now, so the conversion above worked on a name that didn't exist; the way back
  // must find the file by its raw bytes.
  dir.write("\xF0\x9F\x98\x80", "");
  EXPECT_EQ(host_of(d), dir.host("\xF0\x9F\x98\x80"));
}

TEST_F(DosPath, HostWordsToDosView) {
  struct Case {
    const char* host;
    std::string dos;
  } cases[] = {
      {"a.txt", "a.txt"},
      {"dir/\xE8\xA1\xA8.txt", "dir\\\x95\x5C.txt"},
      {"a:\\cfg", "a:\\cfg"},
      {"-t4", "-t4"},
      {"/etc/x", "A:\\etc\\x"},
      {"\x95\x5C", "\x95\x5C"},  // not UTF-8: taken as it is
  };
  // Relative words stay relative and change only their separators and encoding, an absolute host
  // path gains its drive, and words already in DOS form or options pass unchanged.
  for (const auto& c : cases) {
    std::string out;
    ASSERT_EQ(host_text_to_dos(c.host, out), 0) << c.host;
    EXPECT_EQ(out, c.dos) << c.host;
  }
  dos_reset_drives();
  // A: now covers only the temporary directory, so no drive is left that reaches /etc.
  ASSERT_EQ(dos_map_drive(0, dir.path.c_str()), 0);
  std::string out;
  EXPECT_EQ(host_text_to_dos("/etc/x", out), -1) << "no drive holds it";
}

TEST_F(DosPath, YenSignInAHostNameIsNoSeparator) {
  // The literal is split because a hex escape takes all the hex digits that follow, and "100"
  // would become part of it.
  const std::string yen_name = "\xC2\xA5" "100.txt";  // ¥100.txt
  const std::string dos_name = "\x81\x8F" "100.txt";  // ￥100.txt
  dir.write(yen_name, "");
  EXPECT_EQ(dos_name_of_host(yen_name), dos_name);
  EXPECT_EQ(host_of(dir.dos("") + "\\" + dos_name), dir.host(yen_name));
  std::string d;
  ASSERT_EQ(host_to_dos_path(dir.host(yen_name).c_str(), d), 0);
  EXPECT_EQ(d, dir.dos("") + "\\" + dos_name);
  ASSERT_EQ(host_text_to_dos(yen_name.c_str(), d), 0);
  EXPECT_EQ(d, dos_name);
  // The converted name must lead back to the same file, also as a relative path.
  EXPECT_EQ(host_of(d), dir.host(yen_name));
}

TEST(DosNames, CaseBlindEquality) {
  EXPECT_TRUE(dos_name_equal("memo.txt", "MEMO.TXT"));
  // A name that is only the beginning of the other isn't equal to it.
  EXPECT_FALSE(dos_name_equal("memo.txt", "MEMO.TX"));
  // The second byte of a double-byte character is compared exactly:
  // 0x83 0x61 and 0x83 0x41 are different katakana.
  EXPECT_FALSE(dos_name_equal("\x83" "a", "\x83" "A"));
  // Case folding resumes after the double-byte character: its second byte must match exactly,
  // while the b that follows may differ in case.
  EXPECT_TRUE(dos_name_equal("\x83" "a" "b", "\x83" "a" "B"));
  // A raw host name may end in a lone lead byte.
  EXPECT_TRUE(dos_name_equal("a\x95", "A\x95"));
  EXPECT_FALSE(dos_name_equal("a\x95", "a\x96"));
}

TEST(DosPathNames, AFinalComponentThatNamesNoFile) {
  const struct {
    const char* path;
    bool names_file;
  } cases[] = {
      {"A:\\DOC\\MEMO.TXT", true}, {"MEMO.TXT", true},       {"A:MEMO.TXT", true},
      {".profile", true},            {"A:\\..x", true},        {"A:\\DOC\\\x95\x5C", true},  // 表: 0x5C second byte
      {"A:\\DOC\\", false},        {"MEMO.TXT\\", false},   {"MEMO.TXT\\\\", false},
      {"MEMO.TXT\\.", false},       {"MEMO.TXT/", false},     {"DOC\\..", false},
      {".", false},                  {"..", false},            {"A:", false},
      {"", false},                   {"A:\\", false},
  };
  // Decided from the text alone, as these paths need not exist. A separator, "." or ".." at the
  // end, or nothing after the drive, names no file, while "..x" is an ordinary name.
  for (const auto& c : cases) EXPECT_EQ(dos_path_names_file(c.path), c.names_file) << c.path;
}

TEST_F(DosPath, ExistingHostNameOfADosName) {
  dir.write("Memo.Txt", "");
  dir.write("\x83\x81\x83\x82.txt", "");  // メモ.txt, raw Shift-JIS
  dir.write("\xE8\xA1\xA8.txt", "");       // 表.txt, UTF-8
  // The answer is the spelling on the disk, not the one asked for.
  EXPECT_EQ(dos_existing_host_name(dir.path, "MEMO.TXT"), "Memo.Txt");
  EXPECT_EQ(dos_existing_host_name(dir.path, "Memo.Txt"), "Memo.Txt");
  EXPECT_EQ(dos_existing_host_name(dir.path, "\x83\x81\x83\x82.TXT"), "\x83\x81\x83\x82.txt");
  // A CP932 name finds the UTF-8 file, and the host's own bytes are returned.
  EXPECT_EQ(dos_existing_host_name(dir.path, "\x95\x5C.TXT"), "\xE8\xA1\xA8.txt");
  // No match gives an empty string rather than the name asked for.
  EXPECT_EQ(dos_existing_host_name(dir.path, "MEMO.BAK"), "");
}

}  // namespace
