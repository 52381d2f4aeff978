/*
 * Checks that passwords are hashed with a salt and verified against the stored value, which may be
 * an Argon2id hash or, in older rows, clear text. What the stored value looks like decides how it
 * is compared, so the tests cover both kinds and a damaged hash between them.
 */
#include "app/password_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, HashesVerifyOnlyTheirOwnPassword) {
  for (const char* password : {"", "1", "pässwörd 密码 😀", "' OR '1'='1"}) {
    SCOPED_TRACE(password);
    // The lowest cost keeps the repeated hashing quick; the cost does not change what is checked.
    std::string hash = app::HashPassword(password, app::PasswordCost::kMin);
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(app::IsPasswordHash(hash));
    EXPECT_TRUE(app::VerifyPassword(password, hash));
    EXPECT_FALSE(app::VerifyPassword(std::string(password) + "x", hash));
    EXPECT_NE(hash, app::HashPassword(password, app::PasswordCost::kMin)) << "salted";
  }
}

TEST(PasswordHash, InteractiveCostIsRecordedInTheHash) {
  std::string hash = app::HashPassword("pw", app::PasswordCost::kInteractive);
  // The encoded hash carries its own parameters: 65536 KiB of memory and two passes.
  EXPECT_NE(hash.find("m=65536,t=2"), std::string::npos) << hash;
}

TEST(PasswordHash, OtherStoredValuesAreClearText) {
  EXPECT_FALSE(app::IsPasswordHash("secret"));
  EXPECT_TRUE(app::VerifyPassword("secret", "secret"));
  EXPECT_FALSE(app::VerifyPassword("Secret", "secret"));
  // Clear text is compared exactly, so case, a trailing blank and a missing letter each make a
  // mismatch.
  EXPECT_FALSE(app::VerifyPassword("secret", "secret "));
  EXPECT_FALSE(app::VerifyPassword("secre", "secret"));
  EXPECT_TRUE(app::VerifyPassword("", ""));
  // A damaged hash matches nothing, not even its own text.
  const std::string damaged = "$argon2id$v=19$m=8,t=1,p=1$garbage";
  // The text is equal, but its prefix marks it as a hash, so there is no falling back to the clear
  // text comparison.
  EXPECT_FALSE(app::VerifyPassword(damaged, damaged));
  EXPECT_FALSE(app::VerifyPassword("x", std::string(200, '$')));
}

TEST(PasswordHash, CostNames) {
  // Cost names are read without regard to letter case; an unknown name throws instead of choosing
  // a default.
  EXPECT_EQ(app::ParsePasswordCost("MIN"), app::PasswordCost::kMin);
  EXPECT_EQ(app::ParsePasswordCost("sensitive"), app::PasswordCost::kSensitive);
  EXPECT_THROW(app::ParsePasswordCost("fast"), std::invalid_argument);
  EXPECT_EQ(app::PasswordCostName(app::PasswordCost::kModerate), "moderate");
}

}  // namespace
