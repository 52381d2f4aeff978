#include "app/login_throttle.h"

#include <utility>
#include <locale>

#include <boost/algorithm/string/case_conv.hpp>

namespace app {
namespace {

constexpr std::size_t kMaxKeyBytes = 256;

std::string_view Cut(std::string_view text) { return text.substr(0, kMaxKeyBytes); }

}  // namespace

LoginThrottle::LoginThrottle(FailurePolicy policy, SteadyClock clock)
    : LoginThrottle(policy, policy, std::move(clock)) {}

LoginThrottle::LoginThrottle(FailurePolicy name_policy, FailurePolicy address_policy, SteadyClock clock)
    : clock_(std::move(clock)), names_(name_policy), addresses_(address_policy) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::string LoginThrottle::NameKey(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string key(Cut(name));
  boost::algorithm::to_lower(key, std::locale::classic());
  return key;
}

std::string LoginThrottle::AddressKey(std::string_view address) { return std::string(Cut(address)); }

LoginThrottle::Attempt LoginThrottle::Begin(std::string_view name, std::string_view address) {
  std::string name_key = NameKey(name);
  std::string address_key = AddressKey(address);
  std::lock_guard<std::mutex> lock(mutex_);
  // Read under the lock, so that the tables see the times in order.
  const auto now = clock_();
  if (names_.Wait(name_key, now).count() > 0 || addresses_.Wait(address_key, now).count() > 0) {
    refusals_.fetch_add(1, std::memory_order_relaxed);
    throw LoginThrottled();
  }
  names_.AddFailure(name_key, now);
  addresses_.AddFailure(address_key, now);
  return Attempt(this, std::move(name_key), std::move(address_key));
}

void LoginThrottle::TakeBack(const std::string& name, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  names_.TakeBack(name);
  addresses_.TakeBack(address);
}

void LoginThrottle::Clear(const std::string& name, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  names_.Clear(name);
  addresses_.Clear(address);
}

std::size_t LoginThrottle::tracked_names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return names_.size();
}

std::size_t LoginThrottle::tracked_addresses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return addresses_.size();
}

LoginThrottle::Attempt::Attempt(LoginThrottle* throttle, std::string name, std::string address)
    : throttle_(throttle), name_(std::move(name)), address_(std::move(address)) {}

LoginThrottle::Attempt::Attempt(Attempt&& other) noexcept
    : throttle_(std::exchange(other.throttle_, nullptr)),
      name_(std::move(other.name_)),
      address_(std::move(other.address_)) {}

LoginThrottle::Attempt::~Attempt() {
  if (throttle_) throttle_->TakeBack(name_, address_);
}

void LoginThrottle::Attempt::Failed() {
  if (throttle_) throttle_->failures_.fetch_add(1, std::memory_order_relaxed);
  throttle_ = nullptr;
}

void LoginThrottle::Attempt::Succeeded() {
  if (throttle_) throttle_->Clear(name_, address_);
  throttle_ = nullptr;
}

}  // namespace app
