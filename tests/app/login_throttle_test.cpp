#include "app/login_throttle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/login_guard_helpers.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class LoginThrottleTest : public testing::Test {
 protected:
  // With these numbers the fifth failure brings a wait of 1 s, the sixth 2 s and the seventh 4 s.
  // A small max_keys lets a test reach the cap quickly.
  app::FailurePolicy Policy(std::size_t max_keys = 1000) {
    app::FailurePolicy policy;
    policy.free_attempts = 5;
    policy.first_delay = seconds(1);
    policy.max_delay = seconds(900);
    policy.forget_after = seconds(86400);
    policy.max_keys = max_keys;
    return policy;
  }

  // Starts an attempt and lets it fail; false when it was refused.
  bool Fail(app::LoginThrottle& throttle, const std::string& name, const std::string& address) {
    try {
      // Begin throws before there is an attempt to decide, so a refused call adds no failure. Any
      // exception other than LoginThrottled passes through and fails the test.
      throttle.Begin(name, address).Failed();
      return true;
    } catch (const app::LoginThrottled&) {
      return false;
    }
  }

  // A probe: the returned attempt is a temporary that dies at the end of its statement, so asking
  // does not change the counts and can be repeated.
  bool Allowed(app::LoginThrottle& throttle, const std::string& name, const std::string& address) {
    try {
      throttle.Begin(name, address);  // undecided: taken back
      return true;
    } catch (const app::LoginThrottled&) {
      return false;
    }
  }

  wr_test::FakeSteadyClock clock_;
};

TEST_F(LoginThrottleTest, RefusesAfterTheFreeFailuresUntilTheGrowingWaitHasPassed) {
  app::LoginThrottle throttle(Policy(), clock_.clock());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Fail(throttle, "alice", "192.0.2.1")) << i;
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
  clock_.Advance(milliseconds(999));
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
  clock_.Advance(milliseconds(1));
  ASSERT_TRUE(Fail(throttle, "alice", "192.0.2.1"));  // the 6th failure: now 2 s
  clock_.Advance(milliseconds(1999));
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
  clock_.Advance(milliseconds(1));
  ASSERT_TRUE(Fail(throttle, "alice", "192.0.2.1"));  // the 7th: 4 s
  clock_.Advance(seconds(3));
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
  clock_.Advance(seconds(1));
  EXPECT_TRUE(Allowed(throttle, "alice", "192.0.2.1"));
  // For the metrics: the failed attempts and the refused ones; an undecided
  // attempt is neither.
  EXPECT_EQ(throttle.failures(), 7u);
  EXPECT_EQ(throttle.refusals(), 4u);
}

TEST_F(LoginThrottleTest, CountsPerNameAndPerAddress) {
  app::LoginThrottle throttle(Policy(), clock_.clock());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Fail(throttle, "alice", "192.0.2.1"));
  struct Case {
    const char* name;
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"alice", "192.0.2.1", false},      {"alice", "198.51.100.7", false},  // the name waits
      {"bob", "192.0.2.1", false},                                           // the address waits
      {"bob", "198.51.100.7", true},      {"ALICE", "198.51.100.7", false},  // letter case does not count
      {"alice  ", "198.51.100.7", false},                                    // nor blanks at the ends
      {" alice", "198.51.100.7", false},
      {"\xef\xbd\x81lice", "198.51.100.7", false},                            // nor a full-width letter
      {"alicia", "198.51.100.7", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Allowed(throttle, c.name, c.address), c.allowed) << c.name << " " << c.address;
}

TEST_F(LoginThrottleTest, SuccessClearsTheNameAndTheAddress) {
  app::LoginThrottle throttle(Policy(), clock_.clock());
  // Four failures stay one below the limit, so the success that follows is still admitted.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Fail(throttle, "alice", "192.0.2.1"));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Fail(throttle, "bob", "198.51.100.7"));
  throttle.Begin("alice", "192.0.2.1").Succeeded();
  EXPECT_EQ(throttle.tracked_names(), 1u) << "only bob is left";
  EXPECT_EQ(throttle.tracked_addresses(), 1u);
  // Had the four earlier failures survived, the first of these would be the fifth and the second
  // would be refused.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail(throttle, "alice", "192.0.2.1")) << i;
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
}

TEST_F(LoginThrottleTest, RunningOrUndecidedAttemptsNeverCountAsFailures) {
  app::LoginThrottle throttle(Policy(), clock_.clock());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Allowed(throttle, "alice", "192.0.2.1")) << "undecided " << i;
  EXPECT_EQ(throttle.tracked_names(), 0u);
  // Twenty logins of the owner under way at once: none refuses another.
  std::vector<app::LoginThrottle::Attempt> running;
  for (int i = 0; i < 20; ++i) ASSERT_NO_THROW(running.push_back(throttle.Begin("alice", "192.0.2.1"))) << i;
  for (auto& attempt : running) attempt.Succeeded();
  // Running attempts that then fail do count, once decided.
  running.clear();
  for (int i = 0; i < 5; ++i) running.push_back(throttle.Begin("alice", "192.0.2.1"));
  for (auto& attempt : running) attempt.Failed();
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
}

TEST_F(LoginThrottleTest, SprayedNamesAndAddressesStayWithinTheCap) {
  app::LoginThrottle throttle(Policy(64), clock_.clock());
  // Every round brings a new name and a new address, for example i = 300 gives user-300 and
  // 10.0.1.44. The result of Fail is ignored, as just the table sizes matter here.
  for (int i = 0; i < 5000; ++i) {
    Fail(throttle, "user-" + std::to_string(i), "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
  }
  EXPECT_EQ(throttle.tracked_names(), 64u);
  EXPECT_EQ(throttle.tracked_addresses(), 64u);
  // Long texts make keys of a bounded size, and a cut name still counts.
  const std::string long_name(100000, 'x');
  // The five names differ only after 100000 characters, beyond the part kept in the key, so they
  // all count as one name.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Fail(throttle, long_name + std::to_string(i), "192.0.2.9"));
  EXPECT_LE(app::LoginThrottle::NameKey(long_name).size(), 256u);
  // The address is new, so it is the shared cut name that waits.
  EXPECT_FALSE(Allowed(throttle, long_name, "198.51.100.1"));
}

TEST_F(LoginThrottleTest, ManyThreadsAtOnceNeverPassTheLimit) {
  app::LoginThrottle throttle(Policy(), clock_.clock());
  std::atomic<int> admitted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (Fail(throttle, "target", "192.0.2." + std::to_string(t * 200 + i))) ++admitted;
        Fail(throttle, "t" + std::to_string(t), "198.51.100.1");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The clock stood still: the free failures, and at most one attempt more
  // of each other thread that was under way when the fifth failed.
  EXPECT_GE(admitted.load(), 5);
  EXPECT_LE(admitted.load(), 5 + 7);
  EXPECT_LE(throttle.tracked_names(), 9u);
}

}  // namespace

namespace {

// An office behind one gateway: its users' logins in flight count against the
// address until decided, so the address needs more room than one name.
TEST_F(LoginThrottleTest, AnAddressHasItsOwnLimitSoManyUsersBehindItCanLogInAtOnce) {
  app::FailurePolicy address_policy = Policy();
  address_policy.free_attempts = 30;
  app::LoginThrottle throttle(Policy(), address_policy, clock_.clock());
  std::vector<app::LoginThrottle::Attempt> in_flight;
  // Twenty undecided attempts exceed the names' limit of 5, so they are admitted only if the
  // address is held to its own limit of 30.
  for (int i = 0; i < 20; ++i) in_flight.push_back(throttle.Begin("user" + std::to_string(i), "10.1.1.1"));
  // The successes clear the address, so the spraying below starts from zero.
  for (auto& attempt : in_flight) attempt.Succeeded();
  // One address spraying names is still stopped, past its own limit.
  int tried = 0;
  while (Fail(throttle, "guess" + std::to_string(tried), "10.1.1.1")) ++tried;
  // guess0 to guess29 are admitted and fail; the 31st attempt is refused and ends the loop
  // uncounted.
  EXPECT_EQ(tried, 30);
  // A name is still stopped at the names' limit, from any addresses.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Fail(throttle, "target", "10.2.0." + std::to_string(i)));
  EXPECT_FALSE(Allowed(throttle, "target", "10.3.0.1"));
}

}  // namespace

namespace {

// A device that logged in before is counted on its own: failures on the name
// never hold it back, and its own failures hold back only itself.
TEST_F(LoginThrottleTest, ADevicesAttemptsAreCountedApartFromTheName) {
  app::LoginThrottle throttle(Policy(), clock_.clock());
  for (int i = 0; i < 10; ++i) Fail(throttle, "alice", "10.9.0." + std::to_string(i));
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1"));
  ASSERT_NO_THROW(throttle.Begin("alice", "192.0.2.1", "device-1").Succeeded());
  EXPECT_FALSE(Allowed(throttle, "alice", "192.0.2.1")) << "the owner's success leaves the guesser waiting";
  // The device's own failures.
  for (int i = 0; i < 5; ++i) throttle.Begin("alice", "192.0.2.1", "device-1").Failed();
  EXPECT_THROW(throttle.Begin("alice", "192.0.2.1", "device-1"), app::LoginThrottled);
  EXPECT_NO_THROW(throttle.Begin("alice", "192.0.2.2", "device-2"));
  EXPECT_EQ(throttle.tracked_devices(), 1u);
  // The address still counts every attempt: a device does not lift it.
  for (int i = 0; i < 5; ++i) Fail(throttle, "n" + std::to_string(i), "198.51.100.9");
  EXPECT_THROW(throttle.Begin("alice", "198.51.100.9", "device-2"), app::LoginThrottled);
}

}  // namespace
