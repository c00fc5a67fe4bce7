/*
 * Flips a mode flag of the current text between 0 and 1, then has its status field redrawn to
 * match.
 */
#include "frame/mode_commands.h"

#include "screen/text_window.h"
#include "system/shift_jis.h"
#include "text/text_store.h"

void insert_mode_command() {
  current_slot->insert_mode = current_slot->insert_mode ? 0 : 1;
  status_insert(current_text);
}

void indent_mode_command() {
  current_slot->indent_mode = current_slot->indent_mode ? 0 : 1;
  status_indent(current_text);
}

void free_mode_command() {
  TextSlot* s = current_slot;
  if (s->free_mode) {
    s->free_mode = 0;
    LineRec* r = s->current;
    if (s->cursor_column > r->length) {
      int c = r->length == 0 ? 1 : r->length;
      // With length 5 and a double-byte last character, a cursor at 9 goes to 5, then to 4, the
      // character's first byte.
      if (sjis_second_at(r->text, c - 1))
        c -= 1;
      else if (r->text[c - 1] == '\t')
        c += 1;
      s->cursor_column = static_cast<int16_t>(c);
    }
  } else {
    s->free_mode = 1;
  }
  status_free(current_text);
}
