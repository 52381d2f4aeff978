// Saving a range of a sheet is refused by every section with one fixed text
// and writes nothing, rather than writing the whole sheet as if it were the
// range.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/xls/model/record_stream.h"
#include "tests/xls/model/sheet_stream_util.h"
#include "xls/common/byte_stream.h"
#include "xls/common/xls_error.h"
#include "xls/model/unsupported_sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"
#include "xls/ole2/empty_workbook.h"

namespace xls::model {
namespace {

constexpr char kRefused[] = "Saving a range of a sheet is not supported";

void ExpectRefused(BaseSection& section) {
  const biff::CellRange range{0, 0, 1, 1};
  MemoryWriter writer;
  try {
    section.SaveRangeToStream(writer, 0, range);
    ADD_FAILURE() << "SaveRangeToStream wrote " << writer.Position() << " bytes";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), kRefused);
  }
  EXPECT_EQ(writer.Position(), 0);
  try {
    section.TotalRangeSize(0, range);
    ADD_FAILURE() << "TotalRangeSize answered";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), kRefused);
  }
}

TEST(RangeSave, EverySectionRefusesIt) {
  const testing::Bytes stream = testing::WorkbookStream(ole2::EmptyWorkbookBytes());
  WorkbookGlobals globals;
  test::LoadGlobals(stream, globals);
  ExpectRefused(globals);

  SST sst;
  auto sheets = testing::LoadSheets(stream, sst);
  ASSERT_EQ(sheets.size(), 1u);
  ExpectRefused(*sheets[0].sheet);

  UnsupportedSheet kept(nullptr);
  testing::LoadSheet(testing::Concat({testing::Record(0x0809, "0006 4000 BB0D CC07 00000000 06000000"),
                                      testing::Record(0x000A, "")}),
                     kept, sst);
  ExpectRefused(kept);
}

}  // namespace
}  // namespace xls::model
