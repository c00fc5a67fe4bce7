#include "frame/startup.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/settings.h"
#include "dialogs/file_selector.h"
#include "files/loaded_text.h"
#include "files/loader.h"
#include "files/paths.h"
#include "files/writer.h"
#include "frame/command_loop.h"
#include "frame/errors.h"
#include "frame/frame_messages.h"
#include "frame/kept_copies.h"
#include "keyboard/function_keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "screen/title_window.h"
#include "system/dos_files.h"
#include "system/far_heap.h"
#include "system/frontend.h"
#include "system/hold_file.h"
#include "system/host_options.h"
#include "system/sjis_text.h"
#include "system/std_output.h"
#include "system/video.h"
#include "text/history.h"
#include "text/text_store.h"

namespace {

constexpr unsigned long long STARTUP_RESERVE = 30720;

// Prints a text of the message table.
int fail_with(const char* message) {
  dos_puts(sjis_text(message));
  dos_flush_stdout();
  return 1;
}

// The error report of `code` (error_code's meaning), printed as a start-up
// failure.
int fail_with_report(int code) {
  dos_puts(sjis_text(MSG_ERRORS[code - 1]));
  return fail_with("\n");
}

// Fills the next slot with the file `name` (as typed). 0 done, else the
// exit code.
int open_text(const char* name, int16_t tab_width) {
  char path[PATH_CAPACITY];
  // A directory, a device, a pipe or "a.txt\" cannot be edited as a text:
  // opened as an empty one, its first save would write over something else.
  // And a full name that would not fit a path buffer cannot be loaded or
  // saved, nor a name with a wildcard, which names no one file.
  if (has_wildcards(name) || dos_file_kind(name) == DOS_KIND_OTHER || make_full_path(name, path) != 0) {
    dos_printf(sjis_text(MSG_CANNOT_LOAD), name);
    dos_flush_stdout();
    return 1;
  }
  // The modes of a text named on the command line are fixed; only texts
  // opened from the menus take them from the settings.
  int rc = open_text_file(text_count, name, path, tab_width, TextModes{1, 1, 0});
  if (rc == 3) return fail_with(MSG_NO_MEMORY);
  if (rc == 1 && error_code == ERR_FORM) {
    dos_printf(sjis_text(MSG_FORM_FAULT), name, form_fault_line);
    return fail_with("\n");
  }
  if (rc != 0) {
    dos_printf(sjis_text(MSG_CANNOT_LOAD), name);
    dos_flush_stdout();
    return 1;
  }
  ++text_count;
  return 0;
}

// The digits after "-t", read up to the first other character; none gives 0.
long tab_option_value(const char* digits) {
  long v = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) {
    v = v * 10 + (*digits - '0');
    if (v > 100000) v = 100000;
  }
  return v;
}

void shutdown() {
  // screen steps: the screen and the user's function keys are given back here.
  if (popup_stack.base_view) screen_restore();
  free_all_line_records();
  if (hold_file[0]) hold_file_delete(hold_file);
  set_break_check(1);
}

// Headless, when the keys have run out: the end of the exit command,
// without questions or saving.
void end_when_keys_run_out() {
  // Not the user's exit: the copies kept so far stay.
  finish_copies();
  shutdown();
  dos_flush_stdout();
  std::exit(headless_error_reported() ? HEADLESS_ERROR_EXIT_CODE : KEYS_EXHAUSTED_EXIT_CODE);
}

}  // namespace

int read_command_line(int count, const char* const* words) {
  int16_t tab_width = settings.tabsize;
  text_count = 0;
  const int16_t setting = read_encoding;
  const std::vector<int>& encodings = host_options.word_encodings;
  for (int i = 0; i < count; ++i) {
    const char* w = words[i];
    if (!w[0]) continue;
    if (w[0] == '-') {
      if (w[1] == 's') {
        settings.title = 0;
      } else if (w[1] == 't') {
        // A width of 0 would divide by zero and one above 80 cannot fit a
        // record: such a value leaves the width in force.
        long v = tab_option_value(w + 2);
        if (v >= TAB_WIDTH_MIN && v <= TAB_WIDTH_MAX) tab_width = static_cast<int16_t>(v);
      }
      continue;
    }
    if (text_count >= SLOT_COUNT) continue;
    const bool chosen = i < static_cast<int>(encodings.size()) && encodings[static_cast<std::size_t>(i)] >= 0;
    read_encoding = chosen ? static_cast<int16_t>(encodings[static_cast<std::size_t>(i)]) : setting;
    const int rc = open_text(w, tab_width);
    read_encoding = setting;
    if (rc) return rc;
  }
  return 0;
}

int sekira_main(int argc, char** argv) {
  std::vector<std::string> words;
  if (int rc = take_host_options(argc, argv, words); rc >= 0) return rc;
  if (frontend_start() != 0) return 1;
  set_keys_exhausted_handler(end_when_keys_run_out);

  if (far_heap_free() < STARTUP_RESERVE) return fail_with(MSG_NO_MEMORY_AT_ALL);
  clear_slot(0);
  clear_slot(1);
  if (read_config_file_status() != 0) {
    dos_flush_stdout();
    return 1;
  }
  history_enabled = settings.undo != 0;
  backup_form = settings.backup;
  read_encoding = settings.encoding;
  std::vector<const char*> word_ptrs;
  for (const std::string& w : words) word_ptrs.push_back(w.c_str());
  if (int rc = read_command_line(static_cast<int>(word_ptrs.size()), word_ptrs.data())) return rc;
  // Without a name the file selector comes at once; where it cannot start,
  // no file can be opened.
  char start_path[PATH_CAPACITY];
  if (text_count == 0 && selector_start_path(start_path) != 0) return fail_with_report(ERR_OPEN);
  set_break_check(0);
  // After the loads: errors during them meet DOS's own answer.
  set_critical_handler(critical_error_handler);

  // screen steps: screen set-up with the editor's function keys, the
  // key-label line, split display on, the title window when `title` is on.
  // As many rows as the host offers, from the first frame on.
  set_screen_rows(frontend_screen_rows());
  if (screen_setup() != 0) {
    shutdown();
    return fail_with(MSG_NO_MEMORY);
  }
  draw_editor_key_labels(static_cast<uint16_t>(settings.barcolor));
  split_display = 1;
  if (settings.title) show_title_window();

  command_loop();

  shutdown();
  dos_flush_stdout();
  return headless_error_reported() ? HEADLESS_ERROR_EXIT_CODE : 0;
}
