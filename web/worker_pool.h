#pragma once
// The bounded pool of threads on which page handlers run (events, the
// database, the export), apart from the threads that hold the connections.
// Work is refused, not queued without end, once the pool holds as many jobs
// as its bound: the caller answers "busy" at once instead.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

namespace web {

class WorkerPool {
 public:
  using Executor = boost::asio::thread_pool::executor_type;
  // Runs the jobs given to it one at a time, in the order given, on the
  // pool's threads: the requests of one session.
  using Serial = boost::asio::strand<Executor>;

  // `threads` workers; at most `max_jobs` jobs waiting or running at once.
  WorkerPool(std::size_t threads, std::size_t max_jobs);
  // Waits for the running jobs; jobs not yet started are dropped.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job` on the pool; false (and `job` is dropped) when the pool is full.
  bool TryPost(std::function<void()> job);
  // Queues `job` behind the other jobs of `serial`; false when the pool is full.
  bool TryPost(Serial& serial, std::function<void()> job);

  Serial NewSerial();
  // Jobs waiting or running.
  std::size_t pending() const { return pending_.load(); }
  // Jobs running now (the busy workers).
  std::size_t running() const { return running_.load(std::memory_order_relaxed); }
  // Drops the jobs not yet started and waits for the running ones.
  void Stop();

 private:
  bool Reserve();
  std::function<void()> Counted(std::function<void()> job);

  std::size_t max_jobs_;
  std::atomic<std::size_t> pending_{0};
  std::atomic<std::size_t> running_{0};
  boost::asio::thread_pool pool_;
};

}  // namespace web
