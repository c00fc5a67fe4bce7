/*
 * Holds the editor's screen messages to fixed bytes: every table entry pairs a message with the
 * Shift-JIS string it must turn into, and one loop sends the message through sjis_text and
 * compares the two. A message reworded in the source therefore fails here until its bytes are
 * changed as well.
 */
#include "screen/screen_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "system/sjis_text.h"

// Every text of the screen in the Shift-JIS bytes it has always shown.
TEST(ScreenMessages, EachTextHasItsShiftJisBytes) {
  const struct {
    const char* utf8;
    const char* sjis;
  } cases[] = {
      {editor_key_labels[0], "\xB3\xB2\xDD\xC4\xDE\xB3"},
      {editor_key_labels[1], "\x20\xC3\xB7\xBD\xC4\x20"},
      {editor_key_labels[2], "\x95\xB6\x8E\x9A\x97\xF1"},
      {editor_key_labels[3], "\x20\xD3\xB0\xC4\xDE\x20"},
      {editor_key_labels[4], "\x20\xBC\xBD\xC3\xD1\x20"},
      {editor_key_labels[5], "\xCD\xDF\xB0\xBD\xC4\x20"},
      {editor_key_labels[6], "\x20\x8E\xE6\x8F\xC1\x20"},
      {MSG_NO_UNDO_LABEL, "      "},
      {editor_key_labels[7], "\x97\xCC\x88\xE6\x91\x80"},
      {editor_key_labels[8], "\x97\xCC\x88\xE6\x8E\x6E"},
      {editor_key_labels[9], "\x97\xCC\x88\xE6\x8F\x49"},
      {MSG_COLUMN_LINE, "\x8C\x85\x20\x20\x20\x20\x8D\x73"},
      {MSG_FILE_FIELD, "\x95\xD2\x8F\x57\xCC\xA7\xB2\xD9\x5B\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x5D"},
      {MSG_INSERT, "\x91\x7D\x93\xFC"},
      {MSG_OVERWRITE, "\x8F\xE3\x8F\x91"},
      {MSG_INDENT, "\x92\x69\x95\x74"},
      {MSG_FREE, "\x8E\xA9\x97\x52"},
      {MSG_BOUND, "\x91\xA9\x94\x9B"},
      {MSG_TEXT_NUMBER, "\x83\x65\x83\x4C\x83\x58\x83\x67\x20"},
      {MSG_MODIFIED, "\x95\xCF\x8D\x58"},
      {MSG_TAB_WIDTH, "\xC0\xCC\xDE\x20"},
      {MSG_CURRENT_TEXT, "\xB6\xDA\xDD\xC4"},
      {MSG_TITLE, "\x83\x66\x83\x85\x83\x41\x83\x8B\x83\x74\x83\x40\x83\x43\x83\x8B\x93\xFA\x96\x7B\x8C\xEA\x83\x58\x83\x4E"
                  "\x83\x8A\x81\x5B\x83\x93\x83\x47\x83\x66\x83\x42\x83\x5E\x81\x5B"},
      {MSG_TITLE_NAME, "\x81\x75SEKIRA\x81\x76"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Both sides are wrapped in std::string so that the bytes are compared and not the two
    // pointers. A mismatch is recorded with EXPECT_EQ, so the loop goes on and one run reports
    // each message that differs.
    EXPECT_EQ(std::string(sjis_text(c.utf8)), std::string(c.sjis));
  }
}
