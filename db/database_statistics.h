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

  static void Add(std::atomic<std::uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace db
