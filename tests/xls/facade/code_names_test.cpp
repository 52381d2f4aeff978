// Code names: a copied sheet does not take its source's code name, and a
// workbook with macros gives each sheet without one a code name of its own
// when it is saved.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/facade/xls_document.h"
#include "xls/model/sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

std::vector<std::string> CodeNames(XlsDocument& document) {
  std::vector<std::string> names;
  for (int i = 0; i < document.SheetCount(); ++i) names.push_back(document.GetWorkbook().Sheets(i).CodeName());
  return names;
}

// A new workbook with the given sheet names whose globals hold an OBPROJ
// record (a VBA project): the template's INTERFACEEND, which follows MMS and
// has no body either, is turned into one.
std::string WorkbookWithMacros(const std::vector<std::string>& sheet_names) {
  XlsDocument document;
  document.Connect();
  document.NewFile(static_cast<int>(sheet_names.size()));
  for (size_t i = 0; i < sheet_names.size(); ++i) {
    document.SetActiveSheet(static_cast<int>(i) + 1);
    document.SetActiveSheetName(sheet_names[i]);
  }
  std::string bytes = SaveToBytes(document);
  const std::string mms_then_end("\xC1\x00\x02\x00\x00\x00\xE2\x00\x00\x00", 10);
  const size_t at = bytes.find(mms_then_end);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.find(mms_then_end, at + 1), std::string::npos);
  if (at != std::string::npos) bytes[at + 6] = '\xD3';
  return bytes;
}

TEST(CodeNames, AWorkbookWithMacrosGivesEverySheetAUniqueCodeNameOnSave) {
  XlsDocument document;
  document.Connect();
  // Code names compare without case: the second "Sheet1" counts its number up.
  LoadBytes(document, WorkbookWithMacros({"Sheet1", "SHEET1", "Report", "Data7"}));
  ASSERT_TRUE(document.GetWorkbook().Globals().HasMacro());
  EXPECT_EQ(CodeNames(document), (std::vector<std::string>{"", "", "", ""}));
  const std::string saved = SaveToBytes(document);

  XlsDocument reloaded;
  reloaded.Connect();
  LoadBytes(reloaded, saved);
  EXPECT_EQ(CodeNames(reloaded), (std::vector<std::string>{"Sheet1", "SHEET2", "Report", "Data7"}));

  // A copy does not share its source's code name; the next save gives it its
  // own, its trailing number counted up past the names taken.
  reloaded.InsertAndCopySheets(3, 5, 2);
  EXPECT_EQ(CodeNames(reloaded), (std::vector<std::string>{"Sheet1", "SHEET2", "Report", "Data7", "", ""}));
  reloaded.SetActiveSheet(5);
  reloaded.SetActiveSheetName("report");
  reloaded.SetActiveSheet(6);
  reloaded.SetActiveSheetName("data7");
  XlsDocument again;
  again.Connect();
  LoadBytes(again, SaveToBytes(reloaded));
  EXPECT_EQ(CodeNames(again),
            (std::vector<std::string>{"Sheet1", "SHEET2", "Report", "Data7", "report1", "data8"}));
}

TEST(CodeNames, AWorkbookWithoutMacrosGetsNone) {
  XlsDocument document;
  document.Connect();
  document.NewFile(2);
  XlsDocument reloaded;
  reloaded.Connect();
  LoadBytes(reloaded, SaveToBytes(document));
  EXPECT_EQ(CodeNames(reloaded), (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace xls::facade
