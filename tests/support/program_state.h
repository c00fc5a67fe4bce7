// Every value the editor keeps program-wide, put back as the program starts
// with it; reset_program_state's body is also the list of them. A test (or
// a benchmark) calls it before it builds its state, and after, so that no
// test sees what an earlier one left behind.
//
// The screen (popup_stack, saved_function_keys) has its own pair,
// screen_setup and screen_restore (fresh_screen for a test), and the host's
// own state (drive mappings, far heap budget, key queue, output sink,
// critical handler) its own calls; the tests that change them put them back.
#pragma once

// The texts' records and histories go back to the heap; a hold file still
// named is deleted.
void reset_program_state();
