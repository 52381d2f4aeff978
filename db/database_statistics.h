#pragma once
// What the connection pool has done since the process started, for the
// server's metrics. Relaxed atomics: each is a count of its own, read now
// and then, and counting costs an operation no lock.
#include <atomic>
#include <cstdint>

namespace db {

struct DatabaseStatistics {
  std::atomic<std::uint64_t> leases{0};           // connections handed to operations
  std::atomic<std::uint64_t> lease_waits{0};      // leases that found no free connection at first
  std::atomic<std::uint64_t> lease_timeouts{0};   // leases that found none within the lease time-out
  std::atomic<std::uint64_t> statement_timeouts{0};  // operations the database left unanswered or locked too long
  std::atomic<std::uint64_t> retries{0};          // transactions run again after a conflict
  std::atomic<std::uint64_t> node_changes{0};     // connections reopened on another node of the cluster
  std::atomic<std::uint64_t> leased_now{0};       // connections leased at this moment
  std::atomic<std::uint64_t> checkpoints{0};      // SQLite: WAL checkpoints run in the background
  std::atomic<std::uint64_t> busy_checkpoints{0};  // of those, ones the database was too busy for, tried again later
  std::atomic<std::uint64_t> commit_checkpoints{0};  // SQLite: checkpoints a commit ran, the WAL far past its bound

  static void Add(std::atomic<std::uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace db
