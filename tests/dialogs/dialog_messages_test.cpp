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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(std::string(sjis_text(c.utf8)), std::string(c.sjis));
  }
}
