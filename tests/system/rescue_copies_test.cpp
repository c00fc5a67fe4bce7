// The copies kept while a text is edited: where they go, how a later copy
// replaces an earlier one, that only this run's own files are ever written
// or removed, and which copy an opening finds.
#include "system/rescue_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "system/host_fixture.h"

namespace {

// The snapshots of these tests are the copies' bytes themselves.
void as_they_are(const std::string& snapshot, std::string& bytes) { bytes = snapshot; }

// Each test gets a directory with an empty tmp inside it as TMPDIR, so copies that fall back there
// can be seen and stay apart from the real temporary directory. Texts are known by number, 0 or 1
// here, and what the run remembers about their copies outlives a test.
class RescueCopies : public ::testing::Test {
 protected:
  TempDir dir;
  EnvValue tmpdir{"TMPDIR", nullptr};

  void SetUp() override {
    dir.mkdir("tmp");
    setenv("TMPDIR", dir.host("tmp").c_str(), 1);
  }
  // Makes the run forget its copies, or the next test would begin with text 0 already owning one.
  // The files themselves stay on disk.
  void TearDown() override { rescue_copy_reset(); }

  // Writes `bytes` as the copy of text 0 (the file `rel`) and waits for
  // the helper: its result.
  int copy(const std::string& rel, const std::string& bytes, int text = 0) {
    // Start, wait and result belong in this order: the work goes on in the background, and a
    // result can be fetched once. If nothing was started there is nothing to wait for, and -1 is
    // returned.
    int started = rescue_copy_start(text, dir.dos(rel).c_str(), std::string(bytes), as_they_are);
    if (started != COPY_STARTED) return -1;
    rescue_copy_wait(text);
    return rescue_copy_result(text);
  }
  ino_t inode(const std::string& rel) {
    // lstat looks at the name itself, so a link put in place of a copy would show its own inode. 0
    // stands for a missing file.
    struct stat st;
    return lstat(dir.host(rel).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  int mode_of(const std::string& rel) {
    struct stat st;
    // The mask drops the file type and keeps the permission bits, so the value compares directly
    // with 0600; -1 matches no mode.
    return lstat(dir.host(rel).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  // The names in a directory of the test, sorted.
  std::vector<std::string> names(const std::string& rel = "") {
    std::vector<std::string> out;
    DIR* d = opendir(rel.empty() ? dir.path.c_str() : dir.host(rel).c_str());
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
    // readdir gives names in no fixed order, and the tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
  }
  void set_mtime(const std::string& rel, long seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, dir.host(rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
};

TEST_F(RescueCopies, ALaterCopyReplacesTheFirstUnderItsName) {
  dir.write("a.txt", "old\r\n");
  ASSERT_EQ(copy("a.txt", "one\r\n"), COPY_DONE);
  EXPECT_EQ(rescue_copy_name(0), dir.host("a.txt.save"));
  EXPECT_EQ(dir.read("a.txt.save"), "one\r\n");
  EXPECT_EQ(mode_of("a.txt.save"), 0600);
  // The inode tells a new file renamed into place from the old one overwritten, which the bytes
  // alone cannot show.
  ino_t first = inode("a.txt.save");

  ASSERT_EQ(copy("a.txt", "two\r\n"), COPY_DONE);
  EXPECT_EQ(dir.read("a.txt.save"), "two\r\n");
  EXPECT_EQ(mode_of("a.txt.save"), 0600);
  // A new file renamed over the old one: a reader of the old sees it whole.
  EXPECT_NE(inode("a.txt.save"), first);
  EXPECT_EQ(dir.read("a.txt"), "old\r\n") << "the file itself is not touched";
  EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "a.txt.save", "tmp"})) << "no file of the writing stays";

  ino_t second = inode("a.txt.save");
  EXPECT_EQ(copy("a.txt", "two\r\n"), COPY_DONE);
  EXPECT_EQ(inode("a.txt.save"), second) << "the bytes of the last copy are not written again";
  EXPECT_EQ(copy("a.txt", "three\r\n"), COPY_DONE);
  EXPECT_EQ(dir.read("a.txt.save"), "three\r\n");
}

TEST_F(RescueCopies, FilesNotOfThisRunAreNeverWrittenOrRemoved) {
  const struct {
    const char* what;
    bool symlink;  // a symbolic link at NAME.save, else the user's own file
  } cases[] = {{"the user's own copy", false}, {"a symbolic link", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    setenv("TMPDIR", dir.host("tmp").c_str(), 1);
    here.write("a.txt", "text\r\n");
    here.write("target", "the link's target\r\n");
    if (c.symlink) {
      ASSERT_EQ(symlink(here.host("target").c_str(), here.host("a.txt.save").c_str()), 0);
    } else {
      here.write("a.txt.save", "mine\r\n");
    }
    // Started by hand because copy() works in the fixture's directory, while each case has its own
    // so that no files carry over.
    ASSERT_EQ(rescue_copy_start(0, here.dos("a.txt").c_str(), "edited\r\n", as_they_are), COPY_STARTED);
    rescue_copy_wait(0);
    ASSERT_EQ(rescue_copy_result(0), COPY_DONE);
    EXPECT_EQ(rescue_copy_name(0), here.host("a.txt.save.1"));
    EXPECT_EQ(here.read("a.txt.save.1"), "edited\r\n");
    // Removes .save.1 and leaves .save alone; it also frees text 0 for the next case.
    rescue_copy_discard(0);
    EXPECT_FALSE(here.exists("a.txt.save.1"));
    EXPECT_EQ(here.read(c.symlink ? "target" : "a.txt.save"), c.symlink ? "the link's target\r\n" : "mine\r\n");
    EXPECT_TRUE(here.exists("a.txt.save"));
  }
}

TEST_F(RescueCopies, ACopyTakenOverByAnotherFileIsLeftToIt) {
  dir.write("a.txt", "text\r\n");
  ASSERT_EQ(copy("a.txt", "one\r\n"), COPY_DONE);
  // Someone removes it and puts a file of their own under the name.
  unlink(dir.host("a.txt.save").c_str());
  // The name is the one the run used, but the file is another, so ownership cannot rest on the
  // name. The next copy has to move on to .save.1.
  dir.write("a.txt.save", "theirs\r\n");
  ASSERT_EQ(copy("a.txt", "two\r\n"), COPY_DONE);
  EXPECT_EQ(rescue_copy_name(0), dir.host("a.txt.save.1"));
  EXPECT_EQ(dir.read("a.txt.save"), "theirs\r\n");
  // And when ours goes away, nothing is removed under its name later.
  unlink(dir.host("a.txt.save.1").c_str());
  dir.write("a.txt.save.1", "also theirs\r\n");
  rescue_copy_discard(0);
  EXPECT_EQ(dir.read("a.txt.save.1"), "also theirs\r\n");
}

TEST_F(RescueCopies, TheTemporaryDirectoryWhenTheOwnTakesNoneAndABeepWhenNoneDoes) {
  // A new text in a directory that does not exist.
  std::string dos = dir.dos("") + "\\gone\\a.txt";
  ASSERT_EQ(rescue_copy_start(0, dos.c_str(), "kept\r\n", as_they_are), COPY_STARTED);
  rescue_copy_wait(0);
  ASSERT_EQ(rescue_copy_result(0), COPY_DONE);
  EXPECT_EQ(rescue_copy_name(0), dir.host("tmp/a.txt.save"));
  EXPECT_EQ(dir.read("tmp/a.txt.save"), "kept\r\n");
  rescue_copy_discard(0);
  EXPECT_EQ(names("tmp"), std::vector<std::string>{});

  // Now neither the text's directory nor the temporary one exists, so no place is left and the
  // copy fails.
  setenv("TMPDIR", dir.host("also-gone").c_str(), 1);
  ASSERT_EQ(rescue_copy_start(0, dos.c_str(), "lost\r\n", as_they_are), COPY_STARTED);
  rescue_copy_wait(0);
  EXPECT_EQ(rescue_copy_result(0), COPY_FAILED);
  EXPECT_EQ(rescue_copy_result(0), COPY_PENDING) << "a result is given once";
  EXPECT_STREQ(rescue_copy_name(0), "");
}

TEST_F(RescueCopies, ACopyFollowsItsTextAndOneTakenOverGoesWithIt) {
  dir.write("a.txt", "text\r\n");
  ASSERT_EQ(copy("a.txt", "one\r\n", 1), COPY_DONE);
  // Text 0 takes over the file and text 1 is left with none. Without the move, the next copy of
  // text 0 would find a.txt.save taken and go to .save.1.
  rescue_copy_move(1, 0);
  EXPECT_STREQ(rescue_copy_name(1), "");
  EXPECT_EQ(rescue_copy_name(0), dir.host("a.txt.save"));
  ASSERT_EQ(copy("a.txt", "two\r\n", 0), COPY_DONE);
  EXPECT_EQ(dir.read("a.txt.save"), "two\r\n") << "replaced, not a second copy";

  dir.write("b.txt.save.4", "earlier run\r\n");
  // After adoption a file from an earlier run counts as this run's own: the next copy replaces
  // .save.4 instead of starting at .save, and discarding removes it.
  rescue_copy_adopt(1, dir.host("b.txt.save.4").c_str());
  EXPECT_EQ(rescue_copy_name(1), dir.host("b.txt.save.4"));
  ASSERT_EQ(copy("b.txt", "edited\r\n", 1), COPY_DONE);
  EXPECT_EQ(dir.read("b.txt.save.4"), "edited\r\n");
  rescue_copy_discard_all();
  // tmp comes from SetUp; both copies are gone, the adopted one included.
  EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "tmp"}));
}

TEST_F(RescueCopies, AnOpeningFindsTheNewestCopyNotOlderThanTheFile) {
  // A copy counts if its time is equal to or later than the file's, and without a file any copy
  // will do. Among several the time decides, not the number: .save.3 at 300 beats .save.12 at 250.
  // The suffix has to be a plain number, so .01, a bare dot and .bak are passed over.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, long>> files;  // name, modification time; "" for a.txt itself
    std::string found;
  } cases[] = {
      {"none", {{"a.txt", 100}}, ""},
      {"one newer", {{"a.txt", 100}, {"a.txt.save", 200}}, "a.txt.save"},
      {"one older", {{"a.txt", 100}, {"a.txt.save", 50}}, ""},
      {"the same time", {{"a.txt", 100}, {"a.txt.save", 100}}, "a.txt.save"},
      {"the newest of several", {{"a.txt", 100}, {"a.txt.save", 200}, {"a.txt.save.3", 300}, {"a.txt.save.12", 250}},
       "a.txt.save.3"},
      {"no file", {{"a.txt.save.1", 5}}, "a.txt.save.1"},
      {"names that are no copies",
       {{"a.txt", 100}, {"a.txt.save.bak", 200}, {"a.txt.save.01", 200}, {"a.txt.save.", 200}, {"a.txt.saved", 200},
        {"b.txt.save", 200}, {".a.txt.save.Xy12Zq", 200}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    for (const auto& [name, time] : c.files) {
      here.write(name, "x");
      // Set after the write, which would otherwise leave the current time on the file.
      struct timespec times[2] = {{time, 0}, {time, 0}};
      utimensat(AT_FDCWD, here.host(name).c_str(), times, 0);
    }
    EXPECT_EQ(rescue_copy_find(here.host("a.txt")), c.found.empty() ? "" : here.host(c.found));
  }
}

TEST_F(RescueCopies, AnOpeningSkipsLinksAndThisRunsOwnCopies) {
  dir.write("a.txt", "text\r\n");
  // An old time makes whatever is written next newer than the text, so an empty result cannot come
  // from age.
  set_mtime("a.txt", 100);
  dir.write("elsewhere", "x");
  ASSERT_EQ(symlink(dir.host("elsewhere").c_str(), dir.host("a.txt.save").c_str()), 0);
  EXPECT_EQ(rescue_copy_find(dir.host("a.txt")), "");
  // The link occupies a.txt.save, so the run's own copy goes to .save.1.
  ASSERT_EQ(copy("a.txt", "ours\r\n"), COPY_DONE);
  EXPECT_EQ(rescue_copy_name(0), dir.host("a.txt.save.1"));
  EXPECT_EQ(rescue_copy_find(dir.host("a.txt")), "") << "the text open in the other window is this run's";
  // Once the run has forgotten it, the same file is found like a copy left by an earlier run.
  rescue_copy_reset();
  EXPECT_EQ(rescue_copy_find(dir.host("a.txt")), dir.host("a.txt.save.1"));
}

}  // namespace
