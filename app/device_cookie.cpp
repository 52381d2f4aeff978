/*
 * Issues and checks device cookies of the form device.expiry.mac, and obtains the key that signs
 * them. Issue draws a random device id and signs it with the expiry and the account key; DeviceOf
 * recomputes that signature from the cookie's own text and the account key it is asked about, so a
 * cookie for one account yields nothing for another. The account key itself is not in the cookie.
 * LoadKey runs before construction, and its result has to stay the same across restarts for old
 * cookies to keep working.
 */
#include "app/device_cookie.h"

#include <fcntl.h>
#include <sodium.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace app {
namespace {

constexpr std::size_t kDeviceBytes = 16;
// Separates the parts of a cookie value; none of them holds it.
constexpr char kSeparator = '.';

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a closing NUL, so 16 bytes need a buffer of 33; the NUL is then
  // dropped, leaving 32 digits.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t written = 0;
  const char* end = nullptr;
  // With an end pointer given, sodium_hex2bin stops at the first character that is no hex digit
  // and may still succeed. The checks on `written` and `end` therefore refuse input that is too
  // short or has anything after the digits.
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), size, hex.data(), hex.size(), nullptr, &written,
                     &end) != 0 ||
      written != size || end != hex.data() + hex.size()) {
    return std::nullopt;
  }
  return bytes;
}

long long SecondsSinceEpoch(TimePoint time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// Trailing line ends and blanks are dropped because WriteKeyFile ends the key with a newline. A
// file that cannot be opened reads as empty text and so ends in the same exception as a malformed
// key.
std::string ReadKeyFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string hex = text.str();
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) hex.pop_back();
  std::optional<std::string> key = FromHex(hex, DeviceCookies::kKeyBytes);
  if (!key) throw std::runtime_error("the device cookie key file " + path + " does not hold 64 hex digits");
  return *key;
}

// Writes a new key to `path`, which must not exist yet; false when another
// process made it first.
bool WriteKeyFile(const std::string& path, const std::string& key) {
  // O_EXCL makes the existence test and the creation one step, so of several processes starting
  // together just one writes its key.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) throw std::runtime_error("cannot create the device cookie key file " + path + ": " + std::strerror(errno));
  const std::string hex = Hex(reinterpret_cast<const unsigned char*>(key.data()), key.size()) + "\n";
  const bool written = ::write(fd, hex.data(), hex.size()) == static_cast<ssize_t>(hex.size());
  const bool closed = ::close(fd) == 0;
  // A partly written file is removed, or the next start would find it, take it for the key file
  // and fail to read it.
  if (!written || !closed) {
    ::unlink(path.c_str());
    throw std::runtime_error("cannot write the device cookie key file " + path);
  }
  return true;
}

}  // namespace

DeviceCookies::DeviceCookies(std::string key, std::chrono::seconds lifetime, Clock clock)
    : key_(std::move(key)), lifetime_(lifetime), clock_(clock ? std::move(clock) : SystemClock()) {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot be initialised");
  if (key_.size() != kKeyBytes) throw std::invalid_argument("a device cookie key has 32 bytes");
}

// The expiry is signed as text, not as a number, so DeviceOf can verify the exact characters of
// the cookie before it parses them.
std::string DeviceCookies::Sign(std::string_view device, std::string_view expiry,
                                std::string_view account_key) const {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()), key_.size());
  // Each part ends with a NUL, so no two different triples sign the same bytes.
  for (std::string_view part : {device, expiry, account_key}) {
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(""), 1);
  }
  crypto_auth_hmacsha256_final(&state, mac);
  return Hex(mac, sizeof mac);
}

std::string DeviceCookies::Issue(std::string_view account_key) const {
  unsigned char bytes[kDeviceBytes];
  randombytes_buf(bytes, sizeof bytes);
  const std::string device = Hex(bytes, sizeof bytes);
  // At clock second 1000 with a lifetime of 60 the expiry is "1060".
  const std::string expiry = std::to_string(SecondsSinceEpoch(clock_()) + lifetime_.count());
  return device + kSeparator + expiry + kSeparator + Sign(device, expiry, account_key);
}

std::string DeviceCookies::DeviceOf(std::string_view cookie, std::string_view account_key) const {
  const std::size_t first = cookie.find(kSeparator);
  // A missing first separator carries npos over to `second`, so one test covers both.
  const std::size_t second = first == std::string_view::npos ? first : cookie.find(kSeparator, first + 1);
  if (second == std::string_view::npos) return {};
  const std::string_view device = cookie.substr(0, first);
  const std::string_view expiry = cookie.substr(first + 1, second - first - 1);
  const std::string_view mac = cookie.substr(second + 1);
  // The length of `mac` has to be checked before the comparison: sodium_memcmp reads
  // expected.size() bytes, 64 here, from both sides without knowing where the view ends.
  if (device.size() != kDeviceBytes * 2 || mac.size() != crypto_auth_hmacsha256_BYTES * 2) return {};
  const std::string expected = Sign(device, expiry, account_key);
  // sodium_memcmp takes the same time wherever the first difference lies, so the timing does not
  // show how much of a guessed signature was right.
  if (sodium_memcmp(expected.data(), mac.data(), expected.size()) != 0) return {};
  long long expires = 0;
  auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expires);
  if (error != std::errc() || end != expiry.data() + expiry.size()) return {};
  // The expiry second itself is already too late: a cookie with expiry 1060 works at 1059 and is
  // refused at 1060.
  if (SecondsSinceEpoch(clock_()) >= expires) return {};
  return std::string(device);
}

// HMAC-SHA-256 gives 32 bytes, which is kKeyBytes, so the result can serve as a key itself. Sign's
// input holds a NUL after each part, so a purpose without a NUL never hashes the same bytes as a
// cookie.
std::string DeviceCookies::DerivedKey(std::string_view purpose) const {
  std::string derived(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()), key_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(purpose.data()), purpose.size());
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(derived.data()));
  return derived;
}

std::string DeviceCookies::NewKey() {
  // This static method can run before any DeviceCookies exists, as it does through LoadKey, so it
  // cannot rely on the constructor's initialisation.
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot be initialised");
  std::string key(kKeyBytes, '\0');
  randombytes_buf(key.data(), key.size());
  return key;
}

std::string DeviceCookies::LoadKey(const std::optional<std::string>& hex_key, const std::string& key_file) {
  // An empty hex_key counts as not given and falls through to the key file.
  if (hex_key && !hex_key->empty()) {
    std::optional<std::string> key = FromHex(*hex_key, kKeyBytes);
    if (!key) throw std::invalid_argument("accounts.device_key must be 64 hex digits");
    return *key;
  }
  if (key_file.empty()) {
    spdlog::info("device cookies are signed with a key of this process: they end with it");
    return NewKey();
  }
  // The file is created first and read only if it was already there, which leaves no gap between
  // looking and writing. In that case the key made here is discarded.
  std::string key = NewKey();
  if (WriteKeyFile(key_file, key)) {
    spdlog::info("a new device cookie key was written to {}", key_file);
    return key;
  }
  return ReadKeyFile(key_file);
}

}  // namespace app
