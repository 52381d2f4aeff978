// The token buckets behind the post and registration rates, on a clock the
// test moves.
#include "app/rate_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace app {
namespace {

using namespace std::chrono_literals;

class RateLimiterTest : public ::testing::Test {
 protected:
  RateLimiter::Clock Clock() {
    // The lambda holds the fixture, not a copy of the time, so moving now_ moves the clock of a
    // limiter that already exists.
    return [this] { return now_; };
  }
  int TakeAll(RateLimiter& limiter, const std::string& key, int tries) {
    int taken = 0;
    // A refused try adds 0 and the loop goes on, so the sum counts the tokens given, not the tries
    // before the first refusal.
    for (int i = 0; i < tries; ++i) taken += limiter.TryTake(key);
    return taken;
  }
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

TEST_F(RateLimiterTest, ABurstThenTheSteadyRate) {
  RateLimiter limiter(RatePolicy{20, 2}, Clock());
  EXPECT_EQ(TakeAll(limiter, "alice", 100), 20);
  now_ += 500ms;
  // Half a second at 2 tokens a second refills one: 0.5 * 2 = 1.
  EXPECT_EQ(TakeAll(limiter, "alice", 10), 1);
  now_ += 10s;
  EXPECT_EQ(TakeAll(limiter, "alice", 100), 20) << "the bucket holds no more than its burst";
}

TEST_F(RateLimiterTest, KeysHaveBucketsOfTheirOwn) {
  // The clock stands still here, so nothing refills and the counts are the burst alone.
  RateLimiter limiter(RatePolicy{3, 0.001}, Clock());
  EXPECT_EQ(TakeAll(limiter, "alice", 10), 3);
  EXPECT_EQ(TakeAll(limiter, "bob", 10), 3);
  EXPECT_FALSE(limiter.TryTake("alice"));
}

TEST_F(RateLimiterTest, AGivenBackActionCanBeTakenAgain) {
  RateLimiter limiter(RatePolicy{1, 0.001}, Clock());
  ASSERT_TRUE(limiter.TryTake("a"));
  EXPECT_FALSE(limiter.TryTake("a"));
  limiter.GiveBack("a");
  EXPECT_TRUE(limiter.TryTake("a"));
  limiter.GiveBack("a");
  limiter.GiveBack("a");
  EXPECT_EQ(TakeAll(limiter, "a", 5), 1) << "giving back never fills past the burst";
}

TEST_F(RateLimiterTest, TheTableHoldsAtMostItsKeysDroppingTheLeastRecentlyUsed) {
  // The third value bounds the number of keys held.
  RateLimiter limiter(RatePolicy{1, 0.001, 3}, Clock());
  for (const char* key : {"a", "b", "c"}) ASSERT_TRUE(limiter.TryTake(key));
  EXPECT_FALSE(limiter.TryTake("a"));  // a is now the most recent
  ASSERT_TRUE(limiter.TryTake("d"));   // b makes room
  EXPECT_EQ(limiter.tracked(), 3u);
  EXPECT_FALSE(limiter.TryTake("a"));
  // Trying "b" here would give it a fresh bucket and push out another key, so only the kept keys
  // are tried.
  EXPECT_FALSE(limiter.TryTake("c"));
  // A long key is cut, so it cannot grow the table's memory.
  EXPECT_TRUE(limiter.TryTake(std::string(100000, 'x')));
  // The keys differ only in their last character, which the cut removes, so both use one bucket,
  // already empty.
  EXPECT_FALSE(limiter.TryTake(std::string(100000, 'x') + "y"));
}

TEST(RateLimiterThreads, ParallelTakersGetTheBurstExactly) {
  // No clock is passed in. At this rate one token takes a million seconds, so 4000 tries share the
  // 1000 of the burst.
  RateLimiter limiter(RatePolicy{1000, 0.000001});
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) taken += limiter.TryTake("shared");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(taken.load(), 1000);
}

}  // namespace
}  // namespace app
