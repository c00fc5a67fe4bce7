#include "system/far_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <random>
#include <vector>

namespace {

struct Budget {
  unsigned long long saved = far_heap_budget();
  ~Budget() { set_far_heap_budget(saved); }
};

constexpr std::size_t BLOCK = 104;

TEST(FarPool, EachBlockCountsItsSizeAndAFreedOneIsTakenNext) {
  FarPool pool = far_pool(BLOCK);
  const unsigned long long before = far_heap_free();
  void* a = far_pool_alloc(&pool);
  void* b = far_pool_alloc(&pool);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(far_heap_free(), before - 2 * BLOCK);
  far_pool_free(&pool, a);
  EXPECT_EQ(far_heap_free(), before - BLOCK);
  EXPECT_EQ(far_pool_alloc(&pool), a) << "the freed block is the next one taken";
  far_pool_free(&pool, a);
  far_pool_free(&pool, b);
  EXPECT_EQ(far_heap_free(), before);
  EXPECT_EQ(pool.chunks, nullptr) << "with every block back the host blocks go too";
  far_pool_free(&pool, nullptr);
  EXPECT_EQ(far_heap_free(), before);
}

TEST(FarPool, ReleasingThePoolGivesEveryBlockBackAtOnce) {
  FarPool pool = far_pool(BLOCK);
  const unsigned long long before = far_heap_free();
  // Enough blocks for several host blocks, some given back on the way.
  std::vector<void*> blocks;
  for (int i = 0; i < 50000; ++i) blocks.push_back(far_pool_alloc(&pool));
  for (int i = 0; i < 50000; i += 3) far_pool_free(&pool, blocks[static_cast<std::size_t>(i)]);
  far_pool_release(&pool);
  EXPECT_EQ(far_heap_free(), before);
  EXPECT_EQ(pool.chunks, nullptr);
  EXPECT_EQ(pool.free_list, nullptr);
  EXPECT_EQ(pool.live, 0u);
  // The pool starts over as a new one.
  void* a = far_pool_alloc(&pool);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(far_heap_free(), before - BLOCK);
  far_pool_free(&pool, a);
  EXPECT_EQ(pool.chunks, nullptr);
}

// The host's flags for the mapping that holds `at`, as /proc/self/smaps
// lists them ("hg": large pages asked for, "nh": refused).
std::string mapping_flags(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long from, to;
    char dash;
    std::istringstream range(line);
    if (line.find("VmFlags:") == 0) {
      if (inside) return line;
      continue;
    }
    if (range >> std::hex >> from >> dash >> to && dash == '-') inside = address >= from && address < to;
  }
  return "";
}

bool has_flag(const std::string& flags, const char* flag) {
  return flags.find(std::string(" ") + flag) != std::string::npos;
}

// Large pages only for the host blocks a promise fills: once the small
// first blocks are used up, a promise of two and a half blocks' worth
// gives two large ones; the third, left part empty by the promise, is
// refused large pages, as are the small ones.
TEST(FarPool, OnlyHostBlocksAPromiseFillsAskForLargePages) {
  std::ifstream probe("/proc/self/smaps");
  if (!probe) GTEST_SKIP() << "no /proc/self/smaps here to read the mappings from";
  std::ifstream large_pages("/sys/kernel/mm/transparent_hugepage/enabled");
  if (!large_pages) GTEST_SKIP() << "this kernel has no large pages for ordinary memory";
  FarPool pool = far_pool(BLOCK);
  std::vector<void*> blocks;
  // The small blocks: up to the first one carved from the largest size.
  std::size_t largest = 0;
  while (largest == 0) {
    blocks.push_back(far_pool_alloc(&pool));
    ASSERT_NE(blocks.back(), nullptr);
    if (pool.chunk_bytes == 2u << 20 && pool.carve_end - pool.carve < static_cast<std::ptrdiff_t>(BLOCK))
      largest = blocks.size();
  }
  const void* small = blocks.front();
  const std::size_t per_chunk = ((2u << 20) - 16) / BLOCK;
  far_pool_expect(&pool, per_chunk * 5 / 2);
  std::vector<const void*> firsts;
  for (int chunk = 0; chunk < 3; ++chunk) {
    for (std::size_t i = 0; i < per_chunk; ++i) {
      void* b = far_pool_alloc(&pool);
      ASSERT_NE(b, nullptr);
      if (i == 0) firsts.push_back(b);
      std::memset(b, 0x5A, BLOCK);
      blocks.push_back(b);
    }
  }
  EXPECT_TRUE(has_flag(mapping_flags(firsts[0]), "hg")) << mapping_flags(firsts[0]);
  EXPECT_TRUE(has_flag(mapping_flags(firsts[1]), "hg")) << mapping_flags(firsts[1]);
  EXPECT_TRUE(has_flag(mapping_flags(firsts[2]), "nh")) << mapping_flags(firsts[2]);
  EXPECT_TRUE(has_flag(mapping_flags(small), "nh")) << mapping_flags(small);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(firsts[0]) % (2u << 20), 16u) << "a large block lies on its own size";
  for (void* b : blocks) far_pool_free(&pool, b);
  EXPECT_EQ(pool.chunks, nullptr);
}

TEST(FarPool, RefusedWhenTheBudgetIsShort) {
  Budget guard;
  FarPool pool = far_pool(BLOCK);
  const unsigned long long used = far_heap_budget() - far_heap_free();
  set_far_heap_budget(used + BLOCK - 1);
  EXPECT_EQ(far_pool_alloc(&pool), nullptr);
  EXPECT_EQ(far_heap_free(), BLOCK - 1);
  set_far_heap_budget(used + BLOCK);
  void* a = far_pool_alloc(&pool);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(far_heap_free(), 0u);
  EXPECT_EQ(far_pool_alloc(&pool), nullptr) << "a freed block on the list is no more room";
  far_pool_free(&pool, a);
}

// Random takes and gives back over many host blocks, against a plain map
// of the live blocks: no block is handed out twice, each keeps its bytes,
// each is aligned for a pointer, and the budget counts the live ones.
TEST(FarPool, AgreesWithAPlainMapOfLiveBlocks) {
  FarPool pool = far_pool(BLOCK);
  const unsigned long long before = far_heap_free();
  std::mt19937 rng(5);
  std::map<unsigned char*, unsigned char> live;  // block -> the byte it is filled with
  std::vector<unsigned char*> order;
  for (int step = 0; step < 200000; ++step) {
    const bool take = live.empty() || rng() % 100 < (step < 100000 ? 70u : 30u);
    if (take) {
      auto* p = static_cast<unsigned char*>(far_pool_alloc(&pool));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void*), 0u);
      ASSERT_EQ(live.count(p), 0u) << "handed out twice";
      auto next = live.lower_bound(p);
      if (next != live.end()) {
        ASSERT_GE(next->first, p + BLOCK) << "overlaps the next block";
      }
      if (next != live.begin()) {
        ASSERT_LE(std::prev(next)->first + BLOCK, p) << "overlaps the one before";
      }
      const auto fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, BLOCK);
      live[p] = fill;
      order.push_back(p);
    } else {
      std::size_t k = rng() % order.size();
      unsigned char* p = order[k];
      order[k] = order.back();
      order.pop_back();
      for (std::size_t i = 0; i < BLOCK; ++i)
        if (p[i] != live[p]) FAIL() << "a live block's bytes changed";
      live.erase(p);
      far_pool_free(&pool, p);
    }
    ASSERT_EQ(far_heap_free(), before - live.size() * BLOCK);
  }
  for (unsigned char* p : order) far_pool_free(&pool, p);
  EXPECT_EQ(far_heap_free(), before);
  EXPECT_EQ(pool.live, 0u);
}

}  // namespace
