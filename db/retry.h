#pragma once
// Running a transaction again when the server aborted it for a conflict.
#include <chrono>
#include <functional>

namespace db {

struct RetryPolicy {
  int attempts = 3;                            // in all, the first one included
  std::chrono::milliseconds first_pause{10};  // before the second attempt; doubled before each next one
};

// Calls `attempt` until it returns, at most policy.attempts times: a
// DatabaseConflict makes it wait and call again, and the last one's conflict
// is thrown. Any other exception passes at once. Only for work that leaves
// nothing behind when it is aborted (one transaction), so repeating it cannot
// do anything twice.
void RetryOnConflict(const RetryPolicy& policy, const std::function<void()>& attempt);

}  // namespace db
