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

// Blocks of one size, aligned for a pointer, carved from large host
// blocks, for the many small ones of a text (its line records): no host
// allocation and no header per block. A block taken counts `size` bytes against the budget, as
// far_alloc(size) does, and a block given back is the next one taken;
// once all are back, the host blocks go back to the host too.
struct FarPool {
  std::size_t size;          // bytes of each block
  void* free_list;           // blocks given back, each holding the next
  unsigned char* carve;      // the newest host block's first unused byte
  unsigned char* carve_end;  // its end
  void* chunks;              // the host blocks, each linked from its first bytes
  std::size_t chunk_bytes;   // size of the next host block
  std::size_t live;          // blocks taken and not given back
  std::size_t expected;      // blocks promised to be taken soon (far_pool_expect)
};

// A pool of blocks of `size` bytes, empty.
constexpr FarPool far_pool(std::size_t size) { return FarPool{size, nullptr, nullptr, nullptr, nullptr, 0, 0, 0}; }

// A promise that at least `blocks` more blocks will be taken soon (a
// loader knows it from the bytes still to read). Host blocks the promise
// fills whole may then come in large pages, which cost the host far less
// work per byte than small ones; a block that would be left part empty
// never does, so a large page never holds memory nobody uses.
void far_pool_expect(FarPool* pool, std::size_t blocks);

// A block of the pool, or null when the budget or the host refuses.
void* far_pool_alloc(FarPool* pool);
void far_pool_free(FarPool* pool, void* block);

// Gives back every block of the pool at once, with its host blocks; none
// may be uncounted (see below).
void far_pool_release(FarPool* pool);

// For blocks the undo history keeps after they left a text: the block stays
// taken but stops counting against the budget (far_pool_uncount), counts
// again when it goes back into the text (far_pool_recount: false, nothing
// changed, when the budget has no room), and is given back without
// touching the count while it is uncounted (far_pool_free_uncounted).
void far_pool_uncount(FarPool* pool);
bool far_pool_recount(FarPool* pool);
void far_pool_free_uncounted(FarPool* pool, void* block);
