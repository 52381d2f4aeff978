#pragma once
// The request token of a page shown to a browser that has no session yet.
// No session holds it: it is signed (HMAC-SHA-256 with the server's key)
// over a value only that browser's cookie carries, the page's name and an
// expiry, so the first event can be checked as strictly as a session's
// token is, and on any process that shares the key. It looks like a
// session's token: 64 hex digits, here the expiry (8 bytes, big-endian
// seconds since 1970) and the first 24 bytes of the signature.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace web {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

class StartTokens {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  // `key` holds kKeyBytes raw bytes (std::invalid_argument otherwise); it
  // should sign nothing else.
  StartTokens(std::string key, std::chrono::seconds lifetime, WallClock clock = {});

  // A token for the browser whose cookie carries `binding`, on `page`,
  // good for lifetime() from now.
  std::string Issue(std::string_view binding, std::string_view page) const;
  // True for a token this key signed for `binding` and `page` that has not
  // expired. The signature is compared in constant time.
  bool Verify(std::string_view token, std::string_view binding, std::string_view page) const;

  std::chrono::seconds lifetime() const { return lifetime_; }

 private:
  static constexpr std::size_t kExpiryBytes = 8;
  static constexpr std::size_t kMacBytes = 24;

  void Sign(std::uint64_t expiry, std::string_view binding, std::string_view page, unsigned char* mac) const;
  std::uint64_t Now() const;

  std::string key_;
  std::chrono::seconds lifetime_;
  WallClock clock_;
};

}  // namespace web
