#include "system/keys.h"

#include <cstring>
#include <deque>

#include "system/frontend.h"

namespace {

int entry_offset(int key) { return key < 20 ? key * 16 : 320 + (key - 20) * 6; }
int entry_size(int key) { return key < 20 ? 16 : 6; }

// The user's table, in force whenever the editor's is not: each key sends
// the sequence an xterm-like terminal sends for it (Shift+F1-F4 and
// Shift+HOME in their short rxvt forms, HELP as VT220's Help).
unsigned char fkey_table[FKEY_TABLE_SIZE];
const char* const user_keys[HOST_KEY_COUNT] = {
    "\x1bOP",     "\x1bOQ",     "\x1bOR",     "\x1bOS",     "\x1b[15~",   "\x1b[17~",   "\x1b[18~",
    "\x1b[19~",   "\x1b[20~",   "\x1b[21~",   "\x1b[23~",   "\x1b[24~",   "\x1b[25~",   "\x1b[26~",
    "\x1b[28~",   "\x1b[29~",   "\x1b[31~",   "\x1b[32~",   "\x1b[33~",   "\x1b[34~",
    "\x1b[6~",    // ROLL UP: Page Down
    "\x1b[5~",    // ROLL DOWN: Page Up
    "\x1b[2~",    "\x1b[3~",    "\x1b[A",     "\x1b[D",     "\x1b[C",     "\x1b[B",
    "\x1b[H",     // HOME/CLR
    "\x1b[4~",    // HELP: End
    "\x1b[7$",    // SHIFT+HOME/CLR
};

bool fill_user_table() {
  for (int k = 0; k < HOST_KEY_COUNT; ++k)
    std::memcpy(fkey_table + entry_offset(k), user_keys[k], std::strlen(user_keys[k]));
  return true;
}
[[maybe_unused]] bool table_filled = fill_user_table();

int break_check = 1;

// Bytes of a key already pressed but not yet read, each with its CTRL state.
struct Pending {
  unsigned char byte;
  bool ctrl;
  bool pasted = false;
};
Pending pending[16];
int pending_count = 0;
int pending_next = 0;
bool ctrl_now = false;
bool pasted_now = false;
std::deque<Pending> queued;
void (*queue_observer)(int) = nullptr;
int (*task_due)() = nullptr;
void (*task_run)() = nullptr;

// The front end's next key, with the key-wait task run when it is due.
KeyEvent next_event() {
  for (int ran = 0;; ++ran) {
    int wait = task_due && task_run ? task_due() : -1;
    // A task that is due again at once after running has nothing it can do
    // now: the wait goes on without it.
    if (wait == 0 && ran > 0) wait = -1;
    if (wait == 0) {
      task_run();
      continue;
    }
    KeyEvent ev = frontend_next_key_within(wait);
    if (ev.kind != KEY_TIMEOUT) return ev;
    task_run();
  }
}

}  // namespace

void sys_set_key_wait_task(int (*due)(), void (*run)()) {
  task_due = due;
  task_run = run;
}

int sys_read_key_byte() {
  if (pending_next >= pending_count && !queued.empty()) {
    Pending p = queued.front();
    queued.pop_front();
    ctrl_now = p.ctrl;
    pasted_now = p.pasted;
    if (queue_observer) queue_observer(p.byte);
    return p.byte;
  }
  while (pending_next >= pending_count) {
    pending_next = pending_count = 0;
    KeyEvent ev = next_event();
    if (ev.kind == KEY_NONE) {
      ctrl_now = pasted_now = false;
      return -1;
    }
    if (ev.kind == KEY_BYTE) {
      pending[pending_count++] = {static_cast<unsigned char>(ev.value), ev.ctrl, ev.pasted};
    } else if (ev.kind == KEY_HOST) {
      unsigned char bytes[16];
      int n = sys_fkey_bytes(ev.value, bytes);
      for (int i = 0; i < n; ++i) pending[pending_count++] = {bytes[i], false};
    } else if (ev.kind == KEY_BEEP) {
      frontend_beep();
    }
  }
  const Pending& p = pending[pending_next++];
  ctrl_now = p.ctrl;
  pasted_now = p.pasted;
  return p.byte;
}

int sys_ctrl_held() { return ctrl_now ? 1 : 0; }

bool sys_key_pasted() { return pasted_now; }

bool sys_paste_continues() {
  if (!pasted_now) return false;
  if (pending_next < pending_count) return pending[pending_next].pasted;
  if (!queued.empty()) return queued.front().pasted;
  return frontend_paste_pending();
}

void sys_queue_key_bytes(const unsigned char* bytes, int count, int ctrl) {
  for (int i = 0; i < count; ++i) queued.push_back({bytes[i], ctrl != 0});
}

void sys_queue_pasted_bytes(const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) queued.push_back({bytes[i], false, true});
}

void sys_clear_key_queue() { queued.clear(); }

void sys_set_key_queue_observer(void (*observer)(int byte)) { queue_observer = observer; }

void sys_get_fkey_table(unsigned char* table) { std::memcpy(table, fkey_table, FKEY_TABLE_SIZE); }
void sys_set_fkey_table(const unsigned char* table) { std::memcpy(fkey_table, table, FKEY_TABLE_SIZE); }

int sys_fkey_bytes(int host_key, unsigned char* out) {
  if (host_key < 0 || host_key >= HOST_KEY_COUNT) return 0;
  const unsigned char* entry = fkey_table + entry_offset(host_key);
  int n = 0;
  while (n < entry_size(host_key) - 1 && entry[n]) {
    out[n] = entry[n];
    ++n;
  }
  return n;
}

void sys_set_break_check(int on) { break_check = on; }
int sys_break_check() { return break_check; }
