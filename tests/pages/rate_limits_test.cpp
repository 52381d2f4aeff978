// Posts, completions and registrations past their rates: a fixed alert and
// nothing stored; another account or a normal pace never notices.
#include <gmock/gmock.h>

#include "tests/pages/pages_fixture.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* kTooFrequent = "操作太频繁，请稍后再试";
constexpr const char* kTooManyRegistrations = "注册太频繁，请稍后再试";

// Each fixture call builds its limiters anew, so tokens spent under one set of options are not
// missing from another.
class RateLimitsTest : public PagesTest {
 protected:
  void AdjustAccountOptions(app::AccountOptions& accounts) override {
    // Almost no refill: the tests see the bursts alone.
    accounts.action_limiter = std::make_shared<app::RateLimiter>(app::RatePolicy{3, 0.0001});
    // Kept below the total of 6 on the next line, so the fifth registration from one address meets
    // this limit of 4 and not the total.
    accounts.registration_limiter = std::make_shared<app::RateLimiter>(app::RatePolicy{4, 0.0001});
    accounts.registration_total = std::make_shared<app::RateLimiter>(app::RatePolicy{6, 0.0001, 1});
  }
};

TEST_F(RateLimitsTest, PostsAndCompletionsPastTheBurstAreRefusedAndStoreNothing) {
  auto alice = LoggedIn("alice");
  // These three posts use up the burst of 3, and the empty alert list shows that each went
  // through. The fourth finds 3 - 3 = 0 tokens left.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_THAT(alice->Act("btnpost:click", {{"edt1", "p" + std::to_string(i)}}), ElementsAre()) << i;
  }
  EXPECT_THAT(alice->Act("btnpost:click", {{"edt1", "p4"}}), ElementsAre(kTooFrequent));
  EXPECT_EQ(QueryOne<long long>("select count(*) from zhoubao"), 3);
  // A completion spends from the same bucket.
  alice->Act("grid1:link:5:1:0");
  EXPECT_THAT(alice->Act("btnjieshou:click", {{"edt3", "done"}}), ElementsAre(kTooFrequent));
  // The pick above matters here: a completion with no row picked writes nothing anyway, so a count
  // of 0 would not show that the limiter stopped it.
  EXPECT_EQ(QueryOne<long long>("select count(*) from zhoubao where chulfs = 'done'"), 0);
  // Another account posts as usual.
  auto bob = LoggedIn("bob");
  EXPECT_THAT(bob->Act("btnpost:click", {{"edt1", "b1"}}), ElementsAre());
  // Three posts by alice and one by bob make 4; her refused post left no row.
  EXPECT_EQ(QueryOne<long long>("select count(*) from zhoubao"), 4);
}

// The bucket belongs to the account, not the session: the first browser spends all 3 tokens, so
// the second is refused on its very first post.
TEST_F(RateLimitsTest, ASecondSessionOfTheAccountSharesItsBucket) {
  auto first = LoggedIn("carol");
  auto second = NewBrowser();
  second->Act("btn1:click", {{"edt1", "carol"}, {"edt2", "pw"}});
  for (int i = 0; i < 3; ++i) first->Act("btnpost:click", {{"edt1", "x"}});
  EXPECT_THAT(second->Act("btnpost:click", {{"edt1", "y"}}), ElementsAre(kTooFrequent));
}

TEST_F(RateLimitsTest, RegistrationsPastTheAddressBurstAreRefusedAndStoreNothing) {
  auto browser = NewBrowser();
  for (int i = 1; i <= 4; ++i) {
    std::string name = "user" + std::to_string(i);
    EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", name}, {"edt2", "pw"}}), ElementsAre("注册-" + name + "-成功"));
  }
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "user5"}, {"edt2", "pw"}}), ElementsAre(kTooManyRegistrations));
  // The alert alone would not prove the refusal, so the table is counted too: user1 to user4 are
  // there, user5 is not.
  EXPECT_EQ(QueryOne<long long>("select count(*) from xs_user"), 4);
  // Logging in is not a registration.
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "user1"}, {"edt2", "pw"}}), ElementsAre());
}

}  // namespace
}  // namespace pages::testing

namespace pages::testing {
namespace {

class SessionCapsTest : public PagesTest {
 protected:
  void AdjustServerOptions(web::ServerOptions& options) override { options.max_sessions_per_account = 2; }
};

// With a cap of 2, alice's third login pushes out her first session. Bob's login falls in between
// to show that sessions are counted per account.
TEST_F(SessionCapsTest, AThirdLoginOfAnAccountEndsItsOldestSession) {
  auto first = LoggedIn("alice");
  auto second = NewBrowser();
  second->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "pw"}});
  auto other = LoggedIn("bob");
  auto third = NewBrowser();
  third->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "pw"}});
  ASSERT_TRUE(web::testing::HasElement(third->page(), "grid1"));
  // page() holds the document fetched last, so each browser has to reload before its page can tell
  // whether its session still lives.
  first->Open();
  EXPECT_FALSE(web::testing::HasElement(first->page(), "grid1")) << "the oldest session of alice is still signed in";
  for (auto* browser : {second.get(), other.get()}) {
    browser->Open();
    EXPECT_TRUE(web::testing::HasElement(browser->page(), "grid1"));
  }
}

// Post sends the click without loading the page, so the alerts for the empty user name pile up
// until Open shows them. The 50 clicks must outnumber web::kDefaultMaxAlerts, or the cap is never
// reached.
TEST_F(SessionCapsTest, ClicksThatNeverLoadThePageQueueOnlyTheNewestAlerts) {
  auto browser = NewBrowser();
  for (int i = 0; i < 50; ++i) browser->Post("btn1:click", {{"edt1", ""}});
  browser->Open();
  EXPECT_EQ(browser->alerts(), std::vector<std::string>(web::kDefaultMaxAlerts, "用户不能为空"));
}

}  // namespace
}  // namespace pages::testing
