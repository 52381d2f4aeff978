/*
 * Keeps one process-wide switch for helper threads, on at start. Relaxed ordering makes the flag
 * itself atomic but publishes no other data.
 */
#include "xls/common/threading.h"

namespace xls {

namespace {
std::atomic<bool> helper_threads_allowed{true};
}  // namespace

bool HelperThreadsAllowed() { return helper_threads_allowed.load(std::memory_order_relaxed); }

void SetHelperThreadsAllowed(bool allowed) { helper_threads_allowed.store(allowed, std::memory_order_relaxed); }

}  // namespace xls
