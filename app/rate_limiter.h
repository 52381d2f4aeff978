#pragma once
// A token bucket per key (an account, a client address): each key may spend
// `burst` actions at once, then one more every 1/per_second seconds. The table
// holds at most max_keys keys; the one used longest ago makes room (its
// bucket is the fullest anyway). Thread-safe; no thread ever sleeps.
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace app {

struct RatePolicy {
  double burst = 20;
  double per_second = 2;
  std::size_t max_keys = 10000;
};

class RateLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit RateLimiter(RatePolicy policy, Clock clock = {});

  // Spends one action of `key`: false, and nothing spent, when its bucket is
  // empty.
  bool TryTake(std::string_view key);
  // Gives back the action TryTake spent (the action was not done after all).
  void GiveBack(std::string_view key);

  std::size_t tracked() const;

 private:
  struct Bucket {
    double tokens = 0;
    std::chrono::steady_clock::time_point last;
    std::list<std::string>::iterator position;  // in order_
  };

  Bucket& BucketLocked(const std::string& key, std::chrono::steady_clock::time_point now);

  RatePolicy policy_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::list<std::string> order_;  // least recently used first
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace app
