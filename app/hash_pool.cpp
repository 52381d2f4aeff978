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

HashPool::HashPool(std::size_t threads, std::size_t queue_capacity, std::size_t memory_budget,
                   std::chrono::milliseconds queue_wait)
    : thread_count_(ThreadCount(threads)),
      queue_capacity_(std::max<std::size_t>(1, queue_capacity)),
      memory_budget_(memory_budget),
      queue_wait_(std::max(queue_wait, std::chrono::milliseconds(0))) {}

HashPool::~HashPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> HashPool::Post(std::function<void()> job, std::size_t memory) {
  std::packaged_task<void()> task(std::move(job));
  std::future<void> done = task.get_future();
  Enqueue(std::move(task), memory);
  return done;
}

std::uint64_t HashPool::Enqueue(std::packaged_task<void()> task, std::size_t memory) {
  std::uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || queue_.size() >= queue_capacity_) throw HashPoolBusy();
    if (threads_.empty()) StartThreads();
    ticket = next_ticket_++;
    queue_.push_back(QueuedJob{ticket, memory, std::move(task)});
  }
  wake_.notify_all();
  return ticket;
}

void HashPool::AwaitStart(std::uint64_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (queue_wait_.count() == 0) return;  // the caller waits for the result however long it takes
  const auto deadline = std::chrono::steady_clock::now() + queue_wait_;
  if (started_.wait_until(lock, deadline, [&] { return !Waiting(ticket); })) return;
  queue_.erase(Find(ticket));
  lock.unlock();
  wake_.notify_all();  // the job behind it may fit where this one did not
  throw HashPoolBusy();
}

std::deque<HashPool::QueuedJob>::const_iterator HashPool::Find(std::uint64_t ticket) const {
  const auto at = std::lower_bound(queue_.cbegin(), queue_.cend(), ticket,
                                   [](const QueuedJob& job, std::uint64_t t) { return job.ticket < t; });
  return at != queue_.cend() && at->ticket == ticket ? at : queue_.cend();
}

bool HashPool::Waiting(std::uint64_t ticket) const { return Find(ticket) != queue_.cend(); }

// The first job may start: nothing runs, or it fits beside what does. Only
// the first, so that a large job is not passed over for ever by small ones.
bool HashPool::FrontFits() const {
  if (queue_.empty()) return false;
  if (memory_budget_ == 0 || running_memory_ == 0) return true;
  return queue_.front().memory <= memory_budget_ - std::min(running_memory_, memory_budget_);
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
    QueuedJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return (stopping_ && queue_.empty()) || FrontFits(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      job = std::move(queue_.front());
      queue_.pop_front();
      running_memory_ += job.memory;
      ++jobs_started_;
    }
    started_.notify_all();
    job.task();  // an exception of the job lands in its future
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_memory_ -= job.memory;
    }
    wake_.notify_all();
  }
}

}  // namespace app
