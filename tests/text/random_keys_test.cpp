#include "support/random_keys.h"

#include <gtest/gtest.h>

// A short run for every build; tests/long runs millions of keys.
TEST(RandomKeys, EveryInvariantHoldsAfterEveryKey) {
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    RandomKeysReport r = run_random_keys(seed, 30000);
    EXPECT_EQ(r.failure, "") << "seed " << seed;
    EXPECT_EQ(r.keys, 30000);
    EXPECT_GT(r.memory_full, 0) << "the runs include memory running out";
  }
}
