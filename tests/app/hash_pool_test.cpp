/*
 * Checks a pool of threads with a bounded queue, and the password hasher that sends its work
 * through it. Run() waits for a job's result and Post() returns a future; both throw HashPoolBusy
 * when the queue is full. A job can state the memory it needs, and jobs start in order while their
 * sum fits the budget. The tests hold threads with a gate or a promise to reach a known state,
 * then read counters such as jobs_started() to see what ran.
 */
#include "app/hash_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/password_hash.h"
#include "app/password_hasher.h"
#include "tests/app/login_guard_helpers.h"

namespace {

TEST(HashPool, RunsJobsOnItsOwnThreadsAndReturnsTheirResults) {
  app::HashPool pool(2, 4);
  EXPECT_EQ(pool.threads(), 2u);
  EXPECT_EQ(pool.Run([] { return 6 * 7; }), 42);
  EXPECT_NE(pool.Run([] { return std::this_thread::get_id(); }), std::this_thread::get_id());
  // The job's exception reaches the caller through Run(). The next call shows that the pool still
  // works, and the failed job counts among the four started.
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
  // With one thread and two queue places, the gate's job runs and the next two wait. Block()
  // returns only once its job has left the queue, so both places are free.
  app::HashPool pool(1, 2);
  wr_test::PoolGate gate;
  gate.Block(pool);  // the only thread is busy
  std::atomic<int> ran{0};
  std::future<void> first = pool.Post([&] { ++ran; });
  std::future<void> second = pool.Post([&] { ++ran; });
  // A refused job that ran after all would add 100, so the final count of 2 rules that out.
  EXPECT_THROW(pool.Post([&] { ran += 100; }), app::HashPoolBusy);
  EXPECT_THROW(pool.Run([] { return 1; }), app::HashPoolBusy);
  gate.Open();
  first.get();
  second.get();
  EXPECT_EQ(ran.load(), 2) << "the refused jobs never run";
  EXPECT_EQ(pool.Run([] { return 1; }), 1);
}

TEST(HashPool, ManyCallersShareTheFewThreads) {
  // Each caller has at most one job in the pool at a time, so no more than 16 of the 64 places are
  // ever needed and no call is refused.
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
  // One thread may happen to take every job, so the number of workers has only an upper bound.
  EXPECT_LE(workers.size(), 2u);
  EXPECT_EQ(pool.jobs_started(), 64u);
}

TEST(HashPool, EndingThePoolRunsWhatIsQueued) {
  std::atomic<int> ran{0};
  std::vector<std::future<void>> done;
  {
    // The pool ends with this scope, and its destructor must finish the queued jobs first. The
    // counter and the futures live outside, so they outlast it. Eight places hold all the jobs
    // even if the thread has not taken one yet.
    app::HashPool pool(1, 8);
    for (int i = 0; i < 8; ++i) done.push_back(pool.Post([&] { ++ran; }));
  }
  EXPECT_EQ(ran.load(), 8);
  for (auto& job : done) EXPECT_NO_THROW(job.get());
}

// Counts the memory of the jobs running at once, as the jobs themselves see it.
class MemoryWatch {
 public:
  // Runs inside a job of `memory` bytes.
  void Use(std::size_t memory, std::size_t budget) {
    // The compound assignment on the atomic returns the new total, this job included. With a
    // budget of 30, a job of 20 beside one of 10 gives 30 and passes; 45 alone equals its own size
    // and passes; 45 beside 5 gives 50 and is an overrun.
    const std::size_t now = in_use_ += memory;
    // Within the budget, or alone when larger than it.
    if (now > budget && now != memory) ++overruns_;
    std::size_t seen = peak_.load();
    // Raises the peak without a lock. A failed exchange reloads `seen`, so the loop ends once this
    // total is stored or another job has stored one at least as large.
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
    // Keeps the job running long enough for others to overlap with it; otherwise an overrun could
    // go unseen.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    in_use_ -= memory;
  }
  int overruns() const { return overruns_.load(); }
  std::size_t peak() const { return peak_.load(); }

 private:
  std::atomic<std::size_t> in_use_{0};
  std::atomic<std::size_t> peak_{0};
  std::atomic<int> overruns_{0};
};

TEST(HashPool, TheJobsRunningAtOnceStayWithinTheMemoryBudgetUnderManyCallers) {
  constexpr std::size_t kBudget = 30;
  // More threads than the budget lets run: the budget is the bound.
  app::HashPool pool(12, 1000, kBudget);
  MemoryWatch watch;
  const std::size_t sizes[] = {10, 10, 20, 5, 30, 45};  // 45: larger than the budget, runs alone
  std::vector<std::thread> callers;
  for (int i = 0; i < 32; ++i) {
    callers.emplace_back([&, i] {
      for (int j = 0; j < 20; ++j) {
        // Each caller starts at a different place in the list, so small, large and oversized jobs
        // meet in changing mixes.
        const std::size_t memory = sizes[(i + j) % std::size(sizes)];
        pool.Run([&, memory] { watch.Use(memory, kBudget); }, memory);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(watch.overruns(), 0) << "peak " << watch.peak();
  EXPECT_LE(watch.peak(), std::size_t{45});
  EXPECT_EQ(pool.jobs_started(), 32u * 20u);
}

TEST(HashPool, AJobThatDoesNotFitWaitsForMemoryAndTheJobsBehindItWaitToo) {
  app::HashPool pool(4, 8, 30);
  std::promise<void> release;
  std::shared_future<void> opened = release.get_future().share();
  std::atomic<int> running{0};
  std::vector<std::future<void>> held;
  for (int i = 0; i < 3; ++i) {
    // Three jobs of 10 spend the budget of 30 while the fourth thread stays idle, so only memory
    // can hold back the next job.
    held.push_back(pool.Post([&] { ++running; opened.wait(); }, 10));
  }
  while (running.load() < 3) std::this_thread::yield();
  std::atomic<int> ran{0};
  std::future<void> large = pool.Post([&] { ++ran; }, 20);
  std::future<void> small = pool.Post([&] { ++ran; }, 0);  // would fit, but waits its turn
  // Gives the idle thread time to start a job wrongly before the counters are read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pool.jobs_started(), 3u) << "the budget is spent, and the small job does not pass the large one";
  EXPECT_EQ(ran.load(), 0);
  release.set_value();
  large.get();
  small.get();
  for (auto& job : held) job.get();
  EXPECT_EQ(ran.load(), 2);
}

TEST(HashPool, AJobWaitingPastTheQueuesWaitIsDroppedAsBusy) {
  app::HashPool pool(1, 4, 0, std::chrono::milliseconds(50));
  wr_test::PoolGate gate;
  gate.Block(pool);
  std::atomic<int> ran{0};
  // The only thread is held, so the job waits 50 ms in the queue and Run() then throws.
  EXPECT_THROW(pool.Run([&] { return ++ran; }), app::HashPoolBusy);
  // Its place in the queue is free again: four more fit.
  std::vector<std::future<void>> queued;
  for (int i = 0; i < 4; ++i) queued.push_back(pool.Post([&] { ran += 10; }));
  gate.Open();
  for (auto& job : queued) job.get();
  // Four jobs of 10 make 40; the dropped job would have made it 41.
  EXPECT_EQ(ran.load(), 40) << "the dropped job never ran";
  EXPECT_EQ(pool.Run([] { return 7; }), 7) << "a job that starts in time waits for its result";
}

TEST(PasswordHasher, EachHashCountsTheMemoryOfItsCost) {
  EXPECT_EQ(app::VerifierMemory(app::HashPassword("pw", app::PasswordCost::kMin)),
            app::PasswordHashMemory(app::PasswordCost::kMin));
  EXPECT_EQ(app::PasswordHashMemory(app::PasswordCost::kInteractive), std::size_t{64} << 20);
  struct Case {
    const char* stored;
    std::size_t memory;
  };
  // The m field of an Argon2 hash is in KiB, so 65536 gives 65536 * 1024 bytes, which is 64 << 20.
  // Text without the full form counts as 0.
  const Case cases[] = {
      {"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$ZGlnZXN0", std::size_t{64} << 20},
      {"$argon2i$v=19$m=32768,t=4,p=1$c2FsdA$ZGlnZXN0", std::size_t{32} << 20},
      {"$argon2id$v=19$t=2,p=1$c2FsdA$ZGlnZXN0", 0},  // no memory field
      {"1", 0},                                           // clear text
      {"$m=65536", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(app::VerifierMemory(c.stored), c.memory);
  }
}

TEST(PasswordHasher, HashesAndVerifiesOnThePool) {
  app::PasswordHasher hasher(1, 4);
  std::string hash = hasher.Hash("pw", app::PasswordCost::kMin);
  EXPECT_TRUE(app::IsPasswordHash(hash));
  EXPECT_TRUE(hasher.Verify("pw", hash));
  EXPECT_FALSE(hasher.Verify("pw2", hash));
  // One hash and two verifications make three jobs; a wrong password costs a job as well.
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
  // The dummy exists by now, so each call adds one job: 2 + 3 = 5. With the first call that makes
  // four verifications.
  for (const char* guess : {"", "guess", "another"}) hasher.VerifyDummy(guess, app::PasswordCost::kMin);
  EXPECT_EQ(hasher.pool().jobs_started(), 5u);
  EXPECT_EQ(hasher.dummy_verifications(), 4u);
}

TEST(PasswordHasher, ABusyPoolRefusesAndTheDummyIsMadeLater) {
  auto pool = std::make_unique<app::HashPool>(1, 1);
  // Taken before the move: the hasher then owns the pool, but the object stays where it is, so the
  // reference remains valid.
  app::HashPool& raw = *pool;
  app::PasswordHasher hasher(std::move(pool));
  wr_test::PoolGate gate;
  gate.Block(raw);
  std::future<void> filler = raw.Post([] {});
  EXPECT_THROW(hasher.Hash("pw", app::PasswordCost::kMin), app::HashPoolBusy);
  // HashPassword() runs on the test's own thread, so it works while the pool is full; only
  // Verify() is refused.
  EXPECT_THROW(hasher.Verify("pw", app::HashPassword("pw", app::PasswordCost::kMin)), app::HashPoolBusy);
  EXPECT_THROW(hasher.VerifyDummy("pw", app::PasswordCost::kMin), app::HashPoolBusy);
  EXPECT_EQ(hasher.dummy_verifications(), 0u);
  gate.Open();
  // Waits until the filler has left the single queue place, which the next call needs.
  filler.get();
  // The refused attempt left no half-made dummy behind: this call makes it and verifies it, and
  // only this one is counted.
  EXPECT_NO_THROW(hasher.VerifyDummy("pw", app::PasswordCost::kMin));
  EXPECT_EQ(hasher.dummy_verifications(), 1u);
}

}  // namespace
