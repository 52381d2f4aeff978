// Sheets of workbooks written by other programs: every sheet loads, is
// written with exactly the size computed beforehand, keeps the records the
// model does not interpret byte for byte, keeps every cell value, and is
// written identically when the written bytes are loaded again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/xls/model/sheet_stream_util.h"
#include "xls/biff/bof_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/byte_stream.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/chart_sheet.h"
#include "xls/model/unsupported_sheet.h"
#include "xls/model/work_sheet.h"

namespace xls::model {
namespace {

using testing::Bytes;
using testing::WrittenRecord;

// Records the sheet rebuilds, drops or splits: not compared byte for byte.
const std::set<uint16_t> kRebuilt = {
    0x020B, 0x00D7, 0x0200, 0x0208, 0x0201, 0x0203, 0x0205, 0x027E, 0x00BD, 0x00BE, 0x00FD,
    0x007D, 0x00ED, 0x01C1, 0x013D, 0x00FF, 0x1060, 0x0059, 0x005A,
};

// Comparing multisets means a kept record that is lost, changed or written twice fails the test,
// while one that merely moved to another place among its neighbours does not. Order is left to the
// comparison of the second save with the first.
std::multiset<WrittenRecord> Kept(const Bytes& bytes) {
  std::multiset<WrittenRecord> kept;
  for (const WrittenRecord& r : testing::SplitRecords(bytes)) {
    if (kRebuilt.count(r.id) == 0) kept.insert(r);
  }
  return kept;
}

// Picks the class for the second load by BOF type; whatever is neither a worksheet nor a chart
// becomes a sheet kept whole.
std::unique_ptr<Sheet> NewSheet(uint16_t bof_type, SST& sst) {
  if (bof_type == biff::BOFRecord::kTypeWorksheet) return std::make_unique<WorkSheet>(nullptr, sst);
  if (bof_type == biff::BOFRecord::kTypeChart) return std::make_unique<ChartSheet>(nullptr);
  return std::make_unique<UnsupportedSheet>(nullptr);
}

// The order matters: rows are fixed before the size is computed, and the size before anything is
// written, so the check compares a prediction with the real length. A wrong size is recorded
// without stopping, and the bytes still go back to the caller for its own comparisons.
Bytes SaveChecked(Sheet& sheet, const std::string& where) {
  sheet.FixRows();
  const int64_t size = sheet.FixTotalSize(false);
  MemoryWriter writer;
  sheet.SaveToStream(writer);
  EXPECT_EQ(size, writer.Position()) << where;
  return writer.Take();
}

// Directory iteration has no defined order, so the paths are sorted to visit the files in the same
// order on each run. The extension must be lower case: "a.xls" is taken, "a.XLS" is not.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(WR_CORPUS_DIR)) {
    if (entry.path().extension() == ".xls") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CorpusSheetsTest, EverySheetRoundTrips) {
  const auto files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  int sheets_seen = 0;
  int cells_seen = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    // One string table serves all sheets of a file, in the first load and in the second.
    SST sst;
    std::vector<testing::LoadedSheet> sheets;
    try {
      sheets = testing::LoadSheets(testing::WorkbookStream(testing::ReadFile(path)), sst);
    } catch (const std::exception& e) {
      // A file that fails to load counts as a failure, but the remaining files are still tried.
      ADD_FAILURE() << "load failed: " << e.what();
      continue;
    }
    ASSERT_FALSE(sheets.empty());
    // Number the strings as a workbook save does before its sheets.
    sst.FixRefs();
    MemoryWriter sst_bytes;
    sst.SaveToStream(sst_bytes);

    for (size_t i = 0; i < sheets.size(); ++i) {
      const std::string where = path + " sheet " + std::to_string(i);
      testing::LoadedSheet& loaded = sheets[i];
      const Bytes saved = SaveChecked(*loaded.sheet, where);
      EXPECT_EQ(Kept(saved), Kept(loaded.original)) << where;

      auto again = NewSheet(loaded.bof_type, sst);
      testing::LoadSheet(saved, *again, sst);
      // This compares whole streams, so it also covers the rebuilt records that Kept leaves out.
      EXPECT_EQ(SaveChecked(*again, where), saved) << where;

      if (auto* first = dynamic_cast<WorkSheet*>(loaded.sheet.get())) {
        auto* second = dynamic_cast<WorkSheet*>(again.get());
        CellList& a = first->cells().cell_list();
        // Cells are looked up in both sheets by row and column, not by their place in the record
        // list.
        for (int row = 0; row < a.Count(); ++row) {
          const CellRecordList& cells = a.Items(row);
          for (int k = 0; k < cells.Count(); ++k) {
            const int col = cells[k].Column();
            const CellValue va = a.GetValue(row, col);
            const CellValue vb = second->cells().cell_list().GetValue(row, col);
            EXPECT_EQ(va.value, vb.value) << where << " row " << row << " col " << col;
            EXPECT_EQ(va.xf, vb.xf) << where << " row " << row << " col " << col;
            EXPECT_EQ(va.is_formula, vb.is_formula) << where;
            ++cells_seen;
          }
        }
      }
      ++sheets_seen;
    }
  }
  // Without these floors a corpus that yields few sheets or cells would pass with almost nothing
  // compared.
  EXPECT_GT(sheets_seen, 20);
  EXPECT_GT(cells_seen, 100000);
}

}  // namespace
}  // namespace xls::model
