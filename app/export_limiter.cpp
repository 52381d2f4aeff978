/*
 * Admits exports by two counts kept under one mutex: Enter takes a free turn or waits for one, and
 * the Slot it returns calls Leave when destroyed, which wakes a waiter. The observer hears changes
 * and refusals while the lock is held, so a callback that asked running() or waiting() would
 * deadlock.
 */
#include "app/export_limiter.h"

#include <algorithm>
#include <thread>

namespace app {

ExportLimiter::ExportLimiter(std::size_t running, std::size_t queue, std::chrono::milliseconds wait)
    : max_running_(std::max<std::size_t>(running, 1)), max_waiting_(queue), wait_(wait) {}

std::unique_ptr<ExportLimiter::Slot> ExportLimiter::Enter() {
  std::unique_lock lock(mutex_);
  if (running_ < max_running_) {
    ++running_;
    Changed();
    return std::make_unique<Slot>(*this);
  }
  if (waiting_ >= max_waiting_) return Refuse();
  ++waiting_;
  Changed();
  // The predicate runs again after each wake-up, since a newcomer may have taken the freed turn
  // first.
  const bool turn = freed_.wait_for(lock, wait_, [this] { return running_ < max_running_; });
  --waiting_;
  if (!turn) {
    Changed();
    return Refuse();
  }
  ++running_;
  Changed();
  return std::make_unique<Slot>(*this);
}

void ExportLimiter::Leave() {
  {
    std::lock_guard lock(mutex_);
    --running_;
    Changed();
  }
  freed_.notify_one();
}

void ExportLimiter::Changed() const {
  if (observer_.changed) observer_.changed(running_, waiting_);
}

std::unique_ptr<ExportLimiter::Slot> ExportLimiter::Refuse() const {
  if (observer_.refused) observer_.refused();
  return nullptr;
}

void ExportLimiter::RecordWritten(std::uint64_t bytes, double seconds) const {
  if (observer_.written) observer_.written(bytes, seconds);
}

std::size_t ExportLimiter::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::size_t ExportLimiter::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

// hardware_concurrency() may be 0 when unknown; 0 and 1 both give 1, 8 gives 4.
std::size_t ExportLimiter::DefaultRunning() { return std::max<std::size_t>(std::thread::hardware_concurrency() / 2, 1); }

}  // namespace app
