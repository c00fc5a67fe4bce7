/*
 * Blocks the caller in read_key() between opening and closing the pop-up, with `opened` keeping
 * the two calls paired.
 */
#include "dialogs/notice.h"

#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"

bool notice(const NoticePlace& place, const char* const* texts, int count, uint16_t attr, NoticeFallback fallback) {
  beep();
  const bool opened = popup_open_framed(place.x, place.y, place.width, place.height, attr) == 0;
  if ((opened || fallback == NOTICE_TEXTS_TO_VIEW_IN_USE) && view_current())
    for (int i = 0; i < count; ++i) put_string(texts[i]);
  const int key = read_key();
  // Left unread, the code after the prefix would answer the next read_key().
  if (key == KEY_PREFIX) read_key();
  if (opened) popup_close_framed();
  return key >= 0;
}
