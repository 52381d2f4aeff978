// Inserting and copying sheets moves what refers to sheets by number: the
// local SUPBOOK's sheet count, the EXTERNSHEET entries of this workbook, and
// the sheet scope of defined names. Checked on the saved and reloaded file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/corpus_guard.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"
#include "xls/facade/xls_document.h"
#include "xls/model/references.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;

struct SheetRefs {
  int local_sheet_count = -1;            // the local SUPBOOK's count
  std::vector<model::ExternRef> refs;    // the EXTERNSHEET table
  std::vector<int> name_scopes;          // each NAME's sheet (1-based, 0 global)
  std::vector<std::string> sheet_names;
};

SheetRefs Read(XlsDocument& document) {
  model::WorkbookGlobals& globals = document.GetWorkbook().Globals();
  SheetRefs out;
  model::References& references = globals.references();
  if (references.LocalSupBook() >= 0) {
    out.local_sheet_count = GetU16(references.SupBook(references.LocalSupBook())->Body(), 0);
  }
  out.refs = references.ExternRefs();
  for (int i = 0; i < globals.Names().Count(); ++i) out.name_scopes.push_back(GetU16(globals.Names()[i]->Body(), 8));
  for (int i = 0; i < globals.SheetCount(); ++i) out.sheet_names.push_back(globals.GetSheetName(i));
  return out;
}

// The workbook saved and loaded again.
SheetRefs SavedAndReloaded(XlsDocument& document) {
  std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
  document.SaveToStream(bytes);
  XlsDocument reloaded;
  reloaded.Connect();
  bytes.seekg(0);
  reloaded.LoadFromStream(bytes);
  return Read(reloaded);
}

// A sheet number as it is after inserting `count` sheets before `before`
// (0-based); the markers of deleted and external sheets stay.
uint16_t Shifted(uint16_t sheet, int before, int count) {
  return sheet >= 0xFFFE || sheet < before ? sheet : static_cast<uint16_t>(sheet + count);
}

struct Case {
  const char* file;
  int copy_from;      // 1-based, < 1 for new sheets
  int insert_before;  // 1-based
  int count;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file << " copy " << c.copy_from << " before " << c.insert_before << " x" << c.count;
}

class InsertSheetsReferences : public ::testing::TestWithParam<Case> {};

TEST_P(InsertSheetsReferences, MoveWithTheirSheets) {
  const Case c = GetParam();
  const fs::path path = fs::path(WR_CORPUS_DIR) / c.file;
  if (!fs::exists(path)) WR_CORPUS_MISSING(WR_CORPUS_DIR);
  XlsDocument document;
  document.Connect();
  document.OpenFile(path.string());
  const SheetRefs before = Read(document);
  ASSERT_GT(before.local_sheet_count, 0);

  document.InsertAndCopySheets(c.copy_from, c.insert_before, c.count);
  const SheetRefs after = SavedAndReloaded(document);

  const int at = c.insert_before - 1;
  // The count is the number of sheets, even where the file stored another
  // (poi_features.xls counts one sheet of five).
  EXPECT_EQ(after.local_sheet_count, document.SheetCount());
  ASSERT_EQ(after.refs.size(), before.refs.size());
  for (size_t i = 0; i < before.refs.size(); ++i) {
    model::ExternRef expected = before.refs[i];
    if (expected.SupBookRecord == 0) {  // the local SUPBOOK comes first in these files
      expected.FirstSheet = Shifted(expected.FirstSheet, at, c.count);
      expected.LastSheet = Shifted(expected.LastSheet, at, c.count);
    }
    EXPECT_EQ(after.refs[i], expected) << "reference " << i;
  }
  ASSERT_EQ(after.name_scopes.size(), before.name_scopes.size());
  for (size_t i = 0; i < before.name_scopes.size(); ++i) {
    const int scope = before.name_scopes[i];
    EXPECT_EQ(after.name_scopes[i], scope == 0 || scope - 1 < at ? scope : scope + c.count) << "name " << i;
  }
  // Each old sheet still has its name, at its new place.
  for (size_t i = 0; i < before.sheet_names.size(); ++i) {
    const size_t moved = static_cast<int>(i) < at ? i : i + static_cast<size_t>(c.count);
    EXPECT_EQ(after.sheet_names[moved], before.sheet_names[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, InsertSheetsReferences,
                         ::testing::Values(Case{"poi_features.xls", 0, 1, 1}, Case{"poi_features.xls", 0, 3, 2},
                                           Case{"poi_features.xls", 2, 1, 1}, Case{"poi_features.xls", 0, 6, 1},
                                           Case{"swe_features.xls", 1, 2, 1}, Case{"gnm_features.xls", 0, 1, 3},
                                           Case{"xlwt_features.xls", 0, 1, 1}));

}  // namespace
}  // namespace xls::facade
