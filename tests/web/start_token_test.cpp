// The signed token of a page shown before any session: good only for its
// cookie value, its page, its key and until it expires.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>

#include "web/start_token.h"

namespace web {
namespace {

// Issues tokens with one StartTokens object and checks, often with another, which ones Verify
// accepts. The objects have only the key and lifetime in common, so a token must carry all else
// that Verify needs. Expiry is tested by giving one side a shifted clock, not by waiting.
const std::string kKey(StartTokens::kKeyBytes, 'k');
const std::string kCookie(64, 'c');
constexpr std::chrono::seconds kLifetime{600};

// A wall clock `shift` away from now.
WallClock Shifted(std::chrono::seconds shift) {
  // The shift is captured by value, so the clock outlives this call; it reads the time anew at
  // each use and keeps running.
  return [shift] { return std::chrono::system_clock::now() + shift; };
}

TEST(StartTokensTest, ATokenLooksLikeASessionsAndIsGoodForItsCookieAndPage) {
  StartTokens tokens(kKey, kLifetime);
  const std::string token = tokens.Issue(kCookie, "LoginPage");
  // regex_match must cover the whole string, so a longer token fails too.
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;
  EXPECT_TRUE(tokens.Verify(token, kCookie, "LoginPage"));
  // Another process with the same key takes it too.
  EXPECT_TRUE(StartTokens(kKey, kLifetime).Verify(token, kCookie, "LoginPage"));
}

TEST(StartTokensTest, EveryOtherTokenIsRefused) {
  StartTokens tokens(kKey, kLifetime);
  const std::string good = tokens.Issue(kCookie, "LoginPage");
  std::string forged = good;
  // Swapping in a different hex digit keeps length and alphabet valid, so the refusal cannot come
  // from the token's form.
  forged.back() = forged.back() == '0' ? '1' : '0';
  std::string later_expiry = good;  // the expiry moved on, the signature kept
  later_expiry[15] = later_expiry[15] == 'f' ? 'e' : 'f';
  // Each row departs from an acceptable call in one respect. The expired token is issued 1200 s in
  // the past with a 600 s lifetime, so it ended 600 s ago.
  const struct {
    const char* what;
    std::string token;
    std::string cookie;
    std::string page;
  } cases[] = {
      {"forged signature", forged, kCookie, "LoginPage"},
      {"expiry changed", later_expiry, kCookie, "LoginPage"},
      {"another cookie's token", tokens.Issue(std::string(64, 'd'), "LoginPage"), kCookie, "LoginPage"},
      {"token for another page", tokens.Issue(kCookie, "ReportPage"), kCookie, "LoginPage"},
      {"expired", StartTokens(kKey, kLifetime, Shifted(-2 * kLifetime)).Issue(kCookie, "LoginPage"), kCookie,
       "LoginPage"},
      {"another key", StartTokens(std::string(32, 'x'), kLifetime).Issue(kCookie, "LoginPage"), kCookie,
       "LoginPage"},
      {"no cookie", good, "", "LoginPage"},
      {"empty", "", kCookie, "LoginPage"},
      {"too short", good.substr(1), kCookie, "LoginPage"},
      {"too long", good + "0", kCookie, "LoginPage"},
      {"not hex", std::string(64, 'z'), kCookie, "LoginPage"},
      {"session-like", std::string(64, 'a'), kCookie, "LoginPage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(tokens.Verify(c.token, c.cookie, c.page));
  }
}

TEST(StartTokensTest, ATokenEndsWithItsLifetime) {
  const std::string token = StartTokens(kKey, kLifetime).Issue(kCookie, "LoginPage");
  // Checked at 595 s of 600: the 5 s of slack absorb the time between issuing and verifying.
  EXPECT_TRUE(StartTokens(kKey, kLifetime, Shifted(kLifetime - std::chrono::seconds(5))).Verify(token, kCookie,
                                                                                                  "LoginPage"));
  // At 601 s no slack is needed, since any delay only makes the token older.
  EXPECT_FALSE(StartTokens(kKey, kLifetime, Shifted(kLifetime + std::chrono::seconds(1))).Verify(token, kCookie,
                                                                                                   "LoginPage"));
}

TEST(StartTokensTest, AKeyOfAnotherSizeIsRefused) {
  // The constructor itself throws, so no object with such a key can ever issue or verify.
  EXPECT_THROW(StartTokens(std::string(31, 'k'), kLifetime), std::invalid_argument);
  EXPECT_THROW(StartTokens("", kLifetime), std::invalid_argument);
}

}  // namespace
}  // namespace web
