// Resume tokens on both backends: a token opens its own account while it is
// used within the idle time-out, and nothing else does.
#include "app/resume_tokens.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <string>

#include "tests/db/backend_fixture.h"

namespace {

class ResumeTokensTest : public wr_test::BackendTest {
 protected:
  static constexpr long long kIdle = 600;
  long long now_ = 1'700'000'000;
  app::ResumeTokens Tokens() {
    return app::ResumeTokens(database(), std::chrono::seconds(kIdle), [this] { return now_; });
  }
  long long Rows() {
    long long n = 0;
    database().Run([&](soci::session& sql) { sql << "SELECT COUNT(*) FROM resume_token", soci::into(n); });
    return n;
  }
};

TEST_P(ResumeTokensTest, ATokenOpensItsAccountWhileUsedWithinTheIdleTimeout) {
  app::ResumeTokens tokens = Tokens();
  const std::string alice = tokens.Issue("alice");
  const std::string bob = tokens.Issue("bob");
  EXPECT_NE(alice, bob);
  EXPECT_EQ(tokens.Account(alice), "alice");  // in the second it was issued too
  EXPECT_EQ(tokens.Account(bob), "bob");
  // Each use restarts the idle time.
  for (int i = 0; i < 3; ++i) {
    now_ += kIdle - 1;
    EXPECT_TRUE(tokens.Touch(alice)) << i;
  }
  // bob's has been idle all that time: ended, and removed.
  EXPECT_EQ(tokens.Account(bob), std::nullopt);
  EXPECT_EQ(Rows(), 1);
  now_ += kIdle;
  EXPECT_FALSE(tokens.Touch(alice));
}

TEST_P(ResumeTokensTest, AForgedMalformedOrEndedTokenOpensNothing) {
  app::ResumeTokens tokens = Tokens();
  const std::string token = tokens.Issue("alice");
  std::string flipped = token;
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  for (const std::string& forged : {flipped, token.substr(0, 63), token + "0", std::string("' OR 1=1 --"),
                                    std::string(64, 'A'), std::string()}) {
    SCOPED_TRACE(forged);
    EXPECT_EQ(tokens.Account(forged), std::nullopt);
  }
  EXPECT_EQ(tokens.Account(token), "alice");
  tokens.End(token);
  EXPECT_EQ(tokens.Account(token), std::nullopt);
  EXPECT_EQ(Rows(), 0);
}

TEST_P(ResumeTokensTest, TheTableHoldsTheHashNeverTheToken) {
  const std::string token = Tokens().Issue("alice");
  std::string stored;
  database().Run([&](soci::session& sql) { sql << "SELECT token_hash FROM resume_token", soci::into(stored); });
  EXPECT_EQ(stored.size(), 64u);
  EXPECT_NE(stored, token);
}

// Issuing clears the tokens idle too long, so that the table stays small.
TEST_P(ResumeTokensTest, IssuingRemovesTokensIdleTooLong) {
  app::ResumeTokens tokens = Tokens();
  for (int i = 0; i < 3; ++i) tokens.Issue("user" + std::to_string(i));
  now_ += kIdle + 1;
  tokens.Issue("fresh");
  EXPECT_EQ(Rows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResumeTokensTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
