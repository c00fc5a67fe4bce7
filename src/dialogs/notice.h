// A notice: a beep, a framed window of texts, a key awaited, the window
// closed again. The error reports and every "nothing to do here" message
// of the commands are notices.
#pragma once
#include <cstdint>

// The interior of a notice's window: screen column x, row y, width x
// height.
struct NoticePlace {
  int x, y, width, height;
};

// What becomes of the texts when the window cannot be opened (a full
// pop-up stack or no memory); the key is awaited either way.
enum NoticeFallback {
  NOTICE_TEXTS_DROPPED,      // nothing is written
  NOTICE_TEXTS_TO_VIEW_IN_USE,  // written where the output stands now
};

// Beeps, opens the window in `attr`, writes the `count` texts (screen
// bytes: message-table texts passed through sjis_text()) one after the
// other, waits for a key (a programmed key is taken whole) and closes the
// window it opened, and only that one. Gives whether a key came at all:
// false only when the input has ended.
bool notice(const NoticePlace& place, const char* const* texts, int count, uint16_t attr,
            NoticeFallback fallback = NOTICE_TEXTS_DROPPED);
