#include "xls/biff/record_body.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace xls::biff {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sequence(size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

// Sizes around the boundary between bodies kept inside the object and bodies
// of their own, where copies and moves change how the bytes are held.
class RecordBodySizes : public ::testing::TestWithParam<size_t> {};

TEST_P(RecordBodySizes, CopiesMovesAndAssignmentsKeepTheBytes) {
  const Bytes bytes = Sequence(GetParam());
  const RecordBody original(bytes);
  ASSERT_EQ(original.ToVector(), bytes);

  RecordBody copy(original);
  EXPECT_EQ(copy, original);
  if (!copy.empty()) {
    copy[0] = 0xEE;
    EXPECT_NE(copy, original) << "a copy shares no bytes with its source";
  }

  RecordBody moved(std::move(copy));
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from body is empty

  // Assigning across both kinds of holding, in both directions.
  for (size_t other_size : {size_t{0}, size_t{6}, size_t{16}, size_t{17}, size_t{300}}) {
    RecordBody target(Sequence(other_size));
    target = original;
    EXPECT_EQ(target.ToVector(), bytes) << other_size;
    RecordBody source(Sequence(other_size));
    target = std::move(source);
    EXPECT_EQ(target.ToVector(), Sequence(other_size)) << other_size;
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
  }
  RecordBody self(bytes);
  self = *&self;
  EXPECT_EQ(self.ToVector(), bytes);
}

TEST_P(RecordBodySizes, ZerosAreZeroAndWritable) {
  RecordBody body = RecordBody::Zeros(GetParam());
  EXPECT_EQ(body.ToVector(), Bytes(GetParam(), 0));
  if (!body.empty()) {
    body[body.size() - 1] = 7;
    EXPECT_EQ(body.data()[body.size() - 1], 7);
  }
}

INSTANTIATE_TEST_SUITE_P(AroundTheInlineCapacity, RecordBodySizes,
                         ::testing::Values(0, 1, 15, RecordBody::kInlineCapacity, RecordBody::kInlineCapacity + 1,
                                           8224, 65535));

}  // namespace
}  // namespace xls::biff
