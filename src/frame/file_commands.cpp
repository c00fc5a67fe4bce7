#include "frame/file_commands.h"

#include <cstring>

#include "config/settings.h"
#include "dialogs/file_selector.h"
#include "files/loaded_text.h"
#include "files/loader.h"
#include "files/paths.h"
#include "files/writer.h"
#include "dialogs/dialog_messages.h"
#include "frame/frame_messages.h"
#include "frame/save_questions.h"
#include "keyboard/key_input.h"
#include "screen/popup.h"
#include "screen/text_output.h"
#include "system/dos_files.h"
#include "system/file_stamp.h"
#include "system/sjis_text.h"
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

// The reading and writing notices of the file commands.
bool open_notice(const char* text) { return popup_open_notice(35, 13, 10, text, settings.wincolor); }

// Loads `name` with tab width `tab_width` behind the reading notice.
int load_behind_notice(const char* name, int16_t tab_width) {
  bool notice = open_notice(MSG_READING);
  int rc = load_text_file(name, tab_width);
  if (notice) popup_close_framed();
  return rc;
}

// The operations on a text's cursor work on the current text.
struct AsCurrent {
  TextSlot* saved = current_slot;
  explicit AsCurrent(int slot) { current_slot = &slots[slot]; }
  ~AsCurrent() { current_slot = saved; }
};

}  // namespace

void show_open_twice_notice() {
  bool opened = popup_open_framed(18, 10, 44, 2, settings.wincolor) == 0;
  if (opened) {
    put_string(sjis_text(MSG_OPEN_IN_OTHER_WINDOW));
    put_string(sjis_text(MSG_PRESS_A_KEY));
  }
  wait_key();
  if (opened) popup_close_framed();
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
  LineRec* first;
  LineRec* last;
  LineNo count;
  FileStamp stamp;
  file_stamp_none(&stamp);
  if (file_exists(name)) {
    if (int rc = load_behind_notice(name, settings.tabsize)) return rc;
    if (end_loaded_chain() != 0) return 1;
    stamp = loaded_stamp;
    first = loaded_first;
    last = loaded_last;
    count = loaded_count;
    loaded_first = loaded_last = nullptr;
    loaded_count = 0;
  } else {
    first = last = new_line_rec();
    if (!first) {
      error_code = ERR_MEMORY;
      return 1;
    }
    count = 1;
  }
  free_slot_lines(slot);
  TextSlot* s = &slots[slot];
  std::strcpy(s->path, name);
  s->base_name = s->path + file_name_offset(s->path);
  start_text(s, first, last, count, settings.tabsize, settings.insmode ? 1 : 0, settings.indmode ? 1 : 0,
             settings.fremode ? 1 : 0);
  s->file = stamp;
  const TextSlot* other = &slots[1 - slot];
  if (other->first && same_host_file(other->path, s->path)) show_open_twice_notice();
  return 0;
}

int save_records_as(LineRec* first, LineNo count, int16_t tab_width) {
  char name[PATH_CAPACITY];
  if (int rc = choose_file(SAVE_AS_PROMPT, name)) return rc;
  if (!name[0]) return 0;
  int on_file;
  if (int asked = ask_before_writing_open_file(name, &on_file)) return asked == SAVE_QUESTION_CANCELLED ? 0 : asked;
  bool notice = open_notice(MSG_WRITING);
  int rc = save_text_file(first, count, name, tab_width);
  if (notice) popup_close_framed();
  if (rc == 0) mark_texts_modified(on_file);
  return rc;
}

int save_as_command(int slot) {
  const TextSlot* s = &slots[slot];
  return save_records_as(s->first, s->line_count, s->tab_width);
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
    insert_before_cursor(loaded_first, loaded_last, loaded_count);
    loaded_first = loaded_last = nullptr;
    loaded_count = 0;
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
  if (append_loaded(s) != 0) return 1;
  s->modified = 1;
  return 0;
}
