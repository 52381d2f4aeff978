// The session list's caps on anonymous sessions: who is pushed out, and who never is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "web/session_list.h"

namespace web {
namespace {

// The list's caps do not depend on page content, so the page factory may return null and the
// applications can share one token.
std::unique_ptr<WebApplication> NewApp() {
  return std::make_unique<WebApplication>("token", [](WebApplication&) { return std::unique_ptr<Page>(); });
}

class SessionListTest : public ::testing::Test {
 protected:
  // Small caps keep the arithmetic easy to follow: 5 anonymous sessions in all, 3 from one
  // address.
  SessionList list_{SessionLimits{std::chrono::minutes(10), /*max_anonymous=*/5, /*per_address=*/3}};

  // The test's own shared_ptr keeps the Session readable after the list has dropped it. The id is
  // read at each call, so a renewed session is looked up by its new id.
  bool Alive(const std::shared_ptr<Session>& session) { return list_.Find(session->id) != nullptr; }
};

TEST_F(SessionListTest, AnAddressOverItsCapLosesItsOldestAnonymousSession) {
  std::vector<std::shared_ptr<Session>> from_a;
  // The fourth session exceeds the cap of 3, so the first goes; with the one from the other
  // address, 4 remain.
  for (int i = 0; i < 4; ++i) from_a.push_back(list_.Add(NewApp(), "10.0.0.1"));
  auto from_b = list_.Add(NewApp(), "10.0.0.2");
  EXPECT_FALSE(Alive(from_a[0]));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(Alive(from_a[i])) << i;
  EXPECT_TRUE(Alive(from_b));
  EXPECT_EQ(list_.anonymous(), 4u);
}

TEST_F(SessionListTest, TheTotalCapPushesOutTheOldestAnonymousSessionOfAnyAddress) {
  std::vector<std::shared_ptr<Session>> sessions;
  // One session per address keeps the address cap out of play: 7 against a total of 5 pushes out
  // the first two.
  for (int i = 0; i < 7; ++i) sessions.push_back(list_.Add(NewApp(), "10.0.1." + std::to_string(i)));
  EXPECT_FALSE(Alive(sessions[0]));
  EXPECT_FALSE(Alive(sessions[1]));
  for (int i = 2; i < 7; ++i) EXPECT_TRUE(Alive(sessions[i])) << i;
  EXPECT_EQ(list_.size(), 5u);
}

// A session serving a request (a login whose password hash runs) keeps its
// place; the oldest idle one goes instead, and when every one over the cap is
// busy the cap waits for them.
TEST_F(SessionListTest, ASessionServingARequestIsNotPushedOut) {
  struct Case {
    const char* name;
    std::vector<std::string> addresses;  // of the three first sessions, all busy but the last
  };
  for (const Case& c : {Case{"per address", {"10.0.0.1", "10.0.0.1", "10.0.0.1"}},
                        Case{"in total", {"10.0.2.1", "10.0.2.2", "10.0.2.3"}}}) {
    SCOPED_TRACE(c.name);
    SessionList list{SessionLimits{std::chrono::minutes(10), /*max_anonymous=*/3, /*per_address=*/3}};
    std::vector<std::shared_ptr<Session>> first;
    for (const std::string& address : c.addresses) first.push_back(list.Add(NewApp(), address));
    first[0]->queued = 1;
    first[1]->queued = 1;
    auto newcomer = list.Add(NewApp(), c.addresses.back());
    EXPECT_NE(list.Find(first[0]->id), nullptr);
    EXPECT_NE(list.Find(first[1]->id), nullptr);
    EXPECT_EQ(list.Find(first[2]->id), nullptr) << "the oldest idle one goes";
    newcomer->queued = 1;
    auto last = list.Add(NewApp(), c.addresses.back());
    EXPECT_EQ(list.anonymous(), 4u) << "every other one is busy: over the cap until they are done";
    for (auto& session : {first[0], first[1], newcomer}) {
      EXPECT_NE(list.Find(session->id), nullptr);
      session->queued = 0;
    }
    list.Add(NewApp(), c.addresses.back());
    EXPECT_EQ(list.anonymous(), 3u) << "back under the cap once they are idle";
    EXPECT_NE(list.Find(last->id), nullptr);
  }
}

TEST_F(SessionListTest, SignedInSessionsAreNeverPushedOutByAnonymousOnes) {
  auto member = list_.Add(NewApp(), "10.0.0.1");
  list_.MarkSignedIn(*member);
  list_.Renew(*member);
  // The two addresses could hold 3 each, but the total cap stops them at 5.
  for (int i = 0; i < 50; ++i) list_.Add(NewApp(), i % 2 ? "10.0.0.1" : "10.0.0.9");
  EXPECT_TRUE(Alive(member));
  EXPECT_EQ(list_.size(), 6u);  // the member and the 5 newest anonymous ones
  EXPECT_EQ(list_.anonymous(), 5u);
}

TEST_F(SessionListTest, RemovedAndSignedInSessionsLeaveTheAnonymousCounts) {
  auto a = list_.Add(NewApp(), "10.0.0.1");
  auto b = list_.Add(NewApp(), "10.0.0.1");
  auto c = list_.Add(NewApp(), "10.0.0.1");
  list_.Remove(*a);
  list_.MarkSignedIn(*b);
  list_.MarkSignedIn(*b);  // twice is the same as once
  auto d = list_.Add(NewApp(), "10.0.0.1");
  // Removing a and signing in b left only c counted, so d and e bring the address to exactly 3.
  auto e = list_.Add(NewApp(), "10.0.0.1");
  // c, d, e are the address's three anonymous sessions: none was pushed out yet.
  EXPECT_TRUE(Alive(c));
  EXPECT_TRUE(Alive(d));
  EXPECT_TRUE(Alive(e));
  EXPECT_TRUE(Alive(b));
  EXPECT_EQ(list_.anonymous(), 3u);
}

TEST_F(SessionListTest, ExpiredSessionsLeaveTheAnonymousCounts) {
  auto now = std::chrono::steady_clock::now();
  // The list reads the time from this local variable, so the test can pass the one-second limit
  // without sleeping.
  SessionList list(SessionLimits{std::chrono::seconds(1), 5, 3}, [&] { return now; });
  for (int i = 0; i < 3; ++i) list.Add(NewApp(), "10.0.0.1");
  now += std::chrono::seconds(2);
  EXPECT_EQ(list.Sweep(), 3u);
  EXPECT_EQ(list.anonymous(), 0u);
  auto fresh = list.Add(NewApp(), "10.0.0.1");
  EXPECT_NE(list.Find(fresh->id), nullptr);
}

}  // namespace
}  // namespace web

namespace web {
namespace {

// The caps on signed-in sessions: per account, and in total on a clock the
// test moves.
class SignedInCapsTest : public ::testing::Test {
 protected:
  std::shared_ptr<Session> SignIn(const std::string& account) {
    auto session = list_.Add(NewApp(), "10.0.0.1");
    list_.MarkSignedIn(*session, account);
    now_ += std::chrono::seconds(1);
    return session;
  }
  bool Alive(const std::shared_ptr<Session>& session) { return list_.Find(session->id) != nullptr; }

  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
  SessionList list_{SessionLimits{std::chrono::hours(1), 1000, 1000, /*max_signed_in=*/6, /*max_per_account=*/3},
                    [this] { return now_; }};
};

TEST_F(SignedInCapsTest, ANewSignInPushesOutTheAccountsOldestOverItsCap) {
  std::vector<std::shared_ptr<Session>> alice;
  for (int i = 0; i < 5; ++i) alice.push_back(SignIn("alice"));
  auto bob = SignIn("bob");
  EXPECT_FALSE(Alive(alice[0]));
  EXPECT_FALSE(Alive(alice[1]));
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(Alive(alice[i])) << i;
  EXPECT_TRUE(Alive(bob)) << "another account's session is not touched";
  EXPECT_EQ(list_.signed_in(), 4u);
}

TEST_F(SignedInCapsTest, OverTheTotalTheSessionIdleLongestGoes) {
  std::vector<std::shared_ptr<Session>> sessions;
  for (int i = 0; i < 6; ++i) sessions.push_back(SignIn("user" + std::to_string(i)));
  // The first signed in is still in use; the second is idle longest.
  list_.Touch(*sessions[0]);
  auto late = SignIn("late");
  EXPECT_TRUE(Alive(sessions[0]));
  EXPECT_FALSE(Alive(sessions[1]));
  EXPECT_TRUE(Alive(late));
  EXPECT_EQ(list_.signed_in(), 6u);
}

TEST_F(SignedInCapsTest, RemovedSessionsAndASecondSignInLeaveTheCountsRight) {
  auto a = SignIn("alice");
  auto b = SignIn("alice");
  list_.Remove(*a);
  list_.MarkSignedIn(*b, "alice");  // again: counted once
  EXPECT_EQ(list_.signed_in(), 1u);
  list_.MarkSignedIn(*b, "carol");  // moves to the other account
  auto c1 = SignIn("alice");
  auto c2 = SignIn("alice");
  auto c3 = SignIn("alice");
  EXPECT_TRUE(Alive(b));
  EXPECT_EQ(list_.signed_in(), 4u);
  list_.Clear();
  EXPECT_EQ(list_.signed_in(), 0u);
}

TEST_F(SignedInCapsTest, ASignInReturnsTheSessionsItPushedOut) {
  // The caller ends what outlives a session elsewhere (its resume token).
  std::vector<std::shared_ptr<Session>> alice;
  for (int i = 0; i < 3; ++i) alice.push_back(SignIn("alice"));
  auto fourth = list_.Add(NewApp(), "10.0.0.1");
  std::vector<std::shared_ptr<Session>> pushed_out = list_.MarkSignedIn(*fourth, "alice");
  ASSERT_EQ(pushed_out.size(), 1u);
  EXPECT_EQ(pushed_out[0], alice[0]);
  auto bob = list_.Add(NewApp(), "10.0.0.1");
  EXPECT_TRUE(list_.MarkSignedIn(*bob, "bob").empty());
}

}  // namespace
}  // namespace web
