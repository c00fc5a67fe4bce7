// What a front end gives for each key: the vocabulary the terminal, the
// headless key files and the key reader share.
#pragma once

enum KeyEventKind {
  KEY_BYTE,      // value: one byte as typed
  KEY_HOST,      // value: a HostKey (keys.h), sent as the table in force says
  KEY_DUMP,      // headless: write the screen dumps now
  KEY_BEEP,      // terminal: typed text that has no Shift-JIS form
  KEY_NONE,      // no front end was started: there is no input at all
  KEY_HANGUP,    // terminal: value the signal noted (SIGHUP, SIGTERM), 0
                 // for the end of the input; taken by the front end itself
  KEY_TIMEOUT,   // frontend_next_key_within: no key came in time
};

struct KeyEvent {
  int kind;
  int value;
  bool ctrl;            // the byte was typed with CTRL held
  bool pasted = false;  // KEY_BYTE: part of text the terminal pasted
};
