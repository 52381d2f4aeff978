#include "xls/common/messages.h"

#include <gtest/gtest.h>

#include "xls/common/little_endian.h"
#include "xls/ole2/byte_stream.h"

namespace xls {
namespace {

TEST(Messages, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(messages::Format(messages::kEndOfStream, 12), "End of stream reached with 12 bytes left to read");
  EXPECT_EQ(messages::Format(messages::kInvalidOleStreamOperation, {""}), "Invalid OLE Stream operation on stream: \"\"");
}

TEST(LittleEndian, CheckedReadsRefuseBytesOutsideTheBuffer) {
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(GetU16(std::span<const uint8_t>(bytes), 0), 0x1234);
  EXPECT_EQ(GetU32(std::span<const uint8_t>(bytes), 0), 0x56781234u);
  EXPECT_THROW(GetU16(std::span<const uint8_t>(bytes), 3), XlsError);
  EXPECT_THROW(GetU32(std::span<const uint8_t>(bytes), 1), XlsError);
}

TEST(MemoryStreams, ReaderReportsShortReadWithoutAdvancing) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  ole2::MemoryReader reader(bytes);
  uint8_t out[4];
  try {
    reader.ReadMem(out, 4);
    FAIL() << "expected an error";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "End of stream reached with 1 bytes left to read");
  }
  EXPECT_EQ(reader.Position(), 0);
  reader.ReadMem(out, 3);
  EXPECT_TRUE(reader.Eof());
}

}  // namespace
}  // namespace xls
