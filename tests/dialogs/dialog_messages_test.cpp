#include "dialogs/dialog_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "system/sjis_text.h"

// Every text of the dialogs in the Shift-JIS bytes it has always shown.
TEST(DialogMessages, EachTextHasItsShiftJisBytes) {
  const struct {
    const char* utf8;
    const char* sjis;
  } cases[] = {
      {MSG_YES, "\x59\x2F\x20\x82\xCD\x20\x20\x82\xA2"},
      {MSG_NO, "\x4E\x2F\x20\x82\xA2\x82\xA2\x82\xA6"},
      {MSG_PRESS_A_KEY, "\x89\xBD\x82\xA9\x83\x4C\x81\x5B\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(std::string(sjis_text(c.utf8)), std::string(c.sjis));
  }
}
