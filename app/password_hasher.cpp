#include "app/password_hasher.h"

#include <sodium.h>

#include <stdexcept>
#include <utility>

namespace app {

PasswordHasher::PasswordHasher(std::unique_ptr<HashPool> pool) : pool_(std::move(pool)) {
  if (!pool_) throw std::invalid_argument("a password hasher needs a pool");
}

PasswordHasher::PasswordHasher(std::size_t threads, std::size_t queue_capacity, std::size_t memory_budget,
                               std::chrono::milliseconds queue_wait)
    : PasswordHasher(std::make_unique<HashPool>(threads, queue_capacity, memory_budget, queue_wait)) {}

std::string PasswordHasher::Hash(std::string_view password, PasswordCost cost) {
  return pool_->Run([secret = std::string(password), cost] { return HashPassword(secret, cost); },
                    PasswordHashMemory(cost));
}

bool PasswordHasher::Verify(std::string_view password, std::string_view stored) {
  // Clear text is compared at once: it needs no memory worth bounding.
  if (!IsPasswordHash(stored)) return VerifyPassword(password, stored);
  return pool_->Run(
      [secret = std::string(password), verifier = std::string(stored)] { return VerifyPassword(secret, verifier); },
      VerifierMemory(stored));
}

void PasswordHasher::VerifyDummy(std::string_view password, PasswordCost cost) {
  const std::string& dummy = Dummy(cost);
  pool_->Run([secret = std::string(password), &dummy] { return VerifyPassword(secret, dummy); },
             PasswordHashMemory(cost));
  ++dummy_verifications_;
}

const std::string& PasswordHasher::Dummy(PasswordCost cost) {
  const auto index = static_cast<std::size_t>(cost);
  if (index >= kCosts) throw std::invalid_argument("unknown password cost");
  // A failed attempt (a busy pool) leaves the dummy unmade: the next call
  // tries again. A mutex, not std::call_once: a once-function that throws
  // hangs the next call under ThreadSanitizer and on some platforms.
  std::lock_guard<std::mutex> lock(dummy_mutex_);
  if (dummies_[index].empty()) {
    if (sodium_init() < 0) throw std::runtime_error("Cannot initialise the password hashing library");
    std::array<unsigned char, 32> random{};
    randombytes_buf(random.data(), random.size());
    std::array<char, 2 * 32 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    dummies_[index] = Hash(std::string_view(hex.data(), 2 * 32), cost);
  }
  // Once made, a dummy never changes.
  return dummies_[index];
}

std::shared_ptr<PasswordHasher> DefaultPasswordHasher() {
  static const std::shared_ptr<PasswordHasher> hasher = std::make_shared<PasswordHasher>(0, kDefaultHashQueue, kDefaultHashMemory, kDefaultHashWait);
  return hasher;
}

}  // namespace app
