#include "system/far_heap.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Blocks on the free list and the unused rest of a host block are out of
// bounds, so that the sanitizer still finds a record used after it was freed.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

unsigned long long budget = DEFAULT_FAR_HEAP;
unsigned long long in_use = 0;

// Each block carries its size in front, so that freeing gives back exactly
// what was counted; 16 bytes keep the payload aligned for any record.
constexpr std::size_t HEADER = 16;

// A pool's host blocks grow from the first to the largest, so that a small
// text takes little and a large one few host blocks.
constexpr std::size_t FIRST_CHUNK = 64u << 10;
constexpr std::size_t LARGEST_CHUNK = 2u << 20;

// A pool block's room: its size, rounded up to keep the next one aligned
// for a pointer (what a line record needs).
std::size_t slot_bytes(const FarPool* pool) {
  std::size_t n = pool->size < sizeof(void*) ? sizeof(void*) : pool->size;
  return (n + alignof(void*) - 1) / alignof(void*) * alignof(void*);
}

// Host memory for a block of `bytes`, in whole pages (a large allocation
// of the C library would cost a page of its own bookkeeping on every
// block); null when the host refuses. With `large`, the block lies on a
// boundary of its own size, so that the host can back it with one large
// page, and is marked for that.
void* map_chunk(std::size_t bytes, bool large) {
  if (!large) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#if defined(MADV_NOHUGEPAGE)
    // A host that backs memory with large pages unasked would do so here
    // too, and this block may stay part empty.
    madvise(p, bytes, MADV_NOHUGEPAGE);
#endif
    return p;
  }
  void* p = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto* start = static_cast<unsigned char*>(p);
  auto* aligned =
      reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(start) + bytes - 1) / bytes * bytes);
  if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
  if (aligned + bytes < start + 2 * bytes)
    munmap(aligned + bytes, static_cast<std::size_t>(start + 2 * bytes - (aligned + bytes)));
#if defined(MADV_HUGEPAGE)
  madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
  return aligned;
}

// Another host block to carve from; false when the host refuses.
bool add_chunk(FarPool* pool) {
  const std::size_t slot = slot_bytes(pool);
  std::size_t bytes = pool->chunk_bytes ? pool->chunk_bytes : FIRST_CHUNK;
  if (bytes < HEADER + slot) bytes = HEADER + slot;
  // Large pages only for a block of the largest size that blocks promised
  // will fill.
  const bool large = bytes == LARGEST_CHUNK && pool->expected >= (bytes - HEADER) / slot;
  void* mapped = map_chunk(bytes, large);
  // Room for the aligned block is twice its size for a moment.
  if (!mapped && large) mapped = map_chunk(bytes, false);
  if (!mapped) return false;
  auto* raw = static_cast<unsigned char*>(mapped);
  // The block's size goes with it, for giving it back.
  *reinterpret_cast<void**>(raw) = pool->chunks;
  *reinterpret_cast<std::size_t*>(raw + sizeof(void*)) = bytes;
  pool->chunks = raw;
  pool->carve = raw + HEADER;
  pool->carve_end = raw + bytes;
  POOL_POISON(pool->carve, bytes - HEADER);
  if (bytes < LARGEST_CHUNK) pool->chunk_bytes = bytes * 2;
  return true;
}

void release_chunks(FarPool* pool) {
  for (void* c = pool->chunks; c;) {
    void* next = *static_cast<void**>(c);
    const std::size_t bytes = *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(c) + sizeof(void*));
    POOL_UNPOISON(c, bytes);
    munmap(c, bytes);
    c = next;
  }
  pool->free_list = nullptr;
  pool->carve = pool->carve_end = nullptr;
  pool->chunks = nullptr;
  pool->chunk_bytes = 0;
  pool->expected = 0;
}

}  // namespace

void set_far_heap_budget(unsigned long long bytes) { budget = bytes; }

unsigned long long far_heap_budget() { return budget; }

unsigned long long far_heap_free() { return in_use >= budget ? 0 : budget - in_use; }

void* far_alloc(std::size_t size) {
  if (size > far_heap_free()) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(size + HEADER));
  if (!raw) return nullptr;
  *reinterpret_cast<std::size_t*>(raw) = size;
  in_use += size;
  return raw + HEADER;
}

void far_free(void* block) {
  if (!block) return;
  auto* raw = static_cast<unsigned char*>(block) - HEADER;
  in_use -= *reinterpret_cast<std::size_t*>(raw);
  std::free(raw);
}

void* far_pool_alloc(FarPool* pool) {
  if (pool->size > far_heap_free()) return nullptr;
  void* block = pool->free_list;
  if (block) {
    POOL_UNPOISON(block, pool->size);
    pool->free_list = *static_cast<void**>(block);
  } else {
    const std::size_t slot = slot_bytes(pool);
    if (static_cast<std::size_t>(pool->carve_end - pool->carve) < slot && !add_chunk(pool)) return nullptr;
    block = pool->carve;
    pool->carve += slot;
    POOL_UNPOISON(block, pool->size);
  }
  in_use += pool->size;
  ++pool->live;
  if (pool->expected) --pool->expected;
  return block;
}

void far_pool_expect(FarPool* pool, std::size_t blocks) { pool->expected = blocks; }

void far_pool_free(FarPool* pool, void* block) {
  if (!block) return;
  in_use -= pool->size;
  if (--pool->live == 0) {
    release_chunks(pool);
    return;
  }
  *static_cast<void**>(block) = pool->free_list;
  pool->free_list = block;
  POOL_POISON(block, pool->size);
}

void far_pool_release(FarPool* pool) {
  in_use -= pool->live * pool->size;
  pool->live = 0;
  release_chunks(pool);
}

void far_pool_uncount(FarPool* pool) { in_use -= pool->size; }

bool far_pool_recount(FarPool* pool) {
  if (pool->size > far_heap_free()) return false;
  in_use += pool->size;
  return true;
}

void far_pool_free_uncounted(FarPool* pool, void* block) {
  if (!block) return;
  in_use += pool->size;
  far_pool_free(pool, block);
}
