// Long random key sequences through the command loop's dispatch, with every
// invariant of the text checked after every key.
#pragma once
#include <cstdint>
#include <string>

struct RandomKeysReport {
  long keys = 0;           // keys dispatched
  long texts = 0;          // fresh texts started
  long memory_full = 0;    // keys that ended with error_code 1
  long max_records = 0;    // the largest text seen
  std::string failure;     // empty when every check held
};

// Runs `keys` keys from `seed`: typing ASCII, kana and kanji, TAB, CR, BS,
// the delete keys, line insert and delete, every movement key, INS, switches
// of free, indent and insert mode; a fresh text every few thousand keys, each
// with its own tab width (1 to 9), window height, often a region and, now
// and then, a far heap budget that runs out.
RandomKeysReport run_random_keys(uint64_t seed, long keys);
