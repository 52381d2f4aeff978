/*
 * Runs posted jobs on worker threads fed from one queue. Post wraps a job, queues it and hands
 * back its future; Work takes jobs in order of arrival and runs them. The destructor raises
 * stopping_ and joins the threads. One mutex guards the queue, the job counter and that flag.
 */
#include "app/hash_pool.h"

#include <algorithm>

namespace app {
namespace {

std::size_t ThreadCount(std::size_t requested) {
  if (requested > 0) return requested;
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

}  // namespace

HashPool::HashPool(std::size_t threads, std::size_t queue_capacity)
    : thread_count_(ThreadCount(threads)), queue_capacity_(std::max<std::size_t>(1, queue_capacity)) {}

HashPool::~HashPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> HashPool::Post(std::function<void()> job) {
  std::packaged_task<void()> task(std::move(job));
  std::future<void> done = task.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Running jobs have left the queue and do not count: 2 threads and a capacity of 3 allow 5
    // unfinished jobs.
    if (stopping_ || queue_.size() >= queue_capacity_) throw HashPoolBusy();
    if (threads_.empty()) StartThreads();
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return done;
}

std::uint64_t HashPool::jobs_started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_started_;
}

// Called with the lock held.
void HashPool::StartThreads() {
  threads_.reserve(thread_count_);
  for (std::size_t i = 0; i < thread_count_; ++i) threads_.emplace_back([this] { Work(); });
}

void HashPool::Work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
      ++jobs_started_;
    }
    // Run with the lock released, so that other workers can take jobs meanwhile.
    task();  // an exception of the job lands in its future
  }
}

}  // namespace app
