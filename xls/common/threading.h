#pragma once
// Threading in the engine, with its rules written once. Every helper thread
// of the engine is started here, by RunAlongside, by a BatchWorker or by
// StartHelperThread (an export's read-ahead, a spill's write).
//
// 1. One helper per job. A job (freeing or saving a large sheet, storing an
//    export's cells) uses at most one helper thread besides the calling one,
//    and the calling thread waits for it before the job returns: no thread
//    outlives the object whose work it does.
// 2. Fallback. When no thread can be had (the system refuses one, or helpers
//    are switched off with SetHelperThreadsAllowed), the work runs on the
//    calling thread instead, in the same order, with the same result: the
//    bytes written never depend on whether a helper ran.
// 3. Errors. An error on a helper is caught there and rethrown on the
//    calling thread once the helper is done; an error of the calling
//    thread's own half goes first.
// 4. Sharing. The two halves of a job touch disjoint data; where they hand
//    data over (BatchWorker) they do so under one mutex, and nothing else is
//    shared. The few counters read across threads are atomics.

#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace xls {

// Whether helpers may be started (true unless switched off). Switching off
// makes every job run on its calling thread: for a single-threaded host, and
// for the tests that check the fallback gives the same result.
bool HelperThreadsAllowed();
void SetHelperThreadsAllowed(bool allowed);

// A helper thread running a copy of `work`, or nothing when none can be had
// (then `work` is left untouched for the caller to run in place).
template <typename Work>
std::optional<std::jthread> StartHelperThread(const Work& work) {
  if (!HelperThreadsAllowed()) return std::nullopt;
  try {
    return std::jthread(work);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

// Runs `on_helper` on a helper thread while `here` runs on the calling
// thread, and returns once both are done; without a helper, runs
// `on_helper` and then `here` on the calling thread. An error of `here` is
// thrown as it is; otherwise an error of `on_helper` is thrown after both.
template <typename OnHelper, typename Here>
void RunAlongside(OnHelper&& on_helper, Here&& here) {
  std::exception_ptr helper_error;
  auto helper_half = [&] {
    try {
      on_helper();
    } catch (...) {
      helper_error = std::current_exception();
    }
  };
  {
    std::optional<std::jthread> helper = StartHelperThread(helper_half);
    if (!helper) helper_half();
    here();
  }
  if (helper_error) std::rethrow_exception(helper_error);
}

}  // namespace xls
