#pragma once
// Password verifiers stored in xs_user.upass: argon2id strings in libsodium's
// self-describing form ("$argon2id$v=19$m=...,t=...,p=1$salt$digest"). A
// stored value that is not in that form is a clear-text password written by an
// earlier version of the system.
#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Work factor of new hashes. Interactive is the default of the server; tests
// use the cheapest.
enum class PasswordCost { kMin, kInteractive, kModerate, kSensitive };

// "min", "interactive", "moderate", "sensitive" (any letter case). Throws
// std::invalid_argument for anything else.
PasswordCost ParsePasswordCost(std::string_view text);
std::string_view PasswordCostName(PasswordCost cost);

// A new argon2id verifier with a fresh random salt. Throws std::runtime_error
// when the hash cannot be computed (out of memory).
std::string HashPassword(std::string_view password, PasswordCost cost);

// The memory one hash of `cost` takes, in bytes.
std::size_t PasswordHashMemory(PasswordCost cost);

// The memory verifying against `stored` takes, in bytes, as its "m=" field
// says; 0 for a value that is not a hash or names none.
std::size_t VerifierMemory(std::string_view stored);

// True when `stored` is a verifier in the hash form (argon2id or argon2i).
bool IsPasswordHash(std::string_view stored);

// Checks `password` against a stored value: a hash is recomputed with its own
// salt and cost; any other value is compared as clear text, in constant time.
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace app
