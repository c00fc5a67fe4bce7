#include "frame/file_commands.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "dialogs/file_selector.h"
#include "dialogs/menus.h"
#include "files/loaded_text.h"
#include "files/loader.h"
#include "files/paths.h"
#include "files/writer.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/notice.h"
#include "frame/errors.h"
#include "frame/frame_messages.h"
#include "frame/recovery.h"
#include "frame/save_questions.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/dos_files.h"
#include "system/file_stamp.h"
#include "system/sjis_text.h"
#include "text/history.h"
#include "text/regions.h"
#include "text/text_store.h"

namespace {

struct Prompt {
  int x, y, width;
  const char* text;
};

constexpr Prompt LOAD_PROMPT = {23, 4, 34, MSG_LOAD_PROMPT};
constexpr Prompt SAVE_AS_PROMPT = {23, 4, 34, MSG_SAVE_AS_PROMPT};
constexpr Prompt INSERT_READ_PROMPT = {21, 4, 38, MSG_INSERT_READ_PROMPT};
constexpr Prompt APPEND_PROMPT = {21, 4, 38, MSG_APPEND_PROMPT};

// The prompt window, then the selector above it. 0 with `name` (empty when
// the user cancelled), or 1 with error_code set.
int choose_file(const Prompt& p, char* name) {
  name[0] = '\0';
  if (popup_open_framed(p.x, p.y, p.width, 1, settings.wincolor) != 0) {
    error_code = ERR_MEMORY;
    return 1;
  }
  put_string(sjis_text(p.text));
  int rc = select_file(name, settings.wincolor);
  popup_close_framed();
  if (rc == -1) {
    error_code = ERR_MEMORY;
    return 1;
  }
  if (rc != 0) return 1;  // a name that does not fit: error_code is set
  return 0;
}

// Where the one-row notices of the long file steps stand: reading and
// writing share a place, the printing notice is narrower.
struct NoticeAt {
  int x, y, width;
};
constexpr NoticeAt FILE_NOTICE = {35, 13, 10};
constexpr NoticeAt PRINT_NOTICE = {37, 13, 6};

bool open_notice(const NoticeAt& at, const char* text) {
  return popup_open_notice(at.x, at.y, at.width, text, settings.wincolor);
}

int16_t on_off(int16_t setting) { return setting ? 1 : 0; }

// The operations on a text's cursor work on the current text.
struct AsCurrent {
  TextSlot* saved = current_slot;
  explicit AsCurrent(int slot) { current_slot = &slots[slot]; }
  ~AsCurrent() { current_slot = saved; }
};

}  // namespace

void show_open_twice_notice() {
  const char* texts[] = {sjis_text(MSG_OPEN_IN_OTHER_WINDOW), sjis_text(MSG_PRESS_A_KEY)};
  notice({18, 10, 44, 2}, texts, 2, settings.wincolor);
}

int load_command(int slot) {
  char name[PATH_CAPACITY];
  if (int rc = choose_file(LOAD_PROMPT, name)) return rc;
  if (!name[0]) return 0;
  // A directory or device is no text to edit, and a new text under its
  // name could never be saved.
  if (dos_file_kind(name) == DOS_KIND_OTHER) {
    error_code = ERR_OPEN;
    return 1;
  }
  // The new text is read completely before the old one goes, so that a
  // load that fails leaves the slot as it was.
  const TextModes modes = {on_off(settings.insmode), on_off(settings.indmode), on_off(settings.fremode)};
  int rc = open_text_file(slot, name, name, settings.tabsize, modes, load_behind_notice);
  if (rc != 0) return rc == 3 ? 1 : rc;
  // Unsaved edits an earlier run left of this file, before it is shown. A
  // copy that cannot be read leaves the file as it was loaded.
  if (offer_recovery(slot) == 1) report_error();
  const TextSlot* other = &slots[1 - slot];
  if (other->first && same_host_file(other->path, slots[slot].path)) show_open_twice_notice();
  return 0;
}

int save_records_as(LineRec* first, LineNo count, int16_t tab_width, const FileForm& form) {
  char name[PATH_CAPACITY];
  if (int rc = choose_file(SAVE_AS_PROMPT, name)) return rc;
  if (!name[0]) return 0;
  int on_file;
  if (int asked = ask_before_writing_open_file(name, &on_file)) return asked == SAVE_QUESTION_CANCELLED ? 0 : asked;
  int rc = save_under_notice(first, count, name, tab_width, form);
  if (rc == 0) mark_texts_modified(on_file);
  return rc;
}

int save_as_command(int slot) {
  const TextSlot* s = &slots[slot];
  return save_records_as(s->first, s->line_count, s->tab_width, s->form);
}

int insert_read_command(int slot) {
  char name[PATH_CAPACITY];
  if (int rc = choose_file(INSERT_READ_PROMPT, name)) return rc;
  if (!name[0] || !file_exists(name)) return 0;
  TextSlot* s = &slots[slot];
  if (int rc = load_behind_notice(name, s->tab_width > 0 ? s->tab_width : 1)) return rc;
  {
    // The records go in through the current text's history.
    AsCurrent as_current(slot);
    if (insert_loaded() != 0) return 1;
  }
  return 0;
}

int append_command(int slot) {
  char name[PATH_CAPACITY];
  if (int rc = choose_file(APPEND_PROMPT, name)) return rc;
  if (!name[0] || !file_exists(name)) return 0;
  TextSlot* s = &slots[slot];
  if (int rc = load_behind_notice(name, s->tab_width > 0 ? s->tab_width : 1)) return rc;
  if (end_loaded_chain() != 0) return 1;
  AsCurrent as_current(slot);
  if (append_loaded() != 0) return 1;
  s->modified = 1;
  return 0;
}

int load_behind_notice(const char* name, int16_t tab_width) {
  bool notice = open_notice(FILE_NOTICE, MSG_READING);
  int rc = load_text_file(name, tab_width);
  if (notice) popup_close_framed();
  return rc;
}

int save_under_notice(LineRec* first, LineNo count, const char* name, int16_t tab_width, const FileForm& form,
                      bool report) {
  bool notice = open_notice(FILE_NOTICE, MSG_WRITING);
  int result = save_text_file(first, count, name, tab_width, form);
  if (report) report_failure(result);
  if (notice) popup_close_framed();
  return result;
}

int print_under_notice(LineRec* first, LineNo count, const TextSlot* text) {
  bool notice = open_notice(PRINT_NOTICE, MSG_PRINTING);
  std::snprintf(form_fault_name, sizeof form_fault_name, "%s", text->path);
  int result = print_records(first, count, text->form);
  // The message names a line of the text's file: a region's lines are
  // counted on from the lines above it.
  if (result == 1 && error_code == ERR_FORM)
    for (const LineRec* r = text->first; r && r != first; r = r->next)
      if (!r->continued) ++form_fault_line;
  report_failure(result);
  if (notice) popup_close_framed();
  return result;
}

void save_current_command() {
  if (!popup_open_notice(25, 13, 30, MSG_SAVE_SURE, settings.wincolor)) return;
  int answer = ask_yes_no(30, 17, settings.wincolor);
  popup_close_framed();
  if (answer != 1) return;
  save_own_file(current_text, true);
}

// A text whose file changed meanwhile and that the user chose not to
// write over stays modified; the other text is still saved.
void save_all_command() {
  for (int i = 0; i < text_count; ++i) {
    int result = save_own_file(i, false);
    if (result == SAVE_QUESTION_CANCELLED) continue;
    if (result != 0) {
      report_failure(result);
      return;
    }
  }
}

void print_current_command() { print_under_notice(current_slot->first, current_slot->line_count, current_slot); }
