/*
 * Token buckets refilled lazily, from the time passed when a key is next tried, so no timer runs.
 * TryTake gets its bucket from BucketLocked, which evicts and refills, then spends a token. One
 * mutex guards the map and the recency list, which hold the same keys.
 */
#include "app/rate_limiter.h"

#include <algorithm>
#include <utility>

namespace app {
namespace {

// Keys are names and addresses; a longer one is cut, which keeps the table small.
constexpr std::size_t kMaxKeyBytes = 256;

}  // namespace

RateLimiter::RateLimiter(RatePolicy policy, Clock clock) : policy_(policy), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
  // With 0, the eviction loop would call front() on an empty list.
  policy_.max_keys = std::max<std::size_t>(policy_.max_keys, 1);
}

RateLimiter::Bucket& RateLimiter::BucketLocked(const std::string& key, std::chrono::steady_clock::time_point now) {
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    while (buckets_.size() >= policy_.max_keys) {
      buckets_.erase(order_.front());
      order_.pop_front();
    }
    Bucket fresh;
    fresh.tokens = policy_.burst;
    fresh.last = now;
    fresh.position = order_.insert(order_.end(), key);
    it = buckets_.emplace(key, fresh).first;
  } else {
    // Moving the node keeps the stored iterator valid.
    order_.splice(order_.end(), order_, it->second.position);
  }
  Bucket& bucket = it->second;
  const std::chrono::duration<double> elapsed = now - bucket.last;
  if (elapsed.count() > 0) {
    // At burst 20 and 2 per second, an empty bucket holds 6 tokens after 3 seconds, 20 after 10.
    bucket.tokens = std::min(policy_.burst, bucket.tokens + elapsed.count() * policy_.per_second);
    bucket.last = now;
  }
  return bucket;
}

bool RateLimiter::TryTake(std::string_view key) {
  const std::string cut(key.substr(0, kMaxKeyBytes));
  std::lock_guard lock(mutex_);
  Bucket& bucket = BucketLocked(cut, clock_());
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

void RateLimiter::GiveBack(std::string_view key) {
  const std::string cut(key.substr(0, kMaxKeyBytes));
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(cut);
  // A key evicted since is skipped: its next bucket starts full.
  if (it != buckets_.end()) it->second.tokens = std::min(policy_.burst, it->second.tokens + 1);
}

std::size_t RateLimiter::tracked() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace app
