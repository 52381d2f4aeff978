/*
 * Checks the byte order of the span readers and their bounds: a 16-bit read at offset 3 of 4 bytes
 * lacks one byte, as does a 32-bit read at offset 1.
 */
#include "xls/common/little_endian.h"

#include <gtest/gtest.h>

namespace xls {
namespace {

TEST(LittleEndian, CheckedReadsRefuseBytesOutsideTheBuffer) {
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(GetU16(std::span<const uint8_t>(bytes), 0), 0x1234);
  EXPECT_EQ(GetU32(std::span<const uint8_t>(bytes), 0), 0x56781234u);
  EXPECT_THROW(GetU16(std::span<const uint8_t>(bytes), 3), XlsError);
  EXPECT_THROW(GetU32(std::span<const uint8_t>(bytes), 1), XlsError);
}

}  // namespace
}  // namespace xls
