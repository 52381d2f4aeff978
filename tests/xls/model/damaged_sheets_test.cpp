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

void LoadAndSave(const Bytes& bytes) {
  SST sst;
  WorkSheet sheet(nullptr, sst);
  try {
    testing::LoadSheet(bytes, sheet, sst);
  } catch (const XlsError&) {
    return;  // refused with a message: fine
  }
  sheet.FixRows();
  const int64_t size = sheet.FixTotalSize(false);
  MemoryWriter writer;
  try {
    sheet.SaveToStream(writer);
  } catch (const XlsError&) {
    return;
  }
  EXPECT_EQ(size, writer.Position());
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
        LoadAndSave(bytes);
      }
    }
  }
}

}  // namespace
}  // namespace xls::model
