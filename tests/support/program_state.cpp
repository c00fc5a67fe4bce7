#include "support/program_state.h"

#include <cstring>

#include "config/settings.h"
#include "files/loader.h"
#include "files/writer.h"
#include "frame/command_loop.h"
#include "frame/errors.h"
#include "frame/search_commands.h"
#include "search/finding.h"
#include "system/critical.h"
#include "system/hold_file.h"
#include "system/host_options.h"
#include "system/keys.h"
#include "system/rescue_copies.h"
#include "system/video.h"
#include "text/history.h"
#include "text/text_store.h"

void reset_program_state() {
  // text/text_store.h: the two texts and which of them is shown how.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    free_slot_lines(slot);
    std::memset(&slots[slot], 0, sizeof slots[slot]);
  }
  text_count = 0;
  current_text = 0;
  current_slot = &slots[0];
  split_display = 0;
  window_height = 24;
  error_code = 0;
  if (hold_file[0]) hold_file_delete(hold_file);
  hold_file[0] = '\0';
  // text/history.h (the histories themselves went with the texts).
  history_enabled = true;
  set_history_limit(DEFAULT_HISTORY_LIMIT);
  // config/settings.h
  reset_settings();
  // files/loader.h: the last loaded chain belongs to whoever took it over.
  loaded_first = loaded_last = nullptr;
  loaded_count = 0;
  file_stamp_none(&loaded_stamp);
  // files/writer.h
  backup_form = BACKUP_DOS;
  file_stamp_none(&saved_stamp);
  // search/finding.h
  found_column = 0;
  found_line = 0;
  found_record = nullptr;
  // frame/command_loop.h
  quit_flag = 0;
  // frame/errors.h, frame/search_commands.h
  forget_reported_errors();
  forget_last_search();
  // system/critical.h
  critical_error_flag = 0;
  // system/host_options.h
  host_options = HostOptions();
  // system/video.h
  set_screen_rows(SCREEN_ROWS);
  // system/keys.h, system/rescue_copies.h: the copies kept while editing
  // (their files go with the test's directory).
  sys_set_key_wait_task(nullptr, nullptr);
  rescue_copy_reset();
}
