/*
 * Checks how account settings become AccountOptions: the hashing pool takes its sizes from them,
 * and copies of the options share one hasher and one login throttle, while options made apart have
 * throttles of their own.
 */
#include "app/account_setup.h"

#include <gtest/gtest.h>

namespace {

TEST(AccountSetup, TheSettingsShapeOnePoolAndOneThrottleThatCopiesShare) {
  app::AccountSettings settings;
  settings.initial_password = "1";
  settings.password_cost = app::PasswordCost::kMin;
  settings.hash_threads = 3;
  settings.hash_queue = 4;
  settings.hash_memory_mib = 100;
  settings.hash_wait_seconds = 7;
  settings.login_free_attempts = 2;
  settings.login_first_delay_seconds = 3600;  // no wait ends during the test
  settings.login_max_delay_seconds = 3600;
  settings.login_max_tracked = 7;
  app::AccountOptions options = app::AccountOptionsFrom(settings);
  EXPECT_EQ(options.initial_password, "1");
  EXPECT_EQ(options.password_cost, app::PasswordCost::kMin);
  EXPECT_EQ(options.hasher->pool().threads(), 3u);
  EXPECT_EQ(options.hasher->pool().queue_capacity(), 4u);
  // The setting is in MiB and the budget in bytes: 100 becomes 104,857,600.
  EXPECT_EQ(options.hasher->pool().memory_budget(), std::size_t{100} << 20);
  EXPECT_EQ(options.hasher->pool().queue_wait(), std::chrono::seconds(7));

  app::AccountOptions copy = options;  // as every session gets
  EXPECT_EQ(copy.hasher, options.hasher);
  EXPECT_EQ(copy.login_throttle, options.login_throttle);
  options.login_throttle->Begin("a", "x").Failed();
  copy.login_throttle->Begin("a", "y").Failed();
  // Each copy has used one of the two free attempts for "a", so the third is refused although its
  // second argument is new: both count in the same throttle.
  EXPECT_THROW(options.login_throttle->Begin("a", "z"), app::LoginThrottled);
  for (int i = 0; i < 20; ++i) copy.login_throttle->Begin("n" + std::to_string(i), "w" + std::to_string(i));
  for (int i = 0; i < 20; ++i) copy.login_throttle->Begin("n" + std::to_string(i), "w" + std::to_string(i)).Failed();
  // Twenty more names have failed, yet only login_max_tracked of them are kept.
  EXPECT_EQ(copy.login_throttle->tracked_names(), 7u);
}

TEST(AccountSetup, OptionsMadeApartDoNotShareAThrottle) {
  app::AccountOptions first;
  app::AccountOptions second;
  EXPECT_NE(first.login_throttle, second.login_throttle);
  EXPECT_EQ(first.hasher, second.hasher) << "the process's default pool";
}

}  // namespace
