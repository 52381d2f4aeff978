// Damaged sheet streams: real sheets with bytes flipped, sizes changed and
// tails cut off either load or fail with an engine error; whatever loads is
// written with exactly the size computed beforehand. Run under the
// sanitizers this also shows that no damaged input reads out of bounds.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/xls/model/sheet_stream_util.h"
#include "xls/common/byte_stream.h"
#include "xls/common/xls_error.h"
#include "xls/model/work_sheet.h"

namespace xls::model {
namespace {

using testing::Bytes;

// True when the sheet loaded and saved (with the size computed beforehand);
// false when the engine refused it with a message. `sst` holds the strings
// of the sheet's workbook.
bool LoadAndSave(const Bytes& bytes, SST& sst) {
  WorkSheet sheet(nullptr, sst);
  try {
    testing::LoadSheet(bytes, sheet, sst);
  } catch (const XlsError&) {
    return false;  // refused with a message: fine
  }
  sheet.FixRows();
  const int64_t size = sheet.FixTotalSize(false);
  MemoryWriter writer;
  try {
    sheet.SaveToStream(writer);
  } catch (const XlsError&) {
    return false;
  }
  EXPECT_EQ(size, writer.Position());
  return true;
}

TEST(DamagedSheetsTest, MutatedSheetsFailCleanlyOrRoundTrip) {
  const char* files[] = {"lo_features.xls", "poi_features.xls", "swe_features.xls", "xlwt_features.xls",
                         "gnm_features.xls", "swe_charts.xls"};
  std::mt19937 random(20261216);
  for (const char* name : files) {
    SST sst;
    const auto sheets = testing::LoadSheets(
        testing::WorkbookStream(testing::ReadFile(std::string(WR_CORPUS_DIR) + "/" + name)), sst);
    for (const auto& loaded : sheets) {
      if (loaded.bof_type != 0x0010 || loaded.original.size() < 32) continue;
      SCOPED_TRACE(name);
      // The sheet as it is loads: a refusal of every mutation below would
      // otherwise pass for a clean failure.
      EXPECT_TRUE(LoadAndSave(loaded.original, sst));
      int kept = 0;
      for (int round = 0; round < 150; ++round) {
        Bytes bytes = loaded.original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
          // Skip the BOF so the sheet is still a sheet.
          const size_t at = 20 + random() % (bytes.size() - 20);
          switch (random() % 3) {
            case 0: bytes[at] = static_cast<uint8_t>(random()); break;
            case 1: bytes[at] ^= 0x01; break;
            default: bytes.resize(at); break;
          }
          if (bytes.size() <= 20) break;
        }
        SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
        if (LoadAndSave(bytes, sst)) ++kept;
      }
      // Most changes hit a cell or a setting the engine takes as it is.
      EXPECT_GT(kept, 0);
    }
  }
}

}  // namespace
}  // namespace xls::model
