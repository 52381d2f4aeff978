#pragma once
// Password hashing and verification on the hash pool, and the dummy verifier
// that makes a login for an unknown name cost what one for a known name costs.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/hash_pool.h"
#include "app/password_hash.h"

namespace app {

class PasswordHasher {
 public:
  explicit PasswordHasher(std::unique_ptr<HashPool> pool);
  // A pool of `threads` threads (0: one per core) and `queue_capacity`
  // waiting jobs, the hashes running at once within `memory_budget` bytes
  // (0: no bound but the threads), each waiting at most `queue_wait` (0: no
  // bound) for its start; see HashPool.
  PasswordHasher(std::size_t threads, std::size_t queue_capacity, std::size_t memory_budget = 0,
                 std::chrono::milliseconds queue_wait = std::chrono::milliseconds(0));

  // A new verifier (see HashPassword), computed on the pool. Throws
  // HashPoolBusy when the pool's queue is full or the wait for it too long.
  std::string Hash(std::string_view password, PasswordCost cost);

  // Checks `password` against a stored verifier (see VerifyPassword); a hash
  // is verified on the pool. Throws HashPoolBusy when the pool is busy.
  bool Verify(std::string_view password, std::string_view stored);

  // Verifies `password` against a verifier of `cost` that no password matches,
  // made on first use: the same work as checking a real account. Throws
  // HashPoolBusy when the pool is busy.
  void VerifyDummy(std::string_view password, PasswordCost cost);

  HashPool& pool() { return *pool_; }
  // Dummy verifications done so far.
  std::uint64_t dummy_verifications() const { return dummy_verifications_.load(); }

 private:
  const std::string& Dummy(PasswordCost cost);

  std::unique_ptr<HashPool> pool_;
  static constexpr std::size_t kCosts = 4;
  std::mutex dummy_mutex_;  // held while a dummy is made
  std::array<std::string, kCosts> dummies_;
  std::atomic<std::uint64_t> dummy_verifications_{0};
};

// The hasher of options that were given none: one per process, with the
// default pool (one thread per core, 16 waiting jobs, 256 MiB for the
// hashes at once, 2 s of waiting).
std::shared_ptr<PasswordHasher> DefaultPasswordHasher();

inline constexpr std::size_t kDefaultHashQueue = 16;
inline constexpr std::size_t kDefaultHashMemory = std::size_t{256} << 20;
inline constexpr std::chrono::milliseconds kDefaultHashWait{2000};

}  // namespace app
