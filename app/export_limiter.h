#pragma once
// Bounds the exports of the whole process: at most `running` at once, the
// next ones waiting in a queue of `queue` places for at most `wait`. An
// export that finds the queue full, or waits longer, is refused at once, so
// that exports cannot take every worker thread and every megabyte between
// them while the other users wait.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace app {

class ExportLimiter {
 public:
  // An export's turn; gives it back when destroyed.
  class Slot {
   public:
    explicit Slot(ExportLimiter& owner) : owner_(owner) {}
    ~Slot() { owner_.Leave(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    ExportLimiter& owner_;
  };

  // `running` below 1 counts as 1.
  ExportLimiter(std::size_t running, std::size_t queue, std::chrono::milliseconds wait);
  ExportLimiter(const ExportLimiter&) = delete;
  ExportLimiter& operator=(const ExportLimiter&) = delete;

  // The caller's turn, after waiting for it when all are taken; nullptr when
  // the queue is full or the wait ran out.
  std::unique_ptr<Slot> Enter();

  std::size_t running() const;
  std::size_t waiting() const;

  // What an onlooker (the metrics) hears: each change of the running and
  // waiting counts (under the limiter's lock: keep it cheap), each refusal,
  // and each workbook written with its size and time. Any may be empty; set
  // before the first export.
  struct Observer {
    std::function<void(std::size_t running, std::size_t waiting)> changed;
    std::function<void()> refused;
    std::function<void(std::uint64_t bytes, double seconds)> written;
  };
  void set_observer(Observer observer) { observer_ = std::move(observer); }
  // An export that had its turn wrote a workbook of `bytes` in `seconds`.
  void RecordWritten(std::uint64_t bytes, double seconds) const;

  // Half the processors, at least 1.
  static std::size_t DefaultRunning();

 private:
  void Leave();
  void Changed() const;  // under the lock
  std::unique_ptr<Slot> Refuse() const;

  Observer observer_;

  const std::size_t max_running_;
  const std::size_t max_waiting_;
  const std::chrono::milliseconds wait_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t running_ = 0;
  std::size_t waiting_ = 0;
};

}  // namespace app
