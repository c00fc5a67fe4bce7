// The far heap of the emulated machine: a byte budget that every heap block
// of the editor's logic is counted against, so that the free-memory checks
// (30720 bytes at start-up, 20574 before a line record) behave as on DOS.
#pragma once
#include <cstddef>

// Default budget: room for texts of several hundred megabytes.
constexpr unsigned long long DEFAULT_FAR_HEAP = 4ULL << 30;

void set_far_heap_budget(unsigned long long bytes);
unsigned long long far_heap_budget();

// Bytes of the budget not yet taken by live blocks.
unsigned long long far_heap_free();

// A block of `size` bytes, or null when the budget or the host refuses.
void* far_alloc(std::size_t size);
void far_free(void* block);

// For blocks the undo history keeps after they left a text: the block stays
// allocated but stops counting against the budget (far_uncount), counts
// again when it goes back into the text (far_recount: false, nothing
// changed, when the budget has no room), and is given back to the host
// without touching the count while it is uncounted (far_free_uncounted).
std::size_t far_block_size(const void* block);
void far_uncount(void* block);
bool far_recount(void* block);
void far_free_uncounted(void* block);
