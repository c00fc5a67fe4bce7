// Offering, when a text is opened, the copy of its unsaved edits that an
// earlier run left beside its file (NAME.save, NAME.save.N).
#pragma once

// Asks before the text just opened into `slot` is shown, when such a copy
// is newer than the file (or the file does not exist); the newest copy is
// named. Yes: the text is the copy's contents under the file's own name,
// marked modified, and the copy is the text's own from here (it goes when
// the text is saved). No and ESC: the text stays as opened and the copy
// stays. 0 done; 1 the copy could not be read (error_code set, the text as
// opened), 2 a critical error stopped the reading.
int offer_recovery(int slot);
