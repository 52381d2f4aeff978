#pragma once
// A small fixed pool of threads for password hashing, with a bounded queue.
// Argon2id takes tens of megabytes per computation: running every hash here
// bounds the memory of all logins at once to threads x one computation, and a
// full queue turns a flood into a quick "busy" answer instead of a pile-up.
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

// The queue of the pool is full; the job was not queued.
class HashPoolBusy : public std::runtime_error {
 public:
  HashPoolBusy() : std::runtime_error("the password hashing queue is full") {}
};

class HashPool {
 public:
  // `threads` 0 means one per core (at least 1); `queue_capacity` is the
  // number of jobs that may wait for a thread (at least 1). The threads start
  // with the first job.
  HashPool(std::size_t threads, std::size_t queue_capacity);
  // Runs the jobs still queued, then joins the threads.
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Queues `job`; the future is ready when it has run (and carries its
  // exception). Throws HashPoolBusy at once when the queue is full.
  std::future<void> Post(std::function<void()> job);

  // Runs `job` on the pool and waits for its result (or rethrows its
  // exception). Throws HashPoolBusy at once when the queue is full.
  template <typename Job>
  std::invoke_result_t<Job&> Run(Job job) {
    using Result = std::invoke_result_t<Job&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    Post([task] { (*task)(); });
    return result.get();
  }

  std::size_t threads() const { return thread_count_; }
  std::size_t queue_capacity() const { return queue_capacity_; }
  // Jobs a thread has taken from the queue so far.
  std::uint64_t jobs_started() const;

 private:
  void StartThreads();
  void Work();

  const std::size_t thread_count_;
  const std::size_t queue_capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  std::vector<std::thread> threads_;
  std::uint64_t jobs_started_ = 0;
  bool stopping_ = false;
};

}  // namespace app
