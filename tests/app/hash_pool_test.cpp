/*
 * Tests the bounded thread pool that runs password hashing, and the hasher built on it. Run waits
 * for a job's result, while Post returns a future; both throw HashPoolBusy when the queue is full.
 * To make "full" certain and not a matter of timing, the tests first hold the pool's single thread
 * with a PoolGate and then fill the queue. jobs_started() then tells which hasher calls really
 * cost a job.
 */
#include "app/hash_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/password_hasher.h"
#include "tests/app/login_guard_helpers.h"

namespace {

TEST(HashPool, RunsJobsOnItsOwnThreadsAndReturnsTheirResults) {
  app::HashPool pool(2, 4);
  EXPECT_EQ(pool.threads(), 2u);
  EXPECT_EQ(pool.Run([] { return 6 * 7; }), 42);
  EXPECT_NE(pool.Run([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
  // The job's exception reaches the caller through Run, and the pool goes on working afterwards.
  // The failed job still counts, hence four jobs started.
  EXPECT_THROW(pool.Run([]() -> int { throw std::runtime_error("job failed"); }), std::runtime_error);
  EXPECT_EQ(pool.Run([] { return std::string("after an error"); }), "after an error");
  EXPECT_EQ(pool.jobs_started(), 4u);
}

TEST(HashPool, ZeroThreadsMeansOnePerCoreAndTheQueueHoldsAtLeastOne) {
  app::HashPool pool(0, 0);
  EXPECT_GE(pool.threads(), 1u);
  EXPECT_EQ(pool.queue_capacity(), 1u);
}

TEST(HashPool, AFullQueueRefusesAtOnceAndTakesJobsAgainWhenItEmpties) {
  app::HashPool pool(1, 2);
  // Declared after the pool, so it is destroyed first and releases the thread even when the test
  // stops early; otherwise the pool's end would wait for a job that never finishes.
  wr_test::PoolGate gate;
  gate.Block(pool);  // the only thread is busy
  std::atomic<int> ran{0};
  // The blocking job is already running and takes no place in the queue, so these two fill its
  // capacity of 2 exactly.
  std::future<void> first = pool.Post([&] { ++ran; });
  std::future<void> second = pool.Post([&] { ++ran; });
  EXPECT_THROW(pool.Post([&] { ran += 100; }), app::HashPoolBusy);
  EXPECT_THROW(pool.Run([] { return 1; }), app::HashPoolBusy);
  gate.Open();
  first.get();
  second.get();
  EXPECT_EQ(ran.load(), 2) << "the refused jobs never run";
  EXPECT_EQ(pool.Run([] { return 1; }), 1);
}

TEST(HashPool, ManyCallersShareTheFewThreads) {
  // Each of the 16 callers waits for its job before sending the next, so at most 16 are pending
  // and the queue of 64 never refuses one.
  app::HashPool pool(2, 64);
  std::mutex mutex;
  std::set<std::thread::id> workers;
  std::vector<std::thread> callers;
  for (int i = 0; i < 16; ++i) {
    callers.emplace_back([&] {
      for (int j = 0; j < 4; ++j) {
        std::thread::id id = pool.Run([] { return std::this_thread::get_id(); });
        std::lock_guard<std::mutex> lock(mutex);
        workers.insert(id);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_LE(workers.size(), 2u);
  EXPECT_EQ(pool.jobs_started(), 64u);
}

TEST(HashPool, EndingThePoolRunsWhatIsQueued) {
  std::atomic<int> ran{0};
  std::vector<std::future<void>> done;
  {
    // The queue has room for all eight jobs even if the thread has not begun. The inner scope ends
    // the pool while jobs may still be waiting, and its destructor has to run them before it
    // returns.
    app::HashPool pool(1, 8);
    for (int i = 0; i < 8; ++i) done.push_back(pool.Post([&] { ++ran; }));
  }
  EXPECT_EQ(ran.load(), 8);
  for (auto& job : done) EXPECT_NO_THROW(job.get());
}

TEST(PasswordHasher, HashesAndVerifiesOnThePool) {
  app::PasswordHasher hasher(1, 4);
  std::string hash = hasher.Hash("pw", app::PasswordCost::kMin);
  EXPECT_TRUE(app::IsPasswordHash(hash));
  EXPECT_TRUE(hasher.Verify("pw", hash));
  EXPECT_FALSE(hasher.Verify("pw2", hash));
  // One hash and two verifications make three jobs. The count stays at three below, because
  // comparing with clear text does no hashing.
  EXPECT_EQ(hasher.pool().jobs_started(), 3u);
  // Clear text needs no pool.
  EXPECT_TRUE(hasher.Verify("1", "1"));
  EXPECT_FALSE(hasher.Verify("1", "2"));
  EXPECT_EQ(hasher.pool().jobs_started(), 3u);
}

TEST(PasswordHasher, TheDummyIsMadeOnceAndEachUseIsOneVerification) {
  app::PasswordHasher hasher(1, 4);
  hasher.VerifyDummy("guess", app::PasswordCost::kMin);
  EXPECT_EQ(hasher.pool().jobs_started(), 2u) << "made, then verified";
  // The dummy hash exists by now, so each of these three calls adds one job: 2 + 3 = 5. The
  // verifications are counted apart from its making: 1 + 3 = 4.
  for (const char* guess : {"", "guess", "another"}) hasher.VerifyDummy(guess, app::PasswordCost::kMin);
  EXPECT_EQ(hasher.pool().jobs_started(), 5u);
  EXPECT_EQ(hasher.dummy_verifications(), 4u);
}

TEST(PasswordHasher, ABusyPoolRefusesAndTheDummyIsMadeLater) {
  auto pool = std::make_unique<app::HashPool>(1, 1);
  // Ownership moves into the hasher on the next line, so this reference is kept to block and fill
  // the same pool.
  app::HashPool& raw = *pool;
  app::PasswordHasher hasher(std::move(pool));
  wr_test::PoolGate gate;
  gate.Block(raw);
  // Takes the only place in the queue; with the thread held as well, every further job is refused.
  std::future<void> filler = raw.Post([] {});
  EXPECT_THROW(hasher.Hash("pw", app::PasswordCost::kMin), app::HashPoolBusy);
  // HashPassword is given no pool and makes its hash on the test's own thread, so the refusal
  // comes from Verify.
  EXPECT_THROW(hasher.Verify("pw", app::HashPassword("pw", app::PasswordCost::kMin)), app::HashPoolBusy);
  EXPECT_THROW(hasher.VerifyDummy("pw", app::PasswordCost::kMin), app::HashPoolBusy);
  EXPECT_EQ(hasher.dummy_verifications(), 0u);
  gate.Open();
  filler.get();
  // The refused call must not leave the dummy marked as made: once the pool is free, this call
  // makes it and counts the first verification.
  EXPECT_NO_THROW(hasher.VerifyDummy("pw", app::PasswordCost::kMin));
  EXPECT_EQ(hasher.dummy_verifications(), 1u);
}

}  // namespace
