/*
 * Turns the account settings into AccountOptions, converting plain numbers to bytes, durations and
 * per-second rates. The hasher, throttle, limiters and cookie signer are made anew by each call
 * and held by shared pointers, so copies of one result count together, while a second call starts
 * separate counts.
 */
#include "app/account_setup.h"

#include <chrono>
#include <memory>

namespace app {

AccountOptions AccountOptionsFrom(const AccountSettings& settings) {
  AccountOptions options;
  options.initial_password = settings.initial_password;
  options.password_cost = settings.password_cost;
  options.hasher = std::make_shared<PasswordHasher>(settings.hash_threads, settings.hash_queue,
                                                    settings.hash_memory_mib << 20,
                                                    std::chrono::seconds(settings.hash_wait_seconds));
  FailurePolicy policy;
  policy.free_attempts = settings.login_free_attempts;
  policy.first_delay = std::chrono::seconds(settings.login_first_delay_seconds);
  policy.max_delay = std::chrono::seconds(settings.login_max_delay_seconds);
  policy.forget_after = std::chrono::seconds(settings.login_forget_after_seconds);
  policy.max_keys = settings.login_max_tracked;
  // The address policy differs only in its free attempts; the delays, the forgetting time and the
  // key bound stay the same.
  FailurePolicy address_policy = policy;
  address_policy.free_attempts = settings.login_free_attempts_per_address;
  options.login_throttle = std::make_shared<LoginThrottle>(policy, address_policy);
  constexpr double kMinute = 60;
  constexpr double kHour = 3600;
  // RatePolicy takes a rate per second: 30 actions a minute become 30 / 60 = 0.5. The double
  // divisor keeps the fraction.
  options.action_limiter = std::make_shared<RateLimiter>(
      RatePolicy{double(settings.action_burst), settings.actions_per_minute / kMinute, settings.login_max_tracked});
  options.registration_limiter =
      std::make_shared<RateLimiter>(RatePolicy{double(settings.register_burst_per_address),
                                               settings.registers_per_hour_per_address / kHour, settings.login_max_tracked});
  // One key is enough, since AppSession::reguser counts all addresses under the same empty key.
  options.registration_total = std::make_shared<RateLimiter>(
      RatePolicy{double(settings.register_burst), settings.registers_per_hour / kHour, 1});
  options.device_cookies = std::make_shared<DeviceCookies>(
      DeviceCookies::LoadKey(settings.device_key, settings.device_key_file),
      std::chrono::hours(24) * settings.device_cookie_days);
  return options;
}

}  // namespace app
