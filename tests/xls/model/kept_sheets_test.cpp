// Sheets kept whole (a macro sheet): every record between BOF and EOF goes
// out again, byte for byte, in its place.

#include <gtest/gtest.h>

#include "tests/xls/model/sheet_stream_util.h"
#include "xls/common/byte_stream.h"
#include "xls/model/unsupported_sheet.h"

namespace xls::model {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Record;

// A macro sheet (BOF type 0x0040) with a formula whose text result follows
// it in a STRING record, continued in a CONTINUE record.
Bytes MacroSheet() {
  return Concat({
      Record(0x0809, "0006 4000 BB0D CC07 00000000 06000000"),
      Record(0x0006, "0000 0000 0F00 0000 0000 0000 FFFF 0000 0000 0000 0400 17 01 00 41"),
      Record(0x0207, "0300 00 61 62"),
      Record(0x003C, "00 63"),
      Record(0x0203, "0100 0000 0F00 0000 0000 0000 F03F"),
      Record(0x000A, ""),
  });
}

TEST(KeptSheets, AMacroSheetWritesItsStringRecords) {
  const Bytes original = MacroSheet();
  SST sst;
  UnsupportedSheet sheet(nullptr);
  testing::LoadSheet(original, sheet, sst);
  const int64_t size = sheet.FixTotalSize(true);
  MemoryWriter writer;
  sheet.SaveToStream(writer);
  EXPECT_EQ(writer.Position(), size);
  EXPECT_EQ(writer.Take(), original);
}

}  // namespace
}  // namespace xls::model
