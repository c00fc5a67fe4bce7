// Key input of the emulated PC-9801: bytes as DOS function 07h gives them,
// the CTRL state of the keyboard BIOS, the DOS function-key table and the
// break switch.
#pragma once
#include <cstdint>

constexpr int FKEY_TABLE_SIZE = 386;

// The keys the function-key table programs, in table order.
enum HostKey {
  HK_F1 = 0,           // F1..F10 = 0..9
  HK_SHIFT_F1 = 10,    // SHIFT+F1..F10 = 10..19
  HK_ROLL_UP = 20,
  HK_ROLL_DOWN,
  HK_INS,
  HK_DEL,
  HK_UP,
  HK_LEFT,
  HK_RIGHT,
  HK_DOWN,
  HK_HOME,
  HK_HELP,
  HK_SHIFT_HOME,
  HOST_KEY_COUNT
};

// One byte, waiting until there is one.
int sys_read_key_byte();
// Work done while a key is awaited (the copies of modified texts). Before
// each wait for the front end, `due` gives the milliseconds after which
// `run` wants to be called when no key has come by then (-1: not at all,
// 0: at once); after `run`, `due` is asked again and the wait goes on.
// Null functions: no such work.
void sys_set_key_wait_task(int (*due)(), void (*run)());

// Non-zero while CTRL is held: exactly while a byte typed with CTRL is read.
int sys_ctrl_held();
// The byte just read is part of text pasted into the terminal; the next
// byte to be read belongs to the same paste (its bytes are all there).
bool sys_key_pasted();
bool sys_paste_continues();
// Tests: bytes that sys_read_key_byte gives before asking the front end, in
// order, each read with CTRL held when `ctrl` is non-zero.
void sys_queue_key_bytes(const unsigned char* bytes, int count, int ctrl);
// Tests: bytes queued as one paste of the terminal's.
void sys_queue_pasted_bytes(const unsigned char* bytes, int count);
void sys_clear_key_queue();
// Tests: called with each queued byte just before it is given out, while
// the screen shows what the reader shows when it waits.
void sys_set_key_queue_observer(void (*observer)(int byte));

// The 386-byte table in force; a host key sends the bytes of its entry.
void sys_get_fkey_table(unsigned char* table);
void sys_set_fkey_table(const unsigned char* table);
// The bytes the table in force gives for a key (up to 15), their count.
int sys_fkey_bytes(int host_key, unsigned char* out);

void sys_set_break_check(int on);
int sys_break_check();
