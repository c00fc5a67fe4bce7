// Replacing matches of an exact byte string in the current text, each
// replacement whole or not at all: one at a place, or every one after the
// cursor.
#pragma once

#include "search/finding.h"

// Replaces the n bytes matched at `match` by `replacement` (maybe empty),
// whole or not at all. 0 with *after just behind the inserted replacement;
// 1 when memory ran short (error_code 1), with the text as it was.
int replace_at(TextPos match, int n, const char* replacement, TextPos* after);

// Replaces every match of s after the cursor of the current text by
// `replacement` (s not empty; an empty replacement deletes each match); the
// cursor and the window stay. The number
// of replacements made goes to *count. 0 done; 1 stopped for want of memory
// (error_code 1) with the match it stopped at left as it was.
int replace_all(const char* s, const char* replacement, long* count);
