#pragma once
// Throttles failed logins per account name and per client address. After a
// few free failures, a key must wait before its next attempt: 1 s, then 2 s,
// 4 s ... up to a cap, counted from its last failure. A refused attempt costs
// nothing (no password is checked) and no thread sleeps. Shared by every
// session of a server; thread-safe.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/failure_table.h"

namespace app {

// The name or the address must still wait before another login attempt.
class LoginThrottled : public std::runtime_error {
 public:
  LoginThrottled() : std::runtime_error("too many failed logins, try again later") {}
};

// Where the throttle's "now" comes from; tests give a clock they move.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

class LoginThrottle {
 public:
  // `policy` applies to both tables (names and addresses), each holding at
  // most policy.max_keys keys.
  explicit LoginThrottle(FailurePolicy policy = {}, SteadyClock clock = {});
  // The names' and the addresses' tables with policies of their own.
  LoginThrottle(FailurePolicy name_policy, FailurePolicy address_policy, SteadyClock clock = {});

  // One login attempt under way. It counts as a failure from its start, so
  // that parallel attempts cannot slip past the limit together; Succeeded()
  // clears the name's and the address's failures, and an attempt left
  // undecided (the password was never checked: a busy pool, a database
  // error) is taken back when it ends.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();

    void Failed();
    void Succeeded();

   private:
    friend class LoginThrottle;
    Attempt(LoginThrottle* throttle, std::string name, std::string address);

    LoginThrottle* throttle_;  // null once decided
    std::string name_;
    std::string address_;
  };

  // Starts an attempt for `name` from `address`. Throws LoginThrottled, and
  // records nothing, while either must still wait.
  Attempt Begin(std::string_view name, std::string_view address);

  // The keys under which a name and an address are counted. Names are
  // counted as MySQL's default comparison sees them (letter case and
  // trailing blanks do not count), so variants of one name share a count;
  // long texts are cut, which keeps every key small.
  static std::string NameKey(std::string_view name);
  static std::string AddressKey(std::string_view address);

  std::size_t tracked_names() const;
  std::size_t tracked_addresses() const;
  // Since the start: attempts that failed, and attempts refused to wait.
  std::uint64_t failures() const { return failures_.load(std::memory_order_relaxed); }
  std::uint64_t refusals() const { return refusals_.load(std::memory_order_relaxed); }

 private:
  void TakeBack(const std::string& name, const std::string& address);
  void Clear(const std::string& name, const std::string& address);

  SteadyClock clock_;
  mutable std::mutex mutex_;
  FailureTable names_;
  FailureTable addresses_;
  std::atomic<std::uint64_t> failures_{0};
  std::atomic<std::uint64_t> refusals_{0};
};

}  // namespace app
