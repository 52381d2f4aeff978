#include "app/login_throttle.h"

#include <utility>

#include "app/user_name.h"

namespace app {
namespace {

constexpr std::size_t kMaxKeyBytes = 256;

std::string_view Cut(std::string_view text) { return text.substr(0, kMaxKeyBytes); }

}  // namespace

LoginThrottle::LoginThrottle(FailurePolicy policy, SteadyClock clock)
    : LoginThrottle(policy, policy, std::move(clock)) {}

LoginThrottle::LoginThrottle(FailurePolicy name_policy, FailurePolicy address_policy, SteadyClock clock)
    : clock_(std::move(clock)), names_(name_policy), devices_(name_policy), addresses_(address_policy) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::string LoginThrottle::NameKey(std::string_view name) {
  // Cut before and after: the key of a long text costs no more than a name's.
  return std::string(Cut(UserNameKey(name.substr(0, kMaxKeyBytes * 4))));
}

std::string LoginThrottle::AddressKey(std::string_view address) { return std::string(Cut(address)); }

LoginThrottle::Attempt LoginThrottle::Begin(std::string_view name, std::string_view address,
                                            std::string_view device) {
  const bool by_device = !device.empty();
  std::string key = by_device ? std::string(Cut(device)) : NameKey(name);
  std::string address_key = AddressKey(address);
  std::lock_guard<std::mutex> lock(mutex_);
  // Read under the lock, so that the tables see the times in order.
  const auto now = clock_();
  if (NamesOrDevices(by_device).Wait(key, now).count() > 0 || addresses_.Wait(address_key, now).count() > 0) {
    refusals_.fetch_add(1, std::memory_order_relaxed);
    throw LoginThrottled();
  }
  return Attempt(this, std::move(key), std::move(address_key), by_device);
}

void LoginThrottle::Fail(const std::string& name, const std::string& address, bool by_device) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = clock_();
  NamesOrDevices(by_device).AddFailure(name, now);
  addresses_.AddFailure(address, now);
}

void LoginThrottle::Clear(const std::string& name, const std::string& address, bool by_device) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The owner's success on a device leaves the name's count alone: it would
  // hand whoever is guessing the name a fresh set of free attempts.
  NamesOrDevices(by_device).Clear(name);
  addresses_.Clear(address);
}

std::size_t LoginThrottle::tracked_names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return names_.size();
}

std::size_t LoginThrottle::tracked_devices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_.size();
}

std::size_t LoginThrottle::tracked_addresses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return addresses_.size();
}

LoginThrottle::Attempt::Attempt(LoginThrottle* throttle, std::string name, std::string address, bool by_device)
    : throttle_(throttle), name_(std::move(name)), address_(std::move(address)), by_device_(by_device) {}

LoginThrottle::Attempt::Attempt(Attempt&& other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)),
      name_(std::move(other.name_)),
      address_(std::move(other.address_)),
      by_device_(other.by_device_) {}

// An undecided attempt checked no password: it counts nothing.
LoginThrottle::Attempt::~Attempt() = default;

void LoginThrottle::Attempt::Failed() {
  if (throttle_) {
    throttle_->failures_.fetch_add(1, std::memory_order_relaxed);
    throttle_->Fail(name_, address_, by_device_);
  }
  throttle_ = nullptr;
}

void LoginThrottle::Attempt::Succeeded() {
  if (throttle_) throttle_->Clear(name_, address_, by_device_);
  throttle_ = nullptr;
}

}  // namespace app
