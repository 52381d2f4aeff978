// User names: what one account is, whichever way it is typed.
#include "app/user_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/app/look_alike_names.h"

namespace app {
namespace {

using wr_test::kLookAlikes;
using wr_test::LookAlike;

TEST(UserNameTest, LookAlikesOfOneNameGiveOneKeyOrARefusal) {
  std::set<std::string> keys;
  for (const LookAlike& c : kLookAlikes) {
    SCOPED_TRACE(c.what);
    std::optional<UserName> name = NormalizeUserName(c.typed);
    ASSERT_EQ(!name.has_value(), c.refused);
    if (!name) continue;
    EXPECT_EQ(name->name, c.stored);
    EXPECT_EQ(name->key, "alice");
    EXPECT_EQ(UserNameKey(c.typed), "alice");
    keys.insert(name->key);
  }
  EXPECT_EQ(keys.size(), 1u);
}

TEST(UserNameTest, ComposedAndDecomposedAccentsAreOneName) {
  const std::optional<UserName> composed = NormalizeUserName("ren\xc3\xa9");
  const std::optional<UserName> decomposed = NormalizeUserName("rene\xcc\x81");
  ASSERT_TRUE(composed && decomposed);
  EXPECT_EQ(composed->name, decomposed->name);
  EXPECT_EQ(composed->key, decomposed->key);
  EXPECT_NE(composed->key, NormalizeUserName("rene")->key) << "an accent still tells names apart";
}

TEST(UserNameTest, NamesOfThisRegionPassAsTheyAre) {
  for (const std::string name : {"张三", "王小明(二组)", "李四 Li", "山田太郎", "김철수", "user_01", "Zoë", "Иван",
                                 "Straße"}) {
    SCOPED_TRACE(name);
    std::optional<UserName> normalized = NormalizeUserName(name);
    ASSERT_TRUE(normalized);
    EXPECT_EQ(normalized->name, name);
  }
  EXPECT_EQ(NormalizeUserName("Straße")->key, "strasse");
  // Blank names normalise to nothing (the page refuses them).
  EXPECT_EQ(NormalizeUserName(" \xc2\xa0\xe3\x80\x80")->name, "");
}

TEST(UserNameTest, TheKeyOfAnyStoredNameFoldsFormatCharactersAway) {
  // Names an earlier version stored: they keep working, under the same key.
  EXPECT_EQ(UserNameKey("al\xe2\x80\x8bice"), "alice");
  EXPECT_EQ(UserNameKey("\xef\xbb\xbf" "ALICE "), "alice");
  EXPECT_EQ(UserNameKey(""), "");
}

}  // namespace
}  // namespace app
