/*
 * Issues and checks tokens without storing them. Issue signs the expiry together with the binding
 * and the page, then writes expiry and shortened signature as hex. Verify decodes the expiry from
 * the token, signs it again with the caller's binding and page, and compares. A change to any of
 * the three therefore fails the comparison.
 */
#include "web/start_token.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace web {
namespace {

// The lists "ab", "c" and "a", "bc" would otherwise both sign "abc".
void Update(crypto_auth_hmacsha256_state& state, std::string_view part) {
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
  // Each part ends with a NUL, so no two different lists sign the same bytes.
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(""), 1);
}

}  // namespace

StartTokens::StartTokens(std::string key, std::chrono::seconds lifetime, WallClock clock)
    : key_(std::move(key)), lifetime_(lifetime), clock_(std::move(clock)) {
  // sodium_init returns 1 when an earlier call has done the work, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot be initialised");
  if (key_.size() != kKeyBytes) throw std::invalid_argument("a start page token key has 32 bytes");
}

std::uint64_t StartTokens::Now() const {
  const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // A clock before 1970 counts as 0; the cast would turn a negative count into a huge one.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

void StartTokens::Sign(std::uint64_t expiry, std::string_view binding, std::string_view page,
                       unsigned char* mac) const {
  unsigned char full[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()), key_.size());
  const std::string expiry_text = std::to_string(expiry);
  for (std::string_view part : {binding, page, std::string_view(expiry_text)}) Update(state, part);
  crypto_auth_hmacsha256_final(&state, full);
  // The token has room for 24 of the 32 signature bytes; Verify gets the same cut through this
  // method.
  std::copy(full, full + kMacBytes, mac);
  sodium_memzero(full, sizeof full);
}

std::string StartTokens::Issue(std::string_view binding, std::string_view page) const {
  unsigned char bytes[kExpiryBytes + kMacBytes];
  const std::uint64_t expiry = Now() + static_cast<std::uint64_t>(lifetime_.count());
  // Highest byte first: an expiry of 258 becomes six zero bytes, then 1 and 2.
  for (std::size_t i = 0; i < kExpiryBytes; ++i) bytes[i] = static_cast<unsigned char>(expiry >> (8 * (7 - i)));
  Sign(expiry, binding, page, bytes + kExpiryBytes);
  // 32 bytes make 64 digits, plus the NUL that sodium_bin2hex writes and the returned string
  // leaves out.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, sizeof bytes * 2);
}

bool StartTokens::Verify(std::string_view token, std::string_view binding, std::string_view page) const {
  unsigned char bytes[kExpiryBytes + kMacBytes];
  if (token.size() != sizeof bytes * 2) return false;
  std::size_t written = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium_hex2bin can stop at a character that is no hex digit and still
  // return 0, so the byte count and the end position are checked too.
  if (sodium_hex2bin(bytes, sizeof bytes, token.data(), token.size(), nullptr, &written, &end) != 0 ||
      written != sizeof bytes || end != token.data() + token.size()) {
    return false;
  }
  std::uint64_t expiry = 0;
  for (std::size_t i = 0; i < kExpiryBytes; ++i) expiry = (expiry << 8) | bytes[i];
  unsigned char expected[kMacBytes];
  Sign(expiry, binding, page, expected);
  const bool signed_here = sodium_memcmp(expected, bytes + kExpiryBytes, kMacBytes) == 0;
  // Issued at second 1000 for 60 seconds, a token holds through 1059 and is refused from 1060 on.
  return signed_here && Now() < expiry;
}

}  // namespace web
