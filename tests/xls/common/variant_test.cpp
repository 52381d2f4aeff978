/*
 * Checks that a Variant keeps its kind beside its value: a number and a date-time, both 1, are not
 * equal.
 */
#include "xls/common/variant.h"

#include <gtest/gtest.h>

namespace xls {
namespace {

TEST(Variant, KeepsKindAndValue) {
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_EQ(Variant::Number(2.5).AsNumber(), 2.5);
  EXPECT_EQ(Variant::DateTime(2.5).kind(), Variant::Kind::kDateTime);
  EXPECT_NE(Variant::Number(1), Variant::DateTime(1));
  EXPECT_EQ(ErrorText(Variant::Error(ErrorCode::kDiv0).AsError()), "#DIV/0!");
}

}  // namespace
}  // namespace xls
