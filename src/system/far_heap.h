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
