#pragma once
// Device cookies: a browser that logged in to an account gets a cookie
// signed for that account (HMAC-SHA-256 with the server's key), so that its
// later attempts are told apart from strangers' guesses at the name. The key
// never leaves the process and is never logged.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/local_time.h"

namespace app {

class DeviceCookies {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  // `key` holds kKeyBytes raw bytes (std::invalid_argument otherwise).
  DeviceCookies(std::string key, std::chrono::seconds lifetime, Clock clock = SystemClock());

  // A new cookie value for `account_key`, valid for lifetime() from now.
  std::string Issue(std::string_view account_key) const;
  // The device id of `cookie` when it is a cookie this key signed for
  // `account_key` and has not expired; empty otherwise.
  std::string DeviceOf(std::string_view cookie, std::string_view account_key) const;

  std::chrono::seconds lifetime() const { return lifetime_; }

  // A key of kKeyBytes for another use, made from this one (its HMAC of
  // `purpose`): the settings hold one secret that every process shares, and
  // nothing signed for one use is good for another.
  std::string DerivedKey(std::string_view purpose) const;

  // A fresh random key.
  static std::string NewKey();
  // The key of the settings: `hex_key` (64 hex digits) when given; else the
  // key in `key_file`, written there first (mode 0600) when the file does not
  // exist; else, with neither, a new key for this process only. Throws
  // std::runtime_error naming the file, or std::invalid_argument for a
  // malformed key.
  static std::string LoadKey(const std::optional<std::string>& hex_key, const std::string& key_file);

 private:
  std::string Sign(std::string_view device, std::string_view expiry, std::string_view account_key) const;

  std::string key_;
  std::chrono::seconds lifetime_;
  Clock clock_;
};

}  // namespace app
