// What a text remembers of its file: whether a later look at the file sees
// it changed, replaced, removed or created, also when a change kept its
// size and modification time; and the hash of its bytes, however they
// come in parts.
#include "system/file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "system/host_fixture.h"
#include "system/text_stream.h"

namespace {

uint64_t hash_whole(const std::string& bytes) {
  ContentHash h;
  content_hash_start(&h);
  content_hash_add(&h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return content_hash_value(&h);
}

// The stamp a read stream takes of `dos`, read to its end as the loader
// reads it.
FileStamp stamp_by_reading(const std::string& dos) {
  FileStamp stamp;
  file_stamp_none(&stamp);
  TextStream* in = stream_open_read(dos.c_str());
  EXPECT_NE(in, nullptr) << dos;
  if (!in) return stamp;
  while (stream_getc(in) >= 0) {
  }
  stream_read_stamp(in, &stamp);
  stream_close(in);
  return stamp;
}

// Sets the modification time of `host` to `sec` seconds and `nsec`.
void set_mtime(const std::string& host, int64_t sec, int64_t nsec) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(sec), static_cast<long>(nsec)}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0) << host;
}

// A hash of the same bytes handed on in any parts is the same; one byte
// more, less or different gives another.
TEST(ContentHash, AnySplitOfTheSameBytesGivesTheSameHash) {
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string bytes(random() % 300, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 4);  // few values: near misses
    const uint64_t whole = hash_whole(bytes);
    ContentHash h;
    content_hash_start(&h);
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t n = std::min<std::size_t>(random() % 70, bytes.size() - at);
      content_hash_add(&h, reinterpret_cast<const unsigned char*>(bytes.data()) + at, n);
      at += n;
    }
    EXPECT_EQ(content_hash_value(&h), whole);
    EXPECT_EQ(h.length, bytes.size());
    if (bytes.empty()) continue;
    std::string other = bytes;
    other[random() % other.size()] ^= static_cast<char>(1 + random() % 3);
    EXPECT_NE(hash_whole(other), whole);
    EXPECT_NE(hash_whole(bytes + '\0'), whole) << "a trailing zero byte is no padding";
    EXPECT_NE(hash_whole(bytes.substr(1)), whole);
  }
}

// Every way a file can differ from its stamp, looked at as a save does.
TEST(FileStamp, AChangedReplacedRemovedOrCreatedFileIsSeen) {
  TempDir dir;
  const std::string name = "f.txt";
  struct Case {
    const char* what;
    void (*change)(const TempDir& d);
    int want;
  } cases[] = {
      {"untouched", [](const TempDir&) {}, 0},
      {"appended to", [](const TempDir& d) { d.write("f.txt", "one\r\ntwo\r\nmore\r\n"); }, 1},
      {"cut shorter", [](const TempDir& d) { d.write("f.txt", "one\r\n"); }, 1},
      {"rewritten with the same bytes, a later time",
       [](const TempDir& d) {
         d.write("f.txt", "one\r\ntwo\r\n");
         set_mtime(d.host("f.txt"), 2000000000, 5);
       },
       1},
      {"replaced by another file of the same bytes",
       [](const TempDir& d) {
         struct stat st;
         stat(d.host("f.txt").c_str(), &st);
         d.write("g.txt", "one\r\ntwo\r\n");
         set_mtime(d.host("g.txt"), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
         std::rename(d.host("g.txt").c_str(), d.host("f.txt").c_str());
       },
       1},
      {"removed", [](const TempDir& d) { unlink(d.host("f.txt").c_str()); }, 1},
      {"its directory gone", [](const TempDir& d) { std::system(("rm -rf '" + d.host("sub") + "'").c_str()); }, 1},
      {"a directory in its place",
       [](const TempDir& d) {
         unlink(d.host("f.txt").c_str());
         d.mkdir("f.txt");
       },
       1},
      // A name that cannot be looked at (here a loop of links) counts as a
      // change: the save asks rather than guess.
      {"no longer to be examined",
       [](const TempDir& d) {
         unlink(d.host("f.txt").c_str());
         symlink("f.txt", d.host("f.txt").c_str());
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf '" + dir.host("f.txt") + "' '" + dir.host("sub") + "'").c_str());
    dir.mkdir("sub");
    const bool in_sub = std::string(c.what) == "its directory gone";
    const std::string rel = in_sub ? "sub/" + name : name;
    dir.write(rel, "one\r\ntwo\r\n");
    set_mtime(dir.host(rel), 1500000000, 123456789);  // long ago: not racy
    FileStamp stamp = stamp_by_reading(dir.dos(rel));
    ASSERT_EQ(stamp.exists, 1);
    EXPECT_FALSE(file_stamp_racy(&stamp));
    c.change(dir);
    EXPECT_EQ(file_changed_since(dir.dos(rel).c_str(), &stamp), c.want);
  }
}

TEST(FileStamp, ATextWithoutAFileSeesOneCreated) {
  TempDir dir;
  FileStamp none;
  file_stamp_none(&none);
  EXPECT_EQ(file_changed_since(dir.dos("new.txt").c_str(), &none), 0);
  EXPECT_EQ(file_changed_since(dir.dos("nodir/new.txt").c_str(), &none), 0);
  dir.write("new.txt", "");
  EXPECT_EQ(file_changed_since(dir.dos("new.txt").c_str(), &none), 1);
}

// A change within the time stamps' granularity keeps size and time: the
// bytes tell it, and only then are they read.
TEST(FileStamp, AChangeThatKeptSizeAndTimeIsFoundByTheBytes) {
  TempDir dir;
  const struct {
    const char* what;
    const char* now;  // the file's bytes after the change, same size
    int want;
  } cases[] = {
      {"other bytes", "one\r\nTWO\r\n", 1},
      {"the same bytes again", "one\r\ntwo\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("f.txt", "one\r\ntwo\r\n");
    FileStamp stamp = stamp_by_reading(dir.dos("f.txt"));
    ASSERT_TRUE(file_stamp_racy(&stamp)) << "a file written just now";
    ASSERT_EQ(stamp.hash_known, 1);
    dir.write("f.txt", c.now);
    set_mtime(dir.host("f.txt"), stamp.mtime_sec, stamp.mtime_nsec);
    EXPECT_EQ(file_changed_since(dir.dos("f.txt").c_str(), &stamp), c.want);
  }
}

// A stamp whose file's time lies well before the look is trusted on size
// and time alone: the ordinary save reads nothing more.
TEST(FileStamp, OnlyATimeCloseToTheLookIsRacy) {
  const struct {
    const char* what;
    int64_t mtime_sec, mtime_nsec, taken_sec, taken_nsec;
    bool racy;
  } cases[] = {
      {"a second before, nanoseconds kept", 100, 5, 101, 5, false},
      {"a twentieth of a second before", 100, 5, 100, 50000005, true},
      {"whole seconds, one before", 100, 0, 101, 0, true},
      {"whole seconds, three before", 100, 0, 103, 0, false},
      {"in the future", 200, 5, 100, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileStamp s;
    file_stamp_none(&s);
    s.exists = 1;
    s.mtime_sec = c.mtime_sec;
    s.mtime_nsec = c.mtime_nsec;
    s.taken_sec = c.taken_sec;
    s.taken_nsec = c.taken_nsec;
    EXPECT_EQ(file_stamp_racy(&s), c.racy);
  }
}

// A save's stamp is the file as written, with the hash of its bytes; a
// look that found them the same again lets the next look trust the time.
TEST(FileStamp, ASavedFileIsStampedAsWritten) {
  TempDir dir;
  dir.write("f.txt", "old");
  TextStream* out = stream_open_save(dir.dos("f.txt").c_str());
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(stream_write(out, "a\nb\n", 4), 0);
  FileStamp stamp;
  ASSERT_EQ(stream_commit_save(out, &stamp), 0);
  ASSERT_EQ(dir.read("f.txt"), "a\r\nb\r\n");
  EXPECT_EQ(stamp.exists, 1);
  EXPECT_EQ(stamp.size, 6);
  EXPECT_EQ(stamp.hash_known, 1);
  EXPECT_EQ(stamp.hash, hash_whole("a\r\nb\r\n"));
  struct stat st;
  ASSERT_EQ(stat(dir.host("f.txt").c_str(), &st), 0);
  EXPECT_EQ(stamp.inode, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(file_changed_since(dir.dos("f.txt").c_str(), &stamp), 0);
  // A racy stamp found the same again well after the file's time: from
  // then on size and time are enough.
  stamp.mtime_sec -= 5;
  stamp.taken_sec = stamp.mtime_sec;
  stamp.taken_nsec = stamp.mtime_nsec;
  set_mtime(dir.host("f.txt"), stamp.mtime_sec, stamp.mtime_nsec);
  ASSERT_TRUE(file_stamp_racy(&stamp));
  EXPECT_EQ(file_changed_since(dir.dos("f.txt").c_str(), &stamp), 0);
  EXPECT_FALSE(file_stamp_racy(&stamp));
}

TEST(FileStamp, SameHostFileIsTheSameDeviceAndInode) {
  TempDir dir;
  dir.write("a.txt", "a");
  dir.write("b.txt", "a");
  ASSERT_EQ(link(dir.host("a.txt").c_str(), dir.host("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", dir.host("soft.txt").c_str()), 0);
  const struct {
    const char *a, *b;
    int want;
  } cases[] = {
      {"a.txt", "a.txt", 1}, {"a.txt", "A.TXT", 1},   {"a.txt", "hard.txt", 1}, {"a.txt", "soft.txt", 1},
      {"a.txt", "b.txt", 0}, {"new.txt", "new.txt", 0}, {"a.txt", "new.txt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(same_host_file(dir.dos(c.a).c_str(), dir.dos(c.b).c_str()), c.want);
  }
}

}  // namespace
