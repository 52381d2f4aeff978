/*
 * Tests the table that counts failures per key and turns the count into a waiting time. The time
 * is passed in with each call, so the tests step through hours without sleeping and can check
 * exact limits. They cover the growth of the wait, removal and forgetting of counts, what is
 * dropped when the table is full, and policies the constructor refuses.
 */
#include "app/failure_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Time = app::FailureTable::TimePoint;

// Five failures are free, then waits grow from 1 s to 900 s, and a count is forgotten after an
// hour. Tests of the size limit pass a small max_keys.
app::FailurePolicy Policy(std::size_t max_keys = 100) {
  app::FailurePolicy policy;
  policy.free_attempts = 5;
  policy.first_delay = seconds(1);
  policy.max_delay = seconds(900);
  policy.forget_after = seconds(3600);
  policy.max_keys = max_keys;
  return policy;
}

const Time kStart{std::chrono::hours(10)};

TEST(FailureTable, TheWaitDoublesFromTheFirstDelayUpToTheCap) {
  app::FailureTable table(Policy());
  struct Case {
    int failures;
    milliseconds delay;
  };
  // With n failures the wait is 2^(n-5) seconds from the fifth on: 14 gives 2^9 = 512, and 15
  // would give 1024 but is cut to 900. The last case guards against overflow, as doubling that
  // often fits in no integer.
  const Case cases[] = {{0, seconds(0)},     {4, seconds(0)},        {5, seconds(1)},    {6, seconds(2)},
                        {7, seconds(4)},     {14, seconds(512)},     {15, seconds(900)}, {16, seconds(900)},
                        {100, seconds(900)}, {1 << 30, seconds(900)}};
  for (const Case& c : cases) EXPECT_EQ(table.DelayAfter(c.failures), c.delay) << c.failures;
}

TEST(FailureTable, WaitCountsFromTheLastFailure) {
  app::FailureTable table(Policy());
  for (int i = 0; i < 5; ++i) {
    // Checked before each failure is added, so counts 0 to 4 are all seen to cost no wait.
    EXPECT_EQ(table.Wait("k", kStart), milliseconds(0)) << i;
    table.AddFailure("k", kStart);
  }
  EXPECT_EQ(table.Wait("k", kStart), seconds(1));
  EXPECT_EQ(table.Wait("k", kStart + milliseconds(999)), milliseconds(1));
  EXPECT_EQ(table.Wait("k", kStart + seconds(1)), milliseconds(0));
  // The sixth failure sets a wait of 2 s counted from its own time, kStart + 1 s. At 2 s one
  // second is left, and at 3 s none.
  table.AddFailure("k", kStart + seconds(1));
  EXPECT_EQ(table.Wait("k", kStart + seconds(2)), seconds(1));
  EXPECT_EQ(table.Wait("k", kStart + seconds(3)), milliseconds(0));
  EXPECT_EQ(table.Wait("other", kStart), milliseconds(0));
}

TEST(FailureTable, TakeBackClearAndForgetting) {
  app::FailureTable table(Policy());
  for (int i = 0; i < 5; ++i) table.AddFailure("k", kStart);
  // Takes one failure off, from 5 to 4, which is below the free limit and so ends the wait at
  // once. Clear, by contrast, removes the key itself, as size() shows.
  table.TakeBack("k");
  EXPECT_EQ(table.failures("k", kStart), 4);
  EXPECT_EQ(table.Wait("k", kStart), milliseconds(0));
  table.Clear("k");
  EXPECT_EQ(table.failures("k", kStart), 0);
  EXPECT_EQ(table.size(), 0u);
  table.TakeBack("absent");  // harmless

  // Twenty failures reach the 900 s cap, so one second is left after 899. The count outlives the
  // wait and goes only at 3600 s, a limit that itself counts as forgotten.
  for (int i = 0; i < 20; ++i) table.AddFailure("k", kStart);
  EXPECT_EQ(table.Wait("k", kStart + seconds(899)), seconds(1));
  EXPECT_EQ(table.failures("k", kStart + seconds(3600)), 0) << "forgotten after the window";
  table.AddFailure("k", kStart + seconds(3600));
  EXPECT_EQ(table.failures("k", kStart + seconds(3600)), 1) << "starts again from one";
}

TEST(FailureTable, AFullTableDropsForgottenKeysThenTheOldest) {
  app::FailureTable table(Policy(3));
  table.AddFailure("old", kStart);
  table.AddFailure("a", kStart + seconds(3000));
  table.AddFailure("b", kStart + seconds(3001));
  table.AddFailure("a", kStart + seconds(3002));  // a is now newer than b
  // The table holds three keys, but "old" is exactly 3600 s old, so it makes room and neither "a"
  // nor "b" is lost.
  table.AddFailure("c", kStart + seconds(3600));  // "old" is forgotten by now
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.failures("a", kStart + seconds(3600)), 2);
  // No key is forgotten yet, so the one with the oldest last failure goes: "b" at 3001, not "a",
  // whose second failure at 3002 renewed it.
  table.AddFailure("d", kStart + seconds(3601));  // full: the oldest, b, goes
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.failures("b", kStart + seconds(3601)), 0);
  EXPECT_EQ(table.failures("a", kStart + seconds(3601)), 2);
  // A flood of new keys must not make the table grow past its limit.
  for (int i = 0; i < 10000; ++i) table.AddFailure("spray-" + std::to_string(i), kStart + seconds(3602));
  EXPECT_EQ(table.size(), 3u);
}

// Three policies are refused: a cap of 500 ms below the first delay of 1 s, a memory of 10 s that
// would forget a key before its 900 s wait ended, and a table with room for no key.
TEST(FailureTable, RejectsAPolicyThatContradictsItself) {
  app::FailurePolicy short_cap = Policy();
  short_cap.max_delay = milliseconds(500);
  EXPECT_THROW(app::FailureTable{short_cap}, std::invalid_argument);
  app::FailurePolicy short_memory = Policy();
  short_memory.forget_after = seconds(10);
  EXPECT_THROW(app::FailureTable{short_memory}, std::invalid_argument);
  EXPECT_THROW(app::FailureTable{Policy(0)}, std::invalid_argument);
}

}  // namespace
