// The editor beside a plain model of what its editing keys must do: a text
// as a list of characters (a tab is one character, a line end is one) and a
// cursor index into it. Random files are loaded, random keys are typed
// through the key dispatch, and after every key the records, read back as
// characters, must equal the model; at the end of each text the saved file
// must equal the model's bytes.
#pragma once
#include <cstdint>
#include <string>

enum ModelMode {
  MODEL_INSERT,     // insert mode, indentation off
  MODEL_OVERWRITE,  // overwrite mode, indentation off (single-byte typing)
  MODEL_INDENT,     // insert mode, indentation on
};

struct ModelReport {
  long keys = 0;         // keys typed
  long texts = 0;        // files loaded
  long longest = 0;      // the longest line seen, in bytes
  std::string failure;   // empty when editor and model agreed throughout
};

// Runs `texts` random files from `seed`, `keys_per_text` keys each. With
// `huge` non-zero, now and then a file of one line of that many bytes.
ModelReport run_model_keys(uint64_t seed, long texts, long keys_per_text, ModelMode mode, long huge = 0);

// Loads the file `file` (its bytes) with tab width `tab_width`, types
// `keys` (characters as their Shift-JIS bytes; <TAB> <CR> <BS> <DEL>
// <LEFT> <RIGHT> for those keys) with the cursor starting at the front,
// and compares as above after every key and the saved file at the end.
// Empty string when the editor agreed with the model.
std::string check_keys_against_model(const std::string& file, int tab_width, const std::string& keys,
                                     ModelMode mode = MODEL_INSERT);
