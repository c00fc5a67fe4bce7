// The commands of the string menu: search forward from the cursor with
// every match highlighted and a question to go on; replace all, or replace
// with a question at each match.
#pragma once

// Each asks for its strings first; an empty string ends it with nothing
// changed. The replace commands give 0, or 1 when a replacement found too
// little memory (error_code 1): the match it stopped at is left as it was,
// the replacements before it stay, and the caller reports the error.
void search_command();
// SHIFT+F3: the last search string given to any of these commands, from
// just after the cursor on, as search_command goes on; without one, as
// search_command.
void search_again_command();
// Back to no last search string, as at start-up.
void forget_last_search();
int replace_all_command();
int replace_confirm_command();
