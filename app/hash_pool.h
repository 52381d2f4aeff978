#pragma once
// A small fixed pool of threads for password hashing, with a bounded queue.
// Argon2id takes tens of megabytes per computation: each job says how much,
// and the jobs running at once stay within a memory budget, whatever the
// number of threads (a job larger than the budget runs alone). A full queue
// turns a flood into a quick "busy" answer instead of a pile-up, and a job
// that waits in the queue past its time-out is dropped with the same answer.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace app {

// The queue of the pool is full, or the job waited in it too long; the job
// was not run.
class HashPoolBusy : public std::runtime_error {
 public:
  HashPoolBusy() : std::runtime_error("the password hashing queue is full") {}
};

class HashPool {
 public:
  // `threads` 0 means one per core (at least 1); `queue_capacity` is the
  // number of jobs that may wait for a thread (at least 1). The threads start
  // with the first job. `memory_budget` bounds the bytes of the jobs running
  // at once (0: only the threads bound them); `queue_wait` is how long Run()
  // lets a job wait for its start (0: as long as it takes).
  HashPool(std::size_t threads, std::size_t queue_capacity, std::size_t memory_budget = 0,
           std::chrono::milliseconds queue_wait = std::chrono::milliseconds(0));
  // Runs the jobs still queued, then joins the threads.
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Queues `job`, which uses `memory` bytes while it runs; the future is
  // ready when it has run (and carries its exception). Throws HashPoolBusy
  // at once when the queue is full.
  std::future<void> Post(std::function<void()> job, std::size_t memory = 0);

  // Runs `job` (using `memory` bytes) on the pool and waits for its result
  // (or rethrows its exception). Throws HashPoolBusy at once when the queue
  // is full, and when the job has not started within the queue's wait (it
  // is then dropped and never runs).
  template <typename Job>
  std::invoke_result_t<Job&> Run(Job job, std::size_t memory = 0) {
    using Result = std::invoke_result_t<Job&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    AwaitStart(Enqueue(std::packaged_task<void()>([task] { (*task)(); }), memory));
    return result.get();
  }

  std::size_t threads() const { return thread_count_; }
  std::size_t queue_capacity() const { return queue_capacity_; }
  std::size_t memory_budget() const { return memory_budget_; }
  std::chrono::milliseconds queue_wait() const { return queue_wait_; }
  // Jobs a thread has taken from the queue so far.
  std::uint64_t jobs_started() const;

 private:
  struct QueuedJob {
    std::uint64_t ticket = 0;
    std::size_t memory = 0;
    std::packaged_task<void()> task;
  };

  // Queues the task; returns its ticket. Throws HashPoolBusy when full.
  std::uint64_t Enqueue(std::packaged_task<void()> task, std::size_t memory);
  // Waits until the job of `ticket` has left the queue; past the queue's
  // wait, takes it out and throws HashPoolBusy.
  void AwaitStart(std::uint64_t ticket);
  // Called with the lock held. The queued job of `ticket`, or the end.
  std::deque<QueuedJob>::const_iterator Find(std::uint64_t ticket) const;
  bool Waiting(std::uint64_t ticket) const;
  bool FrontFits() const;
  void StartThreads();
  void Work();

  const std::size_t thread_count_;
  const std::size_t queue_capacity_;
  const std::size_t memory_budget_;
  const std::chrono::milliseconds queue_wait_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // a job is queued, memory freed, or stopping
  std::condition_variable started_;  // a job has left the queue
  std::deque<QueuedJob> queue_;         // in the order of the tickets
  std::vector<std::thread> threads_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t jobs_started_ = 0;
  std::size_t running_memory_ = 0;
  bool stopping_ = false;
};

}  // namespace app
