#include "frame/kept_copies.h"

#include <string>

#include "config/settings.h"
#include "files/writer.h"
#include "system/frontend.h"
#include "system/host_options.h"
#include "system/keys.h"
#include "system/rescue_copies.h"
#include "text/text_store.h"

namespace {

// Unbroken input is copied at the latest after this many pauses' time.
constexpr long long LATEST_IN_PAUSES = 15;
// How often a text whose last copy is still being written is looked at.
constexpr int BUSY_POLL_MS = 50;

struct Keeping {
  bool pending;             // changed (maybe) since its last copy
  long long first_change;   // clock when the first such key came
  bool failed;              // the last copy could not be written (the user heard it)
};

Keeping keeping[SLOT_COUNT];
bool writing = false;  // copies are written (else only those taken at an opening are looked after)
bool just_ran = false;
long long last_key = 0;

long long pause_ms() { return static_cast<long long>(static_cast<uint16_t>(settings.copywait)) * 1000; }

int copies_due() {
  const long long now = frontend_clock_ms();
  // A key came since the last look (the task's own run is no key).
  const bool key_came = !just_ran;
  just_ran = false;
  if (key_came) last_key = now;
  long long due = -1;
  bool busy = false;
  for (int i = 0; i < SLOT_COUNT && i < RESCUE_COPY_TEXTS; ++i) {
    Keeping& k = keeping[i];
    const TextSlot& s = slots[i];
    int result = rescue_copy_result(i);
    if (result == COPY_FAILED && !k.failed) {
      // Once: typing goes on, and the next pause tries again.
      frontend_beep();
      k.failed = true;
    } else if (result == COPY_DONE) {
      k.failed = false;
    }
    if (!s.first || !s.modified) {
      // Saved (or its changes undone): the file holds the text again.
      if (rescue_copy_name(i)[0] || rescue_copy_busy(i)) rescue_copy_discard(i);
      k.pending = false;
      continue;
    }
    if (!writing) continue;
    if (key_came && !k.pending) {
      k.pending = true;
      k.first_change = now;
      rescue_copy_prepare(i, snapshot_capacity(s.line_count));
    }
    if (!k.pending) continue;
    if (rescue_copy_busy(i)) busy = true;
    long long at = last_key + pause_ms();
    long long latest = k.first_change + pause_ms() * LATEST_IN_PAUSES;
    if (latest < at) at = latest;
    if (due < 0 || at < due) due = at;
  }
  if (due < 0) return -1;
  long long wait = due - now;
  if (wait < 0) wait = 0;
  if (busy && wait < BUSY_POLL_MS) wait = BUSY_POLL_MS;
  if (wait > 1000000000) wait = 1000000000;
  return static_cast<int>(wait);
}

void copies_run() {
  just_ran = true;
  for (int i = 0; i < SLOT_COUNT && i < RESCUE_COPY_TEXTS; ++i) {
    Keeping& k = keeping[i];
    const TextSlot& s = slots[i];
    if (!k.pending || !s.first || !s.modified) continue;
    // Only the snapshot is taken here: the helper makes the bytes of it.
    std::string snapshot = rescue_copy_spare(i);
    records_snapshot(s.first, s.line_count, s.tab_width, s.form, snapshot);
    if (rescue_copy_start(i, s.path, std::move(snapshot), snapshot_bytes) == COPY_BUSY) continue;
    k.pending = false;
    // Keys come from a file as fast as they are read: each copy is
    // written before the next key, so that a run always ends the same way.
    if (frontend_headless()) rescue_copy_wait(i);
  }
}

}  // namespace

void keep_copies_while_editing() {
  for (Keeping& k : keeping) k = Keeping{};
  just_ran = false;
  last_key = frontend_clock_ms();
  // Without copies of its own the task still removes a copy taken at an
  // opening once the text is saved.
  writing = settings.copywait != 0 && !(frontend_headless() && host_options.copy_keys == 0);
  sys_set_key_wait_task(copies_due, copies_run);
}

void stop_keeping_copies() { sys_set_key_wait_task(nullptr, nullptr); }

void drop_all_copies() {
  stop_keeping_copies();
  rescue_copy_discard_all();
}

void finish_copies() {
  stop_keeping_copies();
  for (int i = 0; i < RESCUE_COPY_TEXTS; ++i) rescue_copy_wait(i);
}
