/*
 * Keeps a failure count and a last-failure time per key and derives the wait from them. A hash map
 * finds the entries while a list orders the same keys; each entry stores its list position, so the
 * two must change together. The class takes no lock of its own: LoginThrottle calls it with a
 * mutex held.
 */
#include "app/failure_table.h"

#include <algorithm>
#include <stdexcept>

namespace app {

FailureTable::FailureTable(FailurePolicy policy) : policy_(policy) {
  // forget_after must be at least max_delay, or an entry could expire while its wait still runs.
  if (policy_.free_attempts < 0 || policy_.first_delay.count() <= 0 || policy_.max_delay < policy_.first_delay ||
      policy_.forget_after < policy_.max_delay || policy_.max_keys == 0) {
    throw std::invalid_argument("inconsistent failed-login policy");
  }
}

// With the default policy, 4 failures give no wait, 5 give 1 s and 7 give 4 s. At 15 the loop ends
// on 1024 s and the cap cuts that to 900 s. Stopping at the cap also keeps large counts from
// overflowing the delay.
std::chrono::milliseconds FailureTable::DelayAfter(int failures) const {
  if (failures < policy_.free_attempts) return std::chrono::milliseconds(0);
  std::chrono::milliseconds delay = policy_.first_delay;
  for (int doubling = failures - policy_.free_attempts; doubling > 0 && delay < policy_.max_delay; --doubling) {
    delay *= 2;
  }
  return std::min(delay, policy_.max_delay);
}

bool FailureTable::Expired(const Entry& entry, TimePoint now) const {
  return now - entry.last_failure >= policy_.forget_after;
}

std::chrono::milliseconds FailureTable::Wait(const std::string& key, TimePoint now) const {
  auto it = entries_.find(key);
  if (it == entries_.end() || Expired(it->second, now)) return std::chrono::milliseconds(0);
  const TimePoint free_at = it->second.last_failure + DelayAfter(it->second.failures);
  if (now >= free_at) return std::chrono::milliseconds(0);
  // Rounded up, because a remainder under a millisecond would otherwise read as zero, meaning no
  // wait.
  return std::chrono::ceil<std::chrono::milliseconds>(free_at - now);
}

int FailureTable::failures(const std::string& key, TimePoint now) const {
  auto it = entries_.find(key);
  if (it == entries_.end() || Expired(it->second, now)) return 0;
  return it->second.failures;
}

void FailureTable::AddFailure(const std::string& key, TimePoint now) {
  auto it = entries_.find(key);
  if (it != entries_.end() && Expired(it->second, now)) {
    Erase(it);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    MakeRoom(now);
    order_.push_back(key);
    it = entries_.emplace(key, Entry{0, now, std::prev(order_.end())}).first;
  }
  Entry& entry = it->second;
  ++entry.failures;
  // A clock that went backwards must not shorten the wait.
  entry.last_failure = std::max(entry.last_failure, now);
  // splice moves the node without invalidating the stored position, and keeps the oldest key in
  // front for MakeRoom.
  order_.splice(order_.end(), order_, entry.position);
}

void FailureTable::TakeBack(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  if (--it->second.failures <= 0) Erase(it);
}

void FailureTable::Clear(const std::string& key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) Erase(it);
}

void FailureTable::Erase(std::unordered_map<std::string, Entry>::iterator it) {
  // The list node goes first, since its iterator lives in the map entry.
  order_.erase(it->second.position);
  entries_.erase(it);
}

void FailureTable::MakeRoom(TimePoint now) {
  while (!order_.empty()) {
    auto oldest = entries_.find(order_.front());
    if (!Expired(oldest->second, now) && entries_.size() < policy_.max_keys) break;
    Erase(oldest);
  }
}

}  // namespace app
