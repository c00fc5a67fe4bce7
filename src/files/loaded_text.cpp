#include "files/loaded_text.h"

#include <cstdio>

#include "files/paths.h"
#include "system/shift_jis.h"
#include "system/text_bytes.h"
#include "text/editing.h"
#include "text/regions.h"

namespace {

// The chain is the text's now, or freed.
void forget_loaded_chain() {
  loaded_first = loaded_last = nullptr;
  loaded_count = 0;
}

// The characters of shared codes the loaded file brings that the current
// text is to take, so that the file's characters come back as they were:
// those of the codes the text has not met in its file and does not hold
// either (one typed or pasted is shown, and written, as its pair's first
// character, and keeps it). The chain must not be linked in yet.
FileForm members_to_adopt() {
  FileForm adopt = SHIFT_JIS_FORM;
  unsigned codes[FORM_PAIRS];
  int pairs[FORM_PAIRS];
  int n = 0;
  const int count = form_pair_count() < FORM_PAIRS ? form_pair_count() : FORM_PAIRS;
  for (int k = 0; k < count; ++k) {
    if (current_slot->form.choice[k] || !loaded_form.choice[k]) continue;
    char32_t members[2];
    form_pair_members(k, members, 2, &codes[n]);
    pairs[n++] = k;
    adopt.choice[k] = loaded_form.choice[k];
  }
  for (const LineRec* r = current_slot->first; r && n > 0; r = r->next) {
    const int length = r->length < ROW_WIDTH ? r->length : ROW_WIDTH;
    for (int i = 0; i < length;) {
      unsigned code = r->text[i];
      if (is_lead_byte(r->text[i]) && i + 1 < length) code = code << 8 | r->text[++i];
      ++i;
      for (int j = 0; j < n; ++j) {
        if (codes[j] != code) continue;
        adopt.choice[pairs[j]] = 0;
        codes[j] = codes[--n];
        pairs[j] = pairs[n];
        break;
      }
    }
  }
  return adopt;
}

void adopt_members(const FileForm& adopt) {
  for (int k = 0; k < FORM_PAIRS; ++k)
    if (adopt.choice[k]) current_slot->form.choice[k] = adopt.choice[k];
}

}  // namespace

void release_loaded_chain() {
  free_line_chain(loaded_first);
  forget_loaded_chain();
}

int end_loaded_chain() {
  LineRec* last = loaded_last;
  if (!last || last->length == 0 || last->text[last->length - 1] != CR) return 0;
  LineRec* empty = new_line_rec();
  if (!empty) {
    release_loaded_chain();
    error_code = ERR_MEMORY;
    return 1;
  }
  empty->prev = last;
  last->next = empty;
  loaded_last = empty;
  loaded_count++;
  return 0;
}

int append_loaded() {
  // The line break goes where the loader would have put it.
  if (end_last_line() != 0) {
    release_loaded_chain();
    return 1;
  }
  const FileForm adopt = members_to_adopt();
  link_chain_after(current_slot->last, loaded_first, loaded_last, loaded_count);
  forget_loaded_chain();
  adopt_members(adopt);
  return 0;
}

int insert_loaded() {
  const FileForm adopt = members_to_adopt();
  const int rc = insert_before_cursor(loaded_first, loaded_last, loaded_count);
  forget_loaded_chain();
  if (rc == 0) adopt_members(adopt);
  return rc;
}

void set_text_path(TextSlot* s, const char* path) {
  if (s->path != path) std::snprintf(s->path, sizeof s->path, "%s", path);
  s->base_name = s->path + file_name_offset(s->path);
}

int open_text_file(int slot, const char* name, const char* path, int16_t tab_width, TextModes modes,
                   TextLoader load) {
  LineRec* first;
  LineRec* last;
  LineNo count;
  // A new text is in the encoding chosen, with CR LF line ends.
  FileForm form = new_file_form(read_encoding);
  FileStamp stamp;
  file_stamp_none(&stamp);
  if (file_exists(name)) {
    if (int rc = load(name, tab_width)) return rc;
    form = loaded_form;
    if (end_loaded_chain() != 0) return 3;
    stamp = loaded_stamp;
    first = loaded_first;
    last = loaded_last;
    count = loaded_count;
    forget_loaded_chain();
  } else {
    first = last = new_line_rec();
    if (!first) {
      error_code = ERR_MEMORY;
      return 3;
    }
    count = 1;
  }
  free_slot_lines(slot);
  TextSlot* s = &slots[slot];
  set_text_path(s, path);
  start_text(s, first, last, count, tab_width, modes.insert_mode, modes.indent_mode, modes.free_mode);
  s->form = form;
  s->file = stamp;
  return 0;
}
