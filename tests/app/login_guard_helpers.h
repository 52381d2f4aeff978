#pragma once
// Test helpers of the login guards: a steady clock that moves only when the
// test moves it, and a gate that holds a hash pool's threads.
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "app/hash_pool.h"
#include "app/login_throttle.h"

namespace wr_test {

class FakeSteadyClock {
 public:
  app::SteadyClock clock() const {
    return [now = now_] { return *now; };
  }
  void Advance(std::chrono::milliseconds by) { *now_ += by; }
  std::chrono::steady_clock::time_point now() const { return *now_; }

 private:
  std::shared_ptr<std::chrono::steady_clock::time_point> now_ =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1000));
};

// Holds the threads of a hash pool: every job posted by Block() waits until
// Open() (or the gate's end). A gate opens once: use a new one for each hold.
class PoolGate {
 public:
  ~PoolGate() { Open(); }

  // Posts one blocking job and waits until a thread runs it.
  void Block(app::HashPool& pool) {
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    held_.push_back(pool.Post([this, started] {
      started->set_value();
      opened_.wait();
    }));
    running.wait();
  }
  void Open() {
    if (!open_) {
      open_ = true;
      release_.set_value();
    }
    for (auto& job : held_) job.wait();
    held_.clear();
  }

 private:
  bool open_ = false;
  std::promise<void> release_;
  std::shared_future<void> opened_ = release_.get_future().share();
  std::vector<std::future<void>> held_;
};

}  // namespace wr_test
