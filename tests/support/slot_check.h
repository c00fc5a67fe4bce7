// Checks every invariant of the text store on one slot; used after each
// step of the tests that change a text.
#pragma once
#include <string>

#include "text/text_store.h"

// Empty string when the slot holds a sound text (or is empty), otherwise
// a description of the first broken invariant.
std::string slot_problem(const TextSlot& s);

// What holds after every cursor movement: the cursor is not
// on the second half of a double-byte character nor on a padded column 80.
std::string cursor_problem(const TextSlot& s);

// For gtest: EXPECT_EQ(slot_problem(slots[0]), "");
#define EXPECT_SLOT_OK(s) EXPECT_EQ(slot_problem(s), "")
#define ASSERT_SLOT_OK(s) ASSERT_EQ(slot_problem(s), "")
