/*
 * Checks how work is shared with a helper thread, both by RunAlongside and by BatchWorker, which
 * passes queued items to a callable. SetHelperThreadsAllowed switches both to running on the
 * calling thread, and results, order and errors must then stay the same. That setting outlives a
 * single call, so tests that turn it off turn it on again at their end.
 */
#include "xls/common/threading.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "xls/common/batch_worker.h"

namespace xls {
namespace {

TEST(RunAlongside, RunsBothHalvesTheHelperOnAnotherThread) {
  std::thread::id helper_thread;
  bool here_ran = false;
  RunAlongside([&] { helper_thread = std::this_thread::get_id(); }, [&] { here_ran = true; });
  EXPECT_TRUE(here_ran);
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
    EXPECT_EQ(here_finished, !c.here_fails);
  }
}

// Without a helper both halves run on the calling thread, the helper's half
// first, with the same error rules.
TEST(RunAlongside, WithoutAHelperThreadBothHalvesRunHereWithTheSameErrors) {
  SetHelperThreadsAllowed(false);
  std::vector<std::string> order;
  std::thread::id helper_thread;
  RunAlongside(
      [&] {
        helper_thread = std::this_thread::get_id();
        order.push_back("helper");
      },
      [&] { order.push_back("here"); });
  EXPECT_EQ(helper_thread, std::this_thread::get_id());
  EXPECT_EQ(order, (std::vector<std::string>{"helper", "here"}));
  const struct {
    bool helper_fails, here_fails;
    const char* expected;
  } cases[] = {{true, false, "helper"}, {false, true, "here"}, {true, true, "here"}};
  // With both halves failing, "here" still wins although the helper's half ran first, so its error
  // has to be held until the second half has ended.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    try {
      RunAlongside([&] { if (c.helper_fails) throw std::runtime_error("helper"); },
                   [&] { if (c.here_fails) throw std::runtime_error("here"); });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  SetHelperThreadsAllowed(true);
}

// Items are carried out once each, in the order given, whether a helper
// carries them or the calling thread does.
TEST(BatchWorker, CarriesEveryItemInOrderWithOrWithoutAHelper) {
  for (const bool helpers : {true, false}) {
    SCOPED_TRACE(helpers ? "helper" : "no helper");
    // Set before the worker is built, since the worker's on_helper() is compared with it right
    // after construction.
    SetHelperThreadsAllowed(helpers);
    std::vector<int> carried;
    auto carry = [&carried](int& item) { carried.push_back(item); };
    {
      // The inner block ends the worker's life before the final checks, and before the vector that
      // its callable writes to goes away.
      BatchWorker<int, decltype(carry)> worker(carry, 16);
      EXPECT_EQ(worker.on_helper(), helpers);
      for (int i = 0; i < 1000; ++i) worker.Emplace(i);
      // This thread reads the vector next, which the helper may still be filling without this
      // wait. The worker goes on taking items afterwards.
      worker.WaitForItems();
      EXPECT_EQ(carried.size(), 1000u);
      for (int i = 1000; i < 1010; ++i) worker.Emplace(i);
      worker.Finish();
    }
    ASSERT_EQ(carried.size(), 1010u);
    for (int i = 0; i < 1010; ++i) ASSERT_EQ(carried[i], i);
  }
  SetHelperThreadsAllowed(true);
}

TEST(BatchWorker, TheFirstErrorReachesTheCallerAndStopsTheHelper) {
  std::vector<int> carried;
  auto carry = [&carried](int& item) {
    // Thrown before the push, so exactly items 0 to 19 are recorded.
    if (item == 20) throw std::runtime_error("item 20");
    carried.push_back(item);
  };
  BatchWorker<int, decltype(carry)> worker(carry, 8);
  std::string error;
  try {
    // The error may come out of a later Emplace or only out of Finish, so both stand inside the
    // try.
    for (int i = 0; i < 5000; ++i) worker.Emplace(i);
    worker.Finish();
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "item 20");
  // Catching the error does not clear it: finishing again reports it once more.
  EXPECT_THROW(worker.Finish(), std::runtime_error);
  // Nothing after item 20 is carried out, however many items were queued by then.
  EXPECT_EQ(carried.size(), 20u);
}

}  // namespace
}  // namespace xls
