// The copies of the modified texts kept while the user edits: written
// after a pause in the typing (settings.copywait seconds without a key)
// when the text changed since its last copy, and during unbroken input at
// the latest fifteen pauses' time after the first change not yet copied.
// A copy goes once its text is saved (no longer modified), dropped or left
// by the user's choice; it stays when the program ends without the user's
// say. Headless runs have no clock: there a copy is made after every
// --copy-keys=N keys, and none without that option.
#pragma once

// Installs the key-wait task that keeps the copies. When copywait is 0 or
// a headless run has no --copy-keys it writes none, but still removes a
// copy taken at an opening once its text is saved.
void keep_copies_while_editing();
// Stops keeping them (the copies themselves stay).
void stop_keeping_copies();

// The program ends after the user's own exit: every copy goes.
void drop_all_copies();
// The program ends without the user's say: the copies being written are
// finished, and all of them stay.
void finish_copies();
