#include "xls/common/messages.h"

#include <gtest/gtest.h>

namespace xls {
namespace {

TEST(Messages, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(messages::Format(messages::kEndOfStream, 12), "End of stream reached with 12 bytes left to read");
  EXPECT_EQ(messages::Format(messages::kInvalidOleStreamOperation, {""}), "Invalid OLE Stream operation on stream: \"\"");
}

}  // namespace
}  // namespace xls
