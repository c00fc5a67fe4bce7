// Keeping the modified texts when the program ends without the user's say:
// the terminal hung up, SIGTERM came, or the terminal's input ended.
#pragma once

// The front end's hangup handler (set_hangup_handler). Writes each
// modified text, as a save would write it, to a new copy beside its file
// (NAME.save, NAME.save.1, ...), or in the host's temporary directory when
// its own directory takes none; the text's own file is not touched. Then
// gives the screen back, names each copy (or a text that could not be
// kept) on standard error and deletes the hold file. Nothing here asks the
// user: a critical error fails the step it stops.
void rescue_modified_texts();
