#include "db/retry.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <thread>

#include "db/database_error.h"

namespace db {

void RetryOnConflict(const RetryPolicy& policy, const std::function<void()>& attempt) {
  const int attempts = std::max(policy.attempts, 1);
  auto pause = policy.first_pause;
  for (int done = 1;; ++done) {
    try {
      attempt();
      return;
    } catch (const DatabaseConflict& conflict) {
      if (done >= attempts) throw;
      spdlog::warn("{}; trying again ({} of {})", conflict.what(), done + 1, attempts);
    }
    // Growing pauses spread out the writers that keep meeting each other.
    std::this_thread::sleep_for(pause);
    pause *= 2;
  }
}

}  // namespace db
