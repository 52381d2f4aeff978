/*
 * Makes Argon2 password hashes with libsodium and checks passwords against a stored text, which is
 * either such a hash or compared as it stands. A hash carries its own parameters, so
 * VerifyPassword needs no cost and existing hashes still verify after the configured cost changes.
 * PasswordHashMemory and VerifierMemory give the bytes that each of the two computations takes,
 * the first from the cost, the second from the stored text.
 */
#include "app/password_hash.h"

#include <sodium.h>

#include <array>
#include <locale>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>

namespace app {
namespace {

void InitSodium() {
  // sodium_init() returns 1 when the library was already initialised, hence the test for >= 0. The
  // static is set once, even with several threads arriving together, and a failure is kept: later
  // calls throw too.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("Cannot initialise the password hashing library");
}

struct Limits {
  unsigned long long ops;
  std::size_t mem;
};

Limits LimitsOf(PasswordCost cost) {
  switch (cost) {
    case PasswordCost::kMin:
      return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    case PasswordCost::kInteractive:
      return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    case PasswordCost::kModerate:
      return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
    case PasswordCost::kSensitive:
      return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
  }
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

constexpr std::string_view kArgon2id = "$argon2id$";
// The closing dollar keeps the two prefixes apart, as "$argon2i" alone also begins an Argon2id
// hash.
constexpr std::string_view kArgon2i = "$argon2i$";

// A digest of the text, so that two texts of any lengths are compared in a
// time that does not depend on where they differ.
std::array<unsigned char, crypto_generichash_BYTES> Digest(std::string_view text) {
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  return digest;
}

}  // namespace

PasswordCost ParsePasswordCost(std::string_view text) {
  // The names come from PasswordCostName, so reading and printing cannot differ; a new level must
  // be added to this list as well. The classic locale keeps the case comparison independent of the
  // process's locale.
  for (PasswordCost cost : {PasswordCost::kMin, PasswordCost::kInteractive, PasswordCost::kModerate,
                            PasswordCost::kSensitive}) {
    if (boost::algorithm::iequals(text, PasswordCostName(cost), std::locale::classic())) return cost;
  }
  throw std::invalid_argument("unknown password cost \"" + std::string(text) +
                              "\" (min, interactive, moderate or sensitive)");
}

std::string_view PasswordCostName(PasswordCost cost) {
  switch (cost) {
    case PasswordCost::kMin:
      return "min";
    case PasswordCost::kInteractive:
      return "interactive";
    case PasswordCost::kModerate:
      return "moderate";
    case PasswordCost::kSensitive:
      return "sensitive";
  }
  return "interactive";
}

std::string HashPassword(std::string_view password, PasswordCost cost) {
  InitSodium();
  Limits limits = LimitsOf(cost);
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str(out.data(), password.data(), password.size(), limits.ops, limits.mem) != 0) {
    throw std::runtime_error("Cannot compute a password hash (out of memory)");
  }
  // Stops at the terminating NUL, so the unused rest of the array is not stored.
  return std::string(out.data());
}

std::size_t PasswordHashMemory(PasswordCost cost) { return LimitsOf(cost).mem; }

std::size_t VerifierMemory(std::string_view stored) {
  if (!IsPasswordHash(stored)) return 0;
  // For "$argon2id$v=19$m=65536,t=2,p=1$..." the digits end at the comma, giving 65536 KiB, or
  // 67108864 bytes. At most ten digits are read, which keeps the product within a 64-bit size_t.
  const std::size_t at = stored.find("$m=");
  if (at == std::string_view::npos) return 0;
  std::size_t kib = 0;
  // The field is in KiB; past 2^32 KiB the library refuses the value anyway.
  for (std::size_t i = at + 3; i < stored.size() && i < at + 3 + 10 && stored[i] >= '0' && stored[i] <= '9'; ++i) {
    kib = kib * 10 + static_cast<std::size_t>(stored[i] - '0');
  }
  return kib * 1024;
}

bool IsPasswordHash(std::string_view stored) {
  return stored.substr(0, kArgon2id.size()) == kArgon2id || stored.substr(0, kArgon2i.size()) == kArgon2i;
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  InitSodium();
  if (IsPasswordHash(stored)) {
    // crypto_pwhash_STRBYTES counts the terminating NUL, so a text this long cannot be a hash made
    // by the library.
    if (stored.size() >= crypto_pwhash_STRBYTES) return false;
    std::string hash(stored);  // the library wants it NUL-terminated
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  }
  auto a = Digest(password);
  auto b = Digest(stored);
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace app
