// Headless mode: keys from a file in a small notation, the screen only as
// the two planes, dumped as text or binary frames on request.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "system/key_event.h"

// Parses the key notation (UTF-8): every character is typed as its CP932
// bytes, line breaks are ignored, names in angle brackets (case-blind)
// give special keys, control bytes, raw bytes and dumps. 0 on success;
// otherwise -1 and a one-line message in `error`.
int parse_key_notation(const std::string& text, std::vector<KeyEvent>& events, std::string& error);

// The screen as a text frame: a line of the 80 cells in UTF-8 for each of
// its rows (25 unless --rows gives more), each ended by LF.
std::string text_frame();
// The screen as a binary frame: the character cells (row-major,
// little-endian), then the attribute bytes; 6000 bytes for 25 rows.
constexpr std::size_t VRAM_FRAME_BYTES = 6000;
std::size_t vram_frame_bytes();
std::string vram_frame();

// Reads and parses the keys file; opens (and empties) the dump files.
int headless_start(const std::string& keys_file, const std::string& screen_file, const std::string& vram_file);
// Next event; false when the keys have run out. KEY_DUMP events are
// handled here and never returned.
bool headless_next_key(KeyEvent* event);
// Appends one frame to each dump file that was given.
void headless_dump();
void headless_stop();
