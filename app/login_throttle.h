#pragma once
// Throttles failed logins per account name and per client address. After a
// few free failures, a key must wait before its next attempt: 1 s, then 2 s,
// 4 s ... up to a cap, counted from its last failure. A refused attempt costs
// nothing (no password is checked) and no thread sleeps. Shared by every
// session of a server; thread-safe.
//
// A browser that once logged in to the account carries a device cookie for
// it: its attempts are counted under that device instead of the name, so
// other people's failures on the name never lock the owner out. The
// address's count applies to every attempt.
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

  // One login attempt under way. It counts as a failure only once Failed()
  // says so, never while it runs: parallel logins with the right password
  // are not refused for each other. (Parallel wrong guesses are bounded by
  // the hashing pool, which runs only as many as its memory budget holds.) Succeeded()
  // clears the failures of its name (or device) and address; an attempt left
  // undecided (a busy pool, a database error) counts nothing.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();

    void Failed();
    void Succeeded();

   private:
    friend class LoginThrottle;
    Attempt(LoginThrottle* throttle, std::string name, std::string address, bool by_device);

    LoginThrottle* throttle_;  // null once decided
    std::string name_;         // the name's key, or the device's
    std::string address_;
    bool by_device_ = false;
  };

  // Starts an attempt for `name` from `address`. `device` is the id of the
  // valid device cookie for this name that the browser carries, if any.
  // Throws LoginThrottled, and records nothing, while the name (or the
  // device) or the address must still wait.
  Attempt Begin(std::string_view name, std::string_view address, std::string_view device = {});

  // The keys under which a name and an address are counted. A name is
  // counted under its account key (app/user_name.h), so every spelling of
  // one name shares a count; long texts are cut, which keeps every key small.
  static std::string NameKey(std::string_view name);
  static std::string AddressKey(std::string_view address);

  std::size_t tracked_names() const;
  std::size_t tracked_addresses() const;
  // Since the start: attempts that failed, and attempts refused to wait.
  std::uint64_t failures() const { return failures_.load(std::memory_order_relaxed); }
  std::uint64_t refusals() const { return refusals_.load(std::memory_order_relaxed); }
  std::size_t tracked_devices() const;

 private:
  FailureTable& NamesOrDevices(bool by_device) { return by_device ? devices_ : names_; }
  void Fail(const std::string& name, const std::string& address, bool by_device);
  void Clear(const std::string& name, const std::string& address, bool by_device);

  SteadyClock clock_;
  mutable std::mutex mutex_;
  FailureTable names_;
  FailureTable devices_;  // under the names' policy
  FailureTable addresses_;
  std::atomic<std::uint64_t> failures_{0};
  std::atomic<std::uint64_t> refusals_{0};
};

}  // namespace app
