/*
 * Checks that RunAlongside runs its first callable on another thread and its second on the calling
 * thread, and returns only when both are done. The tests read what the callables wrote right after
 * the call, with no locking of their own, and so depend on that wait.
 */
#include "xls/common/run_alongside.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace xls {
namespace {

TEST(RunAlongside, RunsBothHalvesTheHelperOnAnotherThread) {
  std::thread::id helper_thread;
  bool here_ran = false;
  RunAlongside([&] { helper_thread = std::this_thread::get_id(); }, [&] { here_ran = true; });
  EXPECT_TRUE(here_ran);
  // A default-constructed id stands for no thread, so this fails if the helper's half never ran.
  EXPECT_NE(helper_thread, std::thread::id());
  EXPECT_NE(helper_thread, std::this_thread::get_id());
}

// The helper's error reaches the caller once both are done; the calling
// thread's own error goes first.
TEST(RunAlongside, ErrorsReachTheCallerTheCallingThreadsFirst) {
  const struct {
    bool helper_fails, here_fails;
    const char* expected;
  } cases[] = {{true, false, "helper"}, {false, true, "here"}, {true, true, "here"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    bool here_finished = false;
    try {
      RunAlongside(
          [&] {
            if (c.helper_fails) throw std::runtime_error("helper");
          },
          [&] {
            if (c.here_fails) throw std::runtime_error("here");
            here_finished = true;
          });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
    // The calling thread's half must run to its end even when the helper fails.
    EXPECT_EQ(here_finished, !c.here_fails);
  }
}

}  // namespace
}  // namespace xls
