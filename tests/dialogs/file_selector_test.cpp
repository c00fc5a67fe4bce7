// The file selector over real host directories: what a listing holds, and
// choosing, walking the tree, typing a name and changing the drive.
#include "dialogs/file_selector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "dialogs/dialog_messages.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "support/fresh_screen.h"
#include "support/key_feed.h"
#include "support/screen_snapshot.h"
#include "system/console.h"
#include "system/dos_path.h"
#include "system/far_heap.h"
#include "system/host_fixture.h"
#include "system/sjis_text.h"
#include "system/std_output.h"
#include "text/text_store.h"

namespace {

constexpr uint16_t ATTR = 0x41;
constexpr char SENTINEL = 0x7E;  // left unread after the selector returns
const std::string CR = "\r";
const std::string ESC = "\x1B";
std::string right(int n = 1) {
  std::string k;
  for (int i = 0; i < n; ++i) k += fkey(0x3B);
  return k;
}

// The listing's items are numbered from 0: 名前入力, ドライブ変更, then the
// entries. From the first item to item k and CR.
std::string choose(int k) { return right(k) + CR; }
const std::string ACCEPT_PATTERN = CR;  // "*.*" as offered

std::vector<std::string> texts(const ListItem* first) {
  std::vector<std::string> v;
  for (; first; first = first->next) v.push_back(first->text);
  return v;
}

class FileSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fresh_screen());
    // C: is the test's directory, and the current drive, so that paths
    // read the same on every run.
    dos_reset_drives();
    ASSERT_EQ(dos_map_drive(2, dir.path.c_str()), 0);
    before = copy_planes();
    start_snapshots();
  }
  void TearDown() override {
    stop_snapshots();
    sys_clear_key_queue();
    dos_reset_drives();
    set_far_heap_budget(DEFAULT_FAR_HEAP);
    screen_restore();
    set_stdout_sink(nullptr);
  }

  // Runs the selector with `keys`; gives the result buffer.
  std::string select(const std::string& keys, int want_rc = 0) {
    snapshots().clear();
    feed_keys(keys + SENTINEL);
    char result[PATH_CAPACITY];
    std::memset(result, '#', sizeof result);
    EXPECT_EQ(select_file(result, ATTR), want_rc);
    EXPECT_EQ(read_key(), SENTINEL) << "the selector read past its last key, or stopped short";
    EXPECT_EQ(copy_planes(), before) << "a window was left on the screen";
    EXPECT_EQ(popup_stack.count, 1);
    sys_clear_key_queue();
    return result;
  }

  std::vector<std::string> listing(const std::string& dos_dir, const std::string& pattern = "*.*") {
    ListItem* first = list_directory(dos_dir.c_str(), pattern.c_str());
    std::vector<std::string> v = texts(first);
    EXPECT_EQ(count_items(first), static_cast<int>(v.size()));
    free_item_list(first);
    return v;
  }

  WorkingTempDir dir;
  PlaneCopy before;
};

using Names = std::vector<std::string>;

TEST_F(FileSelectorTest, ListingRules) {
  dir.write("b.txt", "");
  dir.write("A.TXT", "");
  dir.write("c.doc", "");
  dir.write(".hidden", "");
  dir.mkdir(".git");
  dir.mkdir("DOC");
  dir.write("DOC/MEMO.TXT", "");
  dir.write("DOC/notes.md", "");
  dir.write("DOC/.profile", "");
  dir.mkdir("DOC/SUB");
  dir.mkdir("DOC/SUB.TXT");
  dir.mkdir("EMPTY");
  const std::string kanji = sj("表");  // its second byte is 0x5C
  dir.mkdir("表");
  const struct {
    const char* what;
    std::string dir, pattern;
    Names want;
  } cases[] = {
      {"a root: no ..\\, name order, directories marked, hidden entries left out", "C:\\", "*.*",
       {"A.TXT", "b.txt", "c.doc", "DOC\\", "EMPTY\\", kanji + "\\"}},
      {"a subdirectory: ..\\ first, . dropped", "C:\\DOC", "*.*",
       {"..\\", "MEMO.TXT", "notes.md", "SUB\\", "SUB.TXT\\"}},
      {"a pattern: only matching files and directories, ..\\ still first", "C:\\DOC", "*.TXT",
       {"..\\", "MEMO.TXT", "SUB.TXT\\"}},
      {"letters match case-blind", "C:\\DOC", "memo.*", {"..\\", "MEMO.TXT"}},
      {"a pattern matching nothing in a subdirectory", "C:\\DOC", "*.xyz", {"..\\"}},
      {"a pattern matching nothing in a root", "C:\\", "*.xyz", {}},
      {"an empty subdirectory", "C:\\EMPTY", "*.*", {"..\\"}},
      {"a directory that is not there", "C:\\GONE", "*.*", {"..\\"}},
      {"a drive that is not mapped", "B:\\", "*.*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(listing(c.dir, c.pattern), c.want);
  }
}

TEST_F(FileSelectorTest, ListingWithoutMemoryIsEmpty) {
  dir.mkdir("DOC");
  dir.write("DOC/a.txt", "");
  set_far_heap_budget(0);
  EXPECT_EQ(list_directory("C:\\DOC", "*.*"), nullptr);
  EXPECT_EQ(list_directory("C:\\", "*.*"), nullptr);
  set_far_heap_budget(DEFAULT_FAR_HEAP);
  EXPECT_EQ(listing("C:\\DOC"), (Names{"..\\", "a.txt"}));
}

TEST_F(FileSelectorTest, ChoosingAndWalkingTheTree) {
  dir.write("a.txt", "");
  dir.mkdir("DOC");
  dir.write("DOC/MEMO.TXT", "");
  dir.mkdir("DOC/SUB");
  dir.write("DOC/SUB/x.txt", "");
  const std::string kanji = sj("表");
  dir.mkdir("表");
  dir.mkdir("表/SUB");
  dir.write("表/k.txt", "");
  // Root: 名前入力 ドライブ変更 a.txt DOC\ 表\ ; C:\DOC: .. ..\ MEMO.TXT SUB\ ;
  // C:\DOC\SUB: .. ..\ x.txt ; C:\表: .. ..\ SUB\ k.txt .
  const struct {
    const char* what;
    std::string keys;
    std::string want;
  } cases[] = {
      {"a file in the root", ACCEPT_PATTERN + choose(2), "C:\\a.txt"},
      {"a subdirectory entered from the root", ACCEPT_PATTERN + choose(3) + choose(3), "C:\\DOC\\MEMO.TXT"},
      {"a subdirectory entered from a subdirectory", ACCEPT_PATTERN + choose(3) + choose(4) + choose(3),
       "C:\\DOC\\SUB\\x.txt"},
      {"..\\ goes up one directory", ACCEPT_PATTERN + choose(3) + choose(4) + choose(2) + choose(3),
       "C:\\DOC\\MEMO.TXT"},
      {"..\\ goes up to the root", ACCEPT_PATTERN + choose(3) + choose(2) + choose(2), "C:\\a.txt"},
      {"..\\ past a kanji whose second byte is a backslash",
       ACCEPT_PATTERN + choose(4) + choose(4) + choose(2) + choose(3), "C:\\" + kanji + "\\k.txt"},
      {"ESC in the listing gives the pattern prompt again, and the path stays",
       ACCEPT_PATTERN + choose(3) + ESC + ACCEPT_PATTERN + choose(3), "C:\\DOC\\MEMO.TXT"},
      {"a pattern of its own", "\x08\x08\x08*.TXT" + CR + choose(2), "C:\\a.txt"},
      {"ESC at the pattern prompt gives up", ESC, ""},
      {"an empty pattern gives up", "\x08\x08\x08" + fkey(0x38) + fkey(0x38) + fkey(0x38) + CR, ""},
      {"ESC, then ESC at the pattern prompt", ACCEPT_PATTERN + ESC + ESC, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(select(c.keys), c.want);
  }
}

TEST_F(FileSelectorTest, ATypedNameIsKeptAsTyped) {
  dir.mkdir("DOC");
  const std::string long_name = "a-name-far-longer-than-twelve-bytes.txt";
  const struct {
    const char* what;
    std::string keys;
    std::string want;
  } cases[] = {
      {"lower case stays lower case", ACCEPT_PATTERN + CR + "memo.txt" + CR, "C:\\memo.txt"},
      {"mixed case stays", ACCEPT_PATTERN + CR + "Notes.Md" + CR, "C:\\Notes.Md"},
      {"a long name is not cut", ACCEPT_PATTERN + CR + long_name + CR, "C:\\" + long_name},
      {"in a subdirectory", ACCEPT_PATTERN + choose(2) + CR + "new.txt" + CR, "C:\\DOC\\new.txt"},
      {"kanji", ACCEPT_PATTERN + CR + sj("日本.txt") + CR, "C:\\" + sj("日本.txt")},
      {"an empty name gives the same listing again", ACCEPT_PATTERN + CR + CR + choose(2) + CR + "z" + CR,
       "C:\\DOC\\z"},
      {"ESC in the name gives the same listing again", ACCEPT_PATTERN + CR + "abc" + ESC + CR + "d" + CR, "C:\\d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(select(c.keys), c.want);
  }
}

TEST_F(FileSelectorTest, TheNameFieldScrollsOverALongName) {
  const std::string name = "abcdefghijklmnopqrstuvwxyz.txt";
  EXPECT_EQ(select(ACCEPT_PATTERN + CR + name + CR), "C:\\" + name);
  // The name field (column 34, row 18, 12 cells) as the last key was read:
  // the end of the name, the cursor in the last cell.
  // (The last snapshot is of the test's own read after the selector.)
  ASSERT_GE(snapshots().size(), 2u);
  EXPECT_EQ(snapshot_row(snapshots()[snapshots().size() - 2], 18, 34, 12), name.substr(name.size() - 11) + " ");
}

TEST_F(FileSelectorTest, TheDriveMenuListsTheMappedDrives) {
  TempDir other("drive");
  const std::string& other_dir = other.path;
  std::ofstream(other_dir + "/z.txt") << "";
  ASSERT_EQ(dos_map_drive(3, other_dir.c_str()), 0);  // D:
  dir.write("a.txt", "");
  // The drive menu: A: to D:, chosen by letter.
  std::string got = select(ACCEPT_PATTERN + choose(1) + "d" + choose(2));
  EXPECT_EQ(got, "D:\\z.txt");
  EXPECT_EQ(dos_current_drive(), 2) << "the current drive is C: still";
  // What the drive menu showed: four items, A/ to D/, at column 33 from row 13.
  bool seen = false;
  for (const ScreenSnapshot& s : snapshots()) {
    if (snapshot_row(s, 13, 33, 12) != sj("A/ Aドライブ")) continue;
    seen = true;
    EXPECT_EQ(snapshot_row(s, 16, 33, 12), sj("D/ Dドライブ"));
    EXPECT_EQ(s.cell(32, 17), GLYPH_BOTTOM_LEFT) << "four drives, four rows";
  }
  EXPECT_TRUE(seen) << "no drive menu was seen";
  // ESC in the drive menu keeps the drive.
  EXPECT_EQ(select(ACCEPT_PATTERN + choose(1) + ESC + choose(2)), "C:\\a.txt");
}

// The snapshots taken while the path window showed `path`.
std::vector<const ScreenSnapshot*> while_listing(const std::string& path) {
  std::vector<const ScreenSnapshot*> v;
  for (const ScreenSnapshot& s : snapshots())
    if (snapshot_row(s, 8, 8, 64) == path + std::string(64 - path.size(), ' ')) v.push_back(&s);
  return v;
}

TEST_F(FileSelectorTest, ManyItemsScroll) {
  const int mark_column = 14 + 51;  // the listing's right frame
  const struct {
    int items;  // the two of ours, ..\ and the files
    int rows, visible;
    bool marks;
  } cases[] = {
      {21, 6, 6, false},
      {50, 13, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const std::string sub = "many" + std::to_string(c.items);
    dir.mkdir(sub);
    const int files = c.items - 3;
    for (int i = 0; i < files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.txt", i);
      dir.write(sub + "/" + name, "");
    }
    char last[32];
    std::snprintf(last, sizeof last, "f%02d.txt", files - 1);
    EXPECT_EQ(select(ACCEPT_PATTERN + choose(2) + choose(c.items - 1)), "C:\\" + sub + "\\" + last);
    auto shown = while_listing("C:\\" + sub);
    ASSERT_FALSE(shown.empty());
    // As the listing opened: its height, and the down mark when it scrolls.
    const ScreenSnapshot& first = *shown.front();
    EXPECT_EQ(first.cell(13, 13 + c.visible), GLYPH_BOTTOM_LEFT) << "rows shown";
    EXPECT_EQ(first.cell(mark_column, 13), GLYPH_VLINE);
    EXPECT_EQ(first.cell(mark_column, 13 + c.visible - 1), c.marks ? 0x1F : GLYPH_VLINE);
    // On the last item: the last row shown, and the up mark in place of the down mark.
    const ScreenSnapshot& end = *shown.back();
    int top = c.rows - c.visible;
    int k = c.items - 1;
    EXPECT_EQ(snapshot_row(end, 13 + k / 4 - top, 14 + k % 4 * 13, 7), last);
    EXPECT_EQ(end.cell(mark_column, 13), c.marks ? 0x1E : GLYPH_VLINE);
    EXPECT_EQ(end.cell(mark_column, 13 + c.visible - 1), GLYPH_VLINE);
    std::filesystem::remove_all(dir.host(sub));
  }
}

TEST_F(FileSelectorTest, ThePathWindowShowsThePathAndAHighlightedLongName) {
  const std::string long_name = "chapter-one-final-version.txt";
  dir.mkdir("DOC");
  dir.write("DOC/" + long_name, "");
  dir.write("DOC/short.txt", "");
  // C:\DOC: 名前入力 ドライブ変更 ..\ chapter-one-… short.txt
  std::string got = select(ACCEPT_PATTERN + choose(2) + right(3) + right(1) + CR);
  EXPECT_EQ(got, "C:\\DOC\\short.txt");
  auto shown = while_listing("C:\\DOC");
  ASSERT_FALSE(shown.empty());
  auto name_field = [](const ScreenSnapshot* s) { return snapshot_row(*s, 9, 8 + 24, 40); };
  EXPECT_EQ(snapshot_row(*shown.front(), 9, 8, 14), sj("検索対象は ") + "*.*");
  EXPECT_EQ(name_field(shown.front()), std::string(40, ' ')) << "名前入力 is shown whole in the list";
  bool long_seen = false;
  for (const ScreenSnapshot* s : shown) long_seen = long_seen || name_field(s) == long_name + std::string(11, ' ');
  EXPECT_TRUE(long_seen) << "the highlighted long name was never shown whole";
  EXPECT_EQ(name_field(shown.back()), std::string(40, ' ')) << "short.txt is shown whole in the list";
}

// The list draws each entry within its 12 cells, the blank after it kept:
// a longer name is cut before the character that would not fit and ends in
// a mark; a control byte, or a lead byte without its second half, shows as
// a stand-in. The whole name stands above the list while it is highlighted,
// and choosing it gives the name as it is.
TEST_F(FileSelectorTest, EachNameIsDrawnWithinItsCells) {
  const std::string kan = sj("漢"), ji = sj("字");
  const struct {
    const char* what;
    std::string name;   // as the host lists it
    std::string item;   // the entry's 12 cells
    std::string whole;  // the 40 cells above the list while it is highlighted
  } cases[] = {
      {"a short name", "a.txt", "a.txt       ", ""},
      {"twelve cells", "twelve-cells", "twelve-cells", ""},
      {"thirteen cells", "thirteen-cell", "thirteen-ce\x1C", "thirteen-cell"},
      {"a kanji in cells 12 and 13", "kkkkkkkkkkk" + kan + ji + ".txt", "kkkkkkkkkkk\x1C",
       "kkkkkkkkkkk" + kan + ji + ".txt"},
      {"a kanji in cells 11 and 12 of a longer name", "mmmmmmmmmm" + kan + ji, "mmmmmmmmmm\x1C ",
       "mmmmmmmmmm" + kan + ji},
      {"a kanji in cells 11 and 12, the name's end", "nnnnnnnnnn" + kan, "nnnnnnnnnn" + kan, ""},
      {"a line feed", "a\nb.txt", "a?b.txt     ", ""},
      {"a line feed in a long name", "line\nfeed-in-the-name.txt", "line?feed-i\x1C", "line?feed-in-the-name.txt"},
      {"other control bytes", "c\x01\x1B\x7F" "d", "c???d       ", ""},
      {"a lead byte without its second half", "x\x81.txt", "x?.txt      ", ""},
      {"a name past the whole-name row shows its end", "a-very-long-name-that-goes-past-forty-cells.txt",
       "a-very-long\x1C", "\x1D" "ong-name-that-goes-past-forty-cells.txt"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    // A drive of its own for each name: 名前入力 ドライブ変更 NAME zz.txt in
    // the first row, the name third.
    const std::string sub = "case" + std::to_string(i);
    dir.mkdir(sub);
    dir.write(sub + "/" + c.name, "");
    dir.write(sub + "/zz.txt", "");
    ASSERT_EQ(dos_map_drive(2, dir.host(sub).c_str()), 0);
    ASSERT_EQ(chdir(dir.host(sub).c_str()), 0);
    // Onto the name, past it to zz.txt and back.
    EXPECT_EQ(select(ACCEPT_PATTERN + right(3) + fkey(0x3A) + CR), "C:\\" + c.name);
    int seen = 0;
    for (const ScreenSnapshot& s : snapshots()) {
      // The third item highlighted, then the fourth.
      int highlighted = s.attr(40, 13) == ATTR + ATTR_REVERSE ? 2 : s.attr(53, 13) == ATTR + ATTR_REVERSE ? 3 : -1;
      if (highlighted < 0) continue;
      ++seen;
      EXPECT_EQ(snapshot_row(s, 13, 40, 25), c.item + " zz.txt      ");
      for (int col = 40; col < 65; ++col) {
        bool in_highlight = highlighted == 2 ? col < 52 : col >= 53;
        EXPECT_EQ(s.attr(col, 13), in_highlight ? ATTR + ATTR_REVERSE : ATTR) << "column " << col;
      }
      std::string whole = highlighted == 2 ? c.whole : "";
      EXPECT_EQ(snapshot_row(s, 9, 32, 40), whole + std::string(40 - whole.size(), ' '));
      EXPECT_EQ(snapshot_row(s, 10, 8, 24), sj("ESC キーを押すと入力中止")) << "the hint stays";
    }
    EXPECT_GT(seen, 0) << "the list was never seen";
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
}

TEST_F(FileSelectorTest, APatternEndingInADotListsTheNamesWithoutAnExtension) {
  dir.write("README", "");
  dir.write("a.txt", "");
  dir.write("Makefile", "");
  dir.mkdir("DOC");
  dir.mkdir("DOC.OLD");
  dir.mkdir("DOC/SUB");
  dir.write("DOC/notes", "");
  dir.write("DOC/x.md", "");
  EXPECT_EQ(listing("C:\\", "*."), (Names{"DOC\\", "Makefile", "README"}));
  EXPECT_EQ(listing("C:\\DOC", "*."), (Names{"..\\", "notes", "SUB\\"}));
  EXPECT_EQ(listing("C:\\", "R*."), (Names{"README"}));
  // Typed at the pattern prompt: 名前入力 ドライブ変更 DOC\ Makefile README.
  EXPECT_EQ(select("\x08\x08\x08*." + fkey(0x38) + CR + choose(4)), "C:\\README");
}

TEST_F(FileSelectorTest, DeepPathsAreEnteredAndWhatDoesNotFitIsRefused) {
  // Four directories of 250 bytes make a path of 1007 bytes: far beyond
  // 63, within the path capacity; a fifth, or a file of 20 bytes, is not.
  const std::string part(250, 'd');
  std::string host = "";
  std::string want = "C:";
  for (int i = 0; i < 4; ++i) {
    host += (i ? "/" : "") + part;
    want += "\\" + part;
    dir.mkdir(host);
  }
  dir.write(host + "/short.txt", "");
  dir.write(host + "/twenty-bytes-name.tx", "");
  dir.mkdir(host + "/" + part);
  std::string down4 = ACCEPT_PATTERN + choose(2);
  for (int i = 0; i < 3; ++i) down4 += choose(3);
  // In the fourth: 名前入力 ドライブ変更 ..\ ddd\ short.txt twenty-bytes-name.tx
  EXPECT_EQ(select(down4 + choose(4)), want + "\\short.txt");
  SCOPED_TRACE("file");
  EXPECT_EQ(select(down4 + choose(5), SELECT_REFUSED), "");
  EXPECT_EQ(error_code, ERR_OPEN);
  error_code = 0;
  SCOPED_TRACE("directory");
  EXPECT_EQ(select(down4 + choose(3), SELECT_REFUSED), "");
  EXPECT_EQ(error_code, ERR_OPEN);
  error_code = 0;
  SCOPED_TRACE("typed");
  EXPECT_EQ(select(down4 + CR + std::string(20, 'n') + CR, SELECT_REFUSED), "");
  EXPECT_EQ(error_code, ERR_OPEN);
  // The path row shows the path's end after a mark.
  bool seen = false;
  for (const ScreenSnapshot& s : snapshots())
    seen = seen || snapshot_row(s, 8, 8, 64) == "\x1D" + std::string(part.end() - 63, part.end());
  EXPECT_TRUE(seen) << "the end of the deep path was never shown";
}

// A current directory too deep for a path buffer is refused: the selector
// never lists, or lets a name be typed, somewhere the user did not choose.
TEST_F(FileSelectorTest, ACurrentDirectoryTooDeepIsRefused) {
  const std::string part(250, 'p');
  const std::string deep = dir.mkdirs(part, 5);
  // C: begins three levels down, so that its own current directory fits;
  // A:, the host root, holds the same directory far deeper.
  ASSERT_EQ(dos_map_drive(2, dir.host(part + "/" + part + "/" + part).c_str()), 0);
  ASSERT_EQ(chdir(dir.host(deep).c_str()), 0);
  dir.write(deep + "/f.txt", "");
  EXPECT_EQ(select(ACCEPT_PATTERN + choose(3)), "C:\\" + part + "\\" + part + "\\f.txt") << "C: fits";
  SCOPED_TRACE("another drive");
  EXPECT_EQ(select(ACCEPT_PATTERN + choose(1) + "a", SELECT_REFUSED), "");
  EXPECT_EQ(error_code, ERR_OPEN);
  error_code = 0;
  SCOPED_TRACE("at the start");
  dos_reset_drives();
  EXPECT_EQ(select("", SELECT_REFUSED), "") << "nothing is asked";
  EXPECT_EQ(error_code, ERR_OPEN);
  char path[PATH_CAPACITY];
  EXPECT_EQ(selector_start_path(path), 1);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
}

TEST_F(FileSelectorTest, ATypedNameWithAWildcardIsRefused) {
  dir.write("a1.txt", "");
  for (const char* name : {"*.txt", "a?.txt", "a*", "?", "DOC\\*.*", "new*name"}) {
    SCOPED_TRACE(name);
    error_code = 0;
    EXPECT_EQ(select(ACCEPT_PATTERN + CR + name + CR, SELECT_REFUSED), "");
    EXPECT_EQ(error_code, ERR_OPEN);
  }
}

TEST_F(FileSelectorTest, AWindowThatCannotOpenEndsTheSelector) {
  // The pattern prompt's window: no memory for it.
  set_far_heap_budget(0);
  char result[PATH_CAPACITY] = "x";
  EXPECT_EQ(select_file(result, ATTR), -1);
  EXPECT_EQ(result[0], '\0');
  EXPECT_EQ(error_code, ERR_MEMORY);
  EXPECT_EQ(popup_stack.count, 1);
}

}  // namespace
