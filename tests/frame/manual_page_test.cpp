// The manual page is the full reference: it names every item of every menu
// and of the file selector as the editor shows it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dialogs/dialog_messages.h"
#include "frame/frame_messages.h"

namespace {

std::string manual_page() {
  std::ifstream in(SEKIRA_SOURCE_DIR "/man/sekira.1.in", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ManualPage, NamesEveryMenuItem) {
  const std::string page = manual_page();
  ASSERT_FALSE(page.empty()) << "no manual page in " SEKIRA_SOURCE_DIR;
  struct Menu {
    const char* name;
    const char* const* items;
    std::size_t count;
  } menus[] = {
      {"window", MSG_WINDOW_ITEMS, std::size(MSG_WINDOW_ITEMS)},
      {"text", MSG_TEXT_ITEMS, std::size(MSG_TEXT_ITEMS)},
      {"string", MSG_STRING_ITEMS, std::size(MSG_STRING_ITEMS)},
      {"mode", MSG_MODE_ITEMS, std::size(MSG_MODE_ITEMS)},
      {"system", MSG_SYSTEM_ITEMS, std::size(MSG_SYSTEM_ITEMS)},
      {"region", MSG_REGION_ITEMS, std::size(MSG_REGION_ITEMS)},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.name);
    for (std::size_t i = 0; i < m.count; ++i) {
      // As the menu shows it, between quotes of a .B line.
      EXPECT_NE(page.find(std::string(".B \"") + m.items[i] + "\""), std::string::npos) << m.items[i];
    }
  }
  for (const char* item : {MSG_TYPE_NAME, MSG_CHANGE_DRIVE}) {
    SCOPED_TRACE("file selector");
    EXPECT_NE(page.find(std::string(".B ") + item), std::string::npos) << item;
  }
}
