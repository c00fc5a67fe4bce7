// Keys for the dialogs under test: bytes read before any front-end input.
#pragma once
#include <string>

#include "system/keys.h"

inline void feed_keys(const std::string& bytes, int ctrl = 0) {
  sys_queue_key_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), ctrl);
}

// A programmed key: the prefix 0x1C and its code byte.
inline std::string fkey(char code) { return std::string("\x1C", 1) + code; }
