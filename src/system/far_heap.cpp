#include "system/far_heap.h"

#include <cstdlib>
#include <new>

namespace {

unsigned long long budget = DEFAULT_FAR_HEAP;
unsigned long long in_use = 0;

// Each block carries its size in front, so that freeing gives back exactly
// what was counted; 16 bytes keep the payload aligned for any record.
constexpr std::size_t HEADER = 16;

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

std::size_t far_block_size(const void* block) {
  return *reinterpret_cast<const std::size_t*>(static_cast<const unsigned char*>(block) - HEADER);
}

void far_uncount(void* block) { in_use -= far_block_size(block); }

bool far_recount(void* block) {
  std::size_t size = far_block_size(block);
  if (size > far_heap_free()) return false;
  in_use += size;
  return true;
}

void far_free_uncounted(void* block) {
  if (block) std::free(static_cast<unsigned char*>(block) - HEADER);
}
