/*
 * Checks that a MemoryReader refuses a read larger than what remains and keeps its position, so a
 * smaller read still succeeds.
 */
#include "xls/common/byte_stream.h"

#include <gtest/gtest.h>

#include "xls/common/xls_error.h"

namespace xls {
namespace {

TEST(MemoryStreams, ReaderReportsShortReadWithoutAdvancing) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  MemoryReader reader(bytes);
  uint8_t out[4];
  try {
    reader.ReadMem(out, 4);
    FAIL() << "expected an error";
  } catch (const XlsError& e) {
    // The message gives the shortfall: 4 wanted less 3 held.
    EXPECT_STREQ(e.what(), "End of stream reached with 1 bytes left to read");
  }
  EXPECT_EQ(reader.Position(), 0);
  reader.ReadMem(out, 3);
  EXPECT_TRUE(reader.Eof());
}

}  // namespace
}  // namespace xls
