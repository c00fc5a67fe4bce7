/*
 * Marks, holds, pastes, saves and prints the current text's region, which is passed to the writers
 * as a first record and a count of records. A hold writes those records to a newly created file
 * and, once that is complete, puts its name in hold_file and the text's form in held_form. A paste
 * depends on both: it loads the file, then restores the form's choices before inserting. The menu
 * reports the codes its items return.
 */
#include "frame/region_commands.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/menus.h"
#include "dialogs/notice.h"
#include "files/loaded_text.h"
#include "files/writer.h"
#include "frame/errors.h"
#include "frame/file_commands.h"
#include "frame/frame_messages.h"
#include "system/critical.h"
#include "system/hold_file.h"
#include "system/sjis_text.h"
#include "system/text_stream.h"
#include "text/regions.h"
#include "text/text_store.h"

namespace {

constexpr int REGION_MENU_X = 56;
constexpr int REGION_MENU_Y = 15;
constexpr int REGION_ITEM_WIDTH = 15;

constexpr NoticePlace NO_TEXT_PLACE = {20, 10, 40, 1};
constexpr NoticePlace NO_REGION_PLACE = {27, 10, 26, 2};
constexpr NoticePlace NOTHING_HELD_PLACE = {26, 10, 28, 2};

// The form of the text the held lines come from: its characters of the
// shared codes go with them to the text they are pasted into.
FileForm held_form = SHIFT_JIS_FORM;

// False when the text has nothing to mark; the user has been told.
bool can_mark() {
  if (!text_is_blank(current_slot)) return true;
  const char* texts[] = {sjis_text(MSG_NO_TEXT_FOR_REGION)};
  notice(NO_TEXT_PLACE, texts, 1, settings.wincolor);
  return false;
}

}  // namespace

void mark_start_command() {
  if (can_mark()) mark_region_start();
}

void mark_end_command() {
  if (can_mark()) mark_region_end();
}

void region_menu() {
  if (region_size() == 0) {
    const char* texts[] = {sjis_text(MSG_NO_REGION), sjis_text(MSG_PRESS_A_KEY)};
    notice(NO_REGION_PLACE, texts, 2, settings.wincolor);
    return;
  }
  // The items that return a result code are wrapped so that report_failure gets it; delete_region
  // and print_region are entered directly.
  static constexpr MenuCommand items[] = {
      {MSG_REGION_ITEMS[0], [] { clear_region(current_slot); }},
      {MSG_REGION_ITEMS[1], [] { report_failure(copy_region()); }},
      {MSG_REGION_ITEMS[2], delete_region},
      {MSG_REGION_ITEMS[3], [] { report_failure(hold_region()); }},
      {MSG_REGION_ITEMS[4], [] { report_failure(save_region()); }},
      {MSG_REGION_ITEMS[5], print_region},
  };
  run_command_menu(REGION_MENU_X, REGION_MENU_Y, REGION_ITEM_WIDTH, items, settings.wincolor);
}

int hold_region() {
  TextSlot* s = current_slot;
  char name[PATH_CAPACITY];
  // Cleared first, so that the test after the close sees only a critical error raised by this
  // hold.
  critical_error_flag = 0;
  TextStream* out = hold_file_create(name, sizeof name);
  if (!out) {
    error_code = ERR_OPEN;
    return 1;
  }
  int result = write_records(out, s->region_start, region_size(), s->tab_width);
  if (result == 0) {
    int closed = stream_close(out);
    // Tested before the close result: a critical error during the close gives 2, not 1 with
    // ERR_CLOSE.
    if (critical_error_flag) {
      result = 2;
    } else if (closed != 0) {
      error_code = ERR_CLOSE;
      result = 1;
    }
  }
  critical_error_flag = 0;
  if (result != 0) {
    // A hold that failed half-way is no hold: what was held before stays.
    hold_file_delete(name);
    return result;
  }
  // The previous file goes only now that the new one is closed without error, and its name must be
  // used before the next line overwrites it.
  if (hold_file[0]) hold_file_delete(hold_file);
  std::snprintf(hold_file, PATH_CAPACITY, "%s", name);
  held_form = s->form;
  return 0;
}

int save_region() {
  const TextSlot* s = current_slot;
  // Only 1 is passed on as a failure; a result such as 2 becomes 0, so the menu's report_failure
  // gets no error to show.
  return save_records_as(s->region_start, region_size(), s->tab_width, s->form) == 1 ? 1 : 0;
}

void print_region() { print_under_notice(current_slot->region_start, region_size(), current_slot); }

void paste_region() {
  if (!hold_file[0]) {
    const char* texts[] = {sjis_text(MSG_NOTHING_HELD), sjis_text(MSG_NOTHING_HELD_END), sjis_text(MSG_PRESS_A_KEY)};
    notice(NOTHING_HELD_PLACE, texts, 3, settings.wincolor);
    return;
  }
  // The hold file is the editor's own: always Shift-JIS.
  int result = load_text_file_as(hold_file, static_cast<int16_t>(current_tab_width()), ENC_SHIFT_JIS);
  if (result == 1) report_error();
  if (result != 0) return;
  // Must stand between the load and the insertion. The choices come from held_form, not
  // current_slot, because the current text may be another one than at the hold.
  std::memcpy(loaded_form.choice, held_form.choice, sizeof loaded_form.choice);
  if (insert_loaded() != 0) report_error();
}
