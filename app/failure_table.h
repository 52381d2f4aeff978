#pragma once
// Counts of failed logins per key (an account name or a client address), and
// the wait each count imposes. The table holds at most a fixed number of keys:
// a key whose last failure is older than the policy's forget_after is dropped, and
// when the table is full the key with the oldest failure makes room.
#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace app {

struct FailurePolicy {
  int free_attempts = 5;                                     // failures before any wait
  std::chrono::milliseconds first_delay{1000};               // wait after the first failure past them
  std::chrono::milliseconds max_delay{15 * 60 * 1000};       // the wait doubles up to this
  std::chrono::milliseconds forget_after{24 * 3600 * 1000};  // failures older than this are forgotten
  std::size_t max_keys = 10000;
};

class FailureTable {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit FailureTable(FailurePolicy policy);

  // How long `key` must still wait at `now` before its next attempt (zero when
  // it may try at once).
  std::chrono::milliseconds Wait(const std::string& key, TimePoint now) const;
  // One more failure of `key` at `now`.
  void AddFailure(const std::string& key, TimePoint now);
  // Takes back one failure of `key` (an attempt that turned out not to check
  // a password); the time of its last failure stays.
  void TakeBack(const std::string& key);
  // Forgets every failure of `key`.
  void Clear(const std::string& key);

  int failures(const std::string& key, TimePoint now) const;
  std::size_t size() const { return entries_.size(); }

  // The wait after `failures` failures.
  std::chrono::milliseconds DelayAfter(int failures) const;

 private:
  struct Entry {
    int failures = 0;
    TimePoint last_failure;
    std::list<std::string>::iterator position;  // in order_
  };

  bool Expired(const Entry& entry, TimePoint now) const;
  void Erase(std::unordered_map<std::string, Entry>::iterator it);
  // Drops forgotten keys, then the oldest while the table is full.
  void MakeRoom(TimePoint now);

  FailurePolicy policy_;
  // Keys by the time of their last failure, oldest first.
  std::list<std::string> order_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace app
