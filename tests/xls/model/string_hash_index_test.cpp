// The spilled strings' index: every place is found again under its tag after
// the segments grow, equal tags are told apart by the caller's comparison,
// and a cleared index finds nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "xls/model/string_hash_index.h"

namespace xls::model {
namespace {

TEST(StringHashIndex, FindsEveryPlaceAfterGrowingAndTellsEqualTagsApart) {
  StringHashIndex index;
  std::mt19937 random(5);
  std::vector<uint32_t> tags;
  for (uint32_t place = 0; place < 200000; ++place) {
    // One tag in 16 repeats an earlier one: only the comparison tells them apart.
    const uint32_t tag = !tags.empty() && place % 16 == 0 ? tags[random() % tags.size()] : random();
    tags.push_back(tag);
    index.Insert(tag, place);
  }
  for (uint32_t place = 0; place < tags.size(); ++place) {
    const int64_t found = index.Find(tags[place], [&](uint32_t candidate) { return candidate == place; });
    if (found != place) {
      ADD_FAILURE() << "place " << place << " found as " << found;
      break;
    }
  }
  EXPECT_EQ(index.Find(tags[7], [](uint32_t) { return false; }), -1);
  index.Clear();
  EXPECT_EQ(index.Find(tags[7], [](uint32_t) { return true; }), -1);
  index.Insert(tags[7], 3);
  EXPECT_EQ(index.Find(tags[7], [](uint32_t) { return true; }), 3);
}

}  // namespace
}  // namespace xls::model
