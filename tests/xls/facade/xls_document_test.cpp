// The workbook facade: life cycle, cell and sheet operations through 1-based
// numbers, the load and save loops, and the refusals that must change nothing.
#include "tests/xls/facade/document_test_support.h"
#include "xls/facade/xls_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xls/common/xls_error.h"
#include "xls/model/sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Makes each sheet active in turn, as the name is read through the active sheet, and restores the
// earlier number so that the caller's later cell calls keep their target.
std::vector<std::string> SheetNames(XlsDocument& document) {
  std::vector<std::string> names;
  const int active = document.ActiveSheet();
  for (int i = 1; i <= document.SheetCount(); ++i) {
    document.SetActiveSheet(i);
    names.push_back(document.ActiveSheetName());
  }
  document.SetActiveSheet(active);
  return names;
}

// Owns a folder for the life of one test: made in the constructor and removed with its contents in
// the destructor. The process id in the name separates processes running at the same time.
class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("facade-test-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~TempDir() {
    // This overload reports through ec instead of throwing, which matters in a destructor, where
    // an escaping exception would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Stream buffer iterators take every byte, white space included. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with a connected document holding one new sheet; Connect must precede NewFile,
// which fails otherwise.
class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.Connect();
    document_.NewFile(1);
  }
  XlsDocument document_;
};

TEST_F(FacadeTest, NewFileIsTheTemplateWorkbook) {
  EXPECT_TRUE(document_.is_file_modified());
  EXPECT_EQ(document_.SheetCount(), 1);
  EXPECT_EQ(document_.ActiveSheet(), 1);
  EXPECT_EQ(document_.ActiveSheetName(), "Sheet1");
  EXPECT_TRUE(document_.IsWorksheet());
  EXPECT_TRUE(document_.ActiveSheetVisible());
  // The formats are numbered 0 to 20, which is why the first one added in a later test gets number
  // 21.
  EXPECT_EQ(document_.FormatListCount(), 21);
  EXPECT_EQ(document_.DefaultFormatId(), 15);
  EXPECT_EQ(document_.MaxRow(), 0);
  // -1 says that the position has no format of its own. It is asked for the first and last cell of
  // the largest sheet, then for a row and a column.
  EXPECT_EQ(document_.GetCellFormat(1, 1), -1);
  EXPECT_EQ(document_.GetCellFormat(65536, 256), -1);
  EXPECT_EQ(document_.GetRowFormat(1), -1);
  EXPECT_EQ(document_.GetColumnFormat(1), -1);
  EXPECT_FALSE(document_.Options1904Dates());

  const std::string bytes = SaveToBytes(document_);
  EXPECT_EQ(bytes.size(), 14336u);
  // Saving changes neither the workbook nor the modified mark: a second save is identical.
  EXPECT_EQ(SaveToBytes(document_), bytes);
  EXPECT_TRUE(document_.is_file_modified());

  // Loading the saved file clears the mark and gives the same file again.
  XlsDocument again;
  again.Connect();
  LoadBytes(again, bytes);
  EXPECT_FALSE(again.is_file_modified());
  EXPECT_EQ(SheetNames(again), std::vector<std::string>{"Sheet1"});
  // Save, load and save again must give the same bytes, so reading may not lose or reorder
  // anything that the new workbook writes.
  EXPECT_EQ(SaveToBytes(again), bytes);
}

TEST_F(FacadeTest, NewFileWithThreeSheetsNamesThemInInsertionOrder) {
  XlsDocument document;
  document.Connect();
  document.NewFile(3);
  // The expected order is not numerical: the sheet without a number stands last, after Sheet2.
  EXPECT_EQ(SheetNames(document), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet"}));
  EXPECT_EQ(document.ActiveSheet(), 1);
  // Only the first sheet is selected.
  Workbook& workbook = document.GetWorkbook();
  EXPECT_TRUE(workbook.Sheets(0).Selected());
  EXPECT_FALSE(workbook.Sheets(1).Selected());
  EXPECT_FALSE(workbook.Sheets(2).Selected());

  XlsDocument reloaded;
  reloaded.Connect();
  LoadBytes(reloaded, SaveToBytes(document));
  EXPECT_EQ(SheetNames(reloaded), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet"}));
}

TEST_F(FacadeTest, CellValuesRoundTripThroughAFile) {
  document_.SetCellValue(1, 1, Variant::Text("abc"));
  document_.SetCellValue(1, 2, Variant::Number(1.5));
  document_.SetCellValue(2, 1, Variant::Boolean(true));
  // A date is kept as its serial number, so after loading it reads as the number 45000.5 and not
  // as a date.
  document_.SetCellValue(3, 3, Variant::DateTime(45000.5));
  // This is the last cell of the largest sheet, and 536870913 is 2^29 + 1, beyond the 30-bit
  // signed integer an RK record can hold, so it needs the full number record.
  document_.SetCellValue(65536, 256, Variant::Number(536870913));
  CellFormat two_decimals = document_.GetFormatList(15);
  two_decimals.Format = "0.00";
  const int xf = document_.AddFormat(two_decimals);
  EXPECT_EQ(xf, 21);
  EXPECT_EQ(document_.AddFormat(two_decimals), xf);  // an identical XF is reused
  document_.SetCellValueX(4, 1, CellValue{Variant(), xf, false});  // a blank cell carrying the format
  // Formatting an empty position makes a blank cell there, which the file must keep. Position 4,2
  // never gets a cell and so reads -1 after loading.
  document_.SetCellFormat(5, 5, 16);

  XlsDocument reloaded;
  reloaded.Connect();
  LoadBytes(reloaded, SaveToBytes(document_));
  EXPECT_EQ(reloaded.GetCellValue(1, 1), Variant::Text("abc"));
  EXPECT_EQ(reloaded.GetCellValue(1, 2), Variant::Number(1.5));
  EXPECT_EQ(reloaded.GetCellValue(2, 1), Variant::Boolean(true));
  EXPECT_EQ(reloaded.GetCellValue(3, 3), Variant::Number(45000.5));
  EXPECT_EQ(reloaded.GetCellValue(65536, 256), Variant::Number(536870913));
  EXPECT_EQ(reloaded.GetCellFormat(1, 1), 15);
  EXPECT_EQ(reloaded.GetCellFormat(4, 1), 21);
  EXPECT_EQ(reloaded.GetFormatList(21).Format, "0.00");
  EXPECT_EQ(reloaded.GetCellFormat(5, 5), 16);
  EXPECT_EQ(reloaded.GetCellFormat(4, 2), -1);
  EXPECT_EQ(reloaded.MaxRow(), 65536);
  EXPECT_EQ(reloaded.MaxCol(), 256);
  // Row 1 holds two cells. Places count from 1, so the second place is column 2.
  EXPECT_EQ(reloaded.ColIndexCount(1), 2);
  EXPECT_EQ(reloaded.ColByIndex(1, 2), 2);
}

TEST_F(FacadeTest, SetCellStringStoresWhatTheTextReadsAs) {
  document_.SetCellString(1, 1, " 12 ", "", "");
  document_.SetCellString(1, 2, " abc ", "", "");
  document_.SetCellString(1, 3, "TRUE", "", "");
  // Spaces around a number are ignored, while input that stays text keeps its spaces unchanged.
  EXPECT_EQ(document_.GetCellValue(1, 1), Variant::Number(12));
  EXPECT_EQ(document_.GetCellValue(1, 2), Variant::Text(" abc "));
  EXPECT_EQ(document_.GetCellValue(1, 3), Variant::Boolean(true));
  CellFormat percent = document_.GetFormatList(15);
  // The text decides both value and format: 50% is stored as 0.5 and the cell ends up with the
  // format 0%, although the format passed in was a copy of the default one.
  document_.SetCellString(2, 1, "50%", percent, "", "");
  EXPECT_EQ(document_.GetCellValue(2, 1), Variant::Number(0.5));
  EXPECT_EQ(document_.GetFormatList(document_.GetCellFormat(2, 1)).Format, "0%");
}

// Bad positions are refused with the 0-based number and change nothing.
TEST_F(FacadeTest, OutOfRangePositionsAreRefusedAndChangeNothing) {
  document_.SetCellValue(2, 2, Variant::Text("keep"));
  // The saved bytes serve as a snapshot of the workbook, so a refused call that left a cell or a
  // string behind in the file would show at the end.
  const std::string before = SaveToBytes(document_);
  struct Case {
    int row, col;
    const char* message;
  };
  // The last case has both numbers wrong and must report the row, so the row is checked before the
  // column.
  const Case cases[] = {{0, 1, "Invalid Row (-1)"},        {65537, 1, "Invalid Row (65536)"},
                        {1, 0, "Invalid Column (-1)"},     {1, 257, "Invalid Column (256)"},
                        {-5, 300, "Invalid Row (-6)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorOf([&] { document_.SetCellValue(c.row, c.col, Variant::Number(1)); }), c.message);
    EXPECT_EQ(ErrorOf([&] { document_.SetCellValueX(c.row, c.col, CellValue{Variant::Text("x"), 15}); }),
              c.message);
    EXPECT_EQ(ErrorOf([&] { document_.SetCellFormat(c.row, c.col, 15); }), c.message);
    EXPECT_EQ(ErrorOf([&] { document_.GetCellFormat(c.row, c.col); }), c.message);
    EXPECT_EQ(ErrorOf([&] { document_.SetCellString(c.row, c.col, "12", "", ""); }), c.message);
  }
  EXPECT_EQ(ErrorOf([&] { document_.GetRowFormat(0); }), "Invalid Row (-1)");
  EXPECT_EQ(ErrorOf([&] { document_.GetColumnFormat(257); }), "Invalid Column (256)");
  EXPECT_EQ(SaveToBytes(document_), before);
}

TEST_F(FacadeTest, InvalidSheetNumbersAreRefusedAndChangeNothing) {
  // The arguments are source, position and count: -1 means no source sheet, so two empty sheets go
  // in at position 2.
  document_.InsertAndCopySheets(-1, 2, 2);  // three sheets
  const std::string before = SaveToBytes(document_);
  EXPECT_EQ(ErrorOf([&] { document_.SelectSheet(0); }), "Sheet number \"0\" invalid. Must be between 1 and 3");
  EXPECT_EQ(ErrorOf([&] { document_.SelectSheet(4); }), "Sheet number \"4\" invalid. Must be between 1 and 3");
  EXPECT_EQ(ErrorOf([&] { document_.InsertAndCopySheets(4, 1, 1); }),
            "Sheet number \"4\" invalid. Must be between 1 and 3");
  // A sheet number to select or copy from must be 1 to 3, while the insert position may also be
  // one past the last, so its range ends at 4.
  EXPECT_EQ(ErrorOf([&] { document_.InsertAndCopySheets(-1, 5, 1); }),
            "Sheet number \"5\" invalid. Must be between 1 and 4");
  EXPECT_EQ(ErrorOf([&] { document_.InsertAndCopySheets(-1, 0, 1); }),
            "Sheet number \"0\" invalid. Must be between 1 and 4");
  // An active sheet outside the list: cell operations fail, the workbook stays.
  document_.SetActiveSheet(9);
  // SetActiveSheet took 9 without complaint; the check comes when a cell operation uses the
  // number.
  EXPECT_EQ(ErrorOf([&] { document_.SetCellValue(1, 1, Variant::Number(1)); }),
            "Sheet number \"9\" invalid. Must be between 1 and 3");
  document_.SetActiveSheet(1);
  EXPECT_EQ(document_.SheetCount(), 3);
  EXPECT_EQ(SaveToBytes(document_), before);
}

TEST_F(FacadeTest, SelectSheetMovesTheOnlySelectedTab) {
  document_.InsertAndCopySheets(-1, 2, 2);
  document_.SelectSheet(3);
  Workbook& workbook = document_.GetWorkbook();
  EXPECT_FALSE(workbook.Sheets(0).Selected());
  EXPECT_FALSE(workbook.Sheets(1).Selected());
  EXPECT_TRUE(workbook.Sheets(2).Selected());
  EXPECT_EQ(workbook.Globals().ActiveSheet(), 2);
  EXPECT_EQ(document_.ActiveSheet(), 1);  // the facade's own active sheet does not move

  XlsDocument reloaded;
  reloaded.Connect();
  LoadBytes(reloaded, SaveToBytes(document_));
  // Loading sets the facade's active sheet from the file's opening sheet, so the new document is
  // at 3 although the saved one stayed at 1.
  EXPECT_EQ(reloaded.ActiveSheet(), 3);
}

TEST_F(FacadeTest, SheetNamesAreMadeValidAndKeptUnique) {
  document_.InsertAndCopySheets(-1, 2, 1);
  // The slash, the brackets and the asterisk become underscores, and the colon a full stop.
  document_.SetActiveSheetName("Q1/Q2: [plan]*");
  EXPECT_EQ(document_.ActiveSheetName(), "Q1_Q2. _plan__");
  document_.SetActiveSheetName(std::string(40, 'x'));
  EXPECT_EQ(document_.ActiveSheetName(), std::string(31, 'x'));
  document_.SetActiveSheetName(std::string(31, 'x'));  // its own name: nothing happens
  document_.SetActiveSheet(2);
  // A clash is refused and not solved by altering the name, and sheet 2 keeps the one it had.
  EXPECT_EQ(ErrorOf([&] { document_.SetActiveSheetName(std::string(31, 'x')); }),
            "Sheet name already exists: " + std::string(31, 'x'));
  EXPECT_EQ(SheetNames(document_), (std::vector<std::string>{std::string(31, 'x'), "Sheet"}));
}

TEST_F(FacadeTest, CopiedSheetKeepsItsCellsAndComesUnselected) {
  document_.SetCellValue(1, 1, Variant::Text("copied"));
  document_.SetCellValue(2, 3, Variant::Number(7));
  document_.SetColumnWidth(2, 5000);
  document_.InsertAndCopySheets(1, 2, 1);
  EXPECT_EQ(SheetNames(document_), (std::vector<std::string>{"Sheet1", "Sheet"}));
  // Sheet 1 is selected, but a copy must not take that over, or two tabs would be selected.
  EXPECT_FALSE(document_.GetWorkbook().Sheets(1).Selected());
  document_.SetActiveSheet(2);
  EXPECT_EQ(document_.GetCellValue(1, 1), Variant::Text("copied"));
  EXPECT_EQ(document_.GetCellValue(2, 3), Variant::Number(7));
  EXPECT_EQ(document_.ColumnWidth(2), 5000);
  // The copy is independent of its source.
  document_.SetCellValue(1, 1, Variant::Text("changed"));
  document_.SetActiveSheet(1);
  EXPECT_EQ(document_.GetCellValue(1, 1), Variant::Text("copied"));

  XlsDocument reloaded;
  reloaded.Connect();
  LoadBytes(reloaded, SaveToBytes(document_));
  reloaded.SetActiveSheet(2);
  EXPECT_EQ(reloaded.GetCellValue(1, 1), Variant::Text("changed"));
}

TEST_F(FacadeTest, PaletteEntriesAreNumberedFromOne) {
  EXPECT_EQ(document_.GetColorPalette(1), 0x000000u);
  EXPECT_EQ(document_.GetColorPalette(2), 0xFFFFFFu);
  document_.SetColorPalette(2, 0x123456);
  EXPECT_EQ(document_.GetColorPalette(2), 0x123456u);
  // The valid numbers are 1 to 56, and 0 and 57 are the nearest wrong ones. Reading and writing
  // refuse them with different messages.
  for (int bad : {0, 57}) {
    EXPECT_THAT(ErrorOf([&] { document_.GetColorPalette(bad); }), ::testing::HasSubstr("Palette Color Index"));
    EXPECT_THAT(ErrorOf([&] { document_.SetColorPalette(bad, 1); }), ::testing::HasSubstr("Too many entries"));
  }
  EXPECT_EQ(document_.GetUsedPaletteColors().size(), 57u);
}

TEST(FacadeLifeCycle, OperationsNeedAWorkbook) {
  XlsDocument document;
  EXPECT_EQ(ErrorOf([&] { document.NewFile(1); }), "The workbook is not loaded");
  EXPECT_EQ(ErrorOf([&] { document.SheetCount(); }), "The workbook is not loaded");
  // Connect alone gives a workbook with no sheets. SheetCount now works, while a cell call fails
  // on the sheet number and no longer on the missing workbook.
  document.Connect();
  EXPECT_EQ(document.SheetCount(), 0);
  EXPECT_THAT(ErrorOf([&] { document.SetCellValue(1, 1, Variant::Number(1)); }),
              ::testing::HasSubstr("Sheet number \"1\" invalid"));
  document.NewFile(1);
  document.CloseFile();
  // Disconnect brings back the state before Connect, with the same message.
  document.Disconnect();
  EXPECT_EQ(ErrorOf([&] { document.SheetCount(); }), "The workbook is not loaded");
}

TEST(FacadeLifeCycle, AFailedOpenKeepsTheWorkbookThatWasLoaded) {
  XlsDocument document;
  document.Connect();
  document.NewFile(2);
  document.SetCellValue(1, 1, Variant::Text("still here"));
  EXPECT_EQ(ErrorOf([&] { document.OpenFile("/nonexistent/file.xls"); }),
            "Can't find the file \"/nonexistent/file.xls\"");
  // These 600 bytes are no workbook. The wording is left open and just some error is required;
  // what matters is that a load which fails does not replace the workbook already there.
  EXPECT_NE(ErrorOf([&] { LoadBytes(document, std::string(600, 'x')); }), "");
  EXPECT_EQ(document.SheetCount(), 2);
  EXPECT_EQ(document.GetCellValue(1, 1), Variant::Text("still here"));
}

class FacadeFileTest : public FacadeTest {
 protected:
  TempDir dir_;
};

TEST_F(FacadeFileTest, SaveRefusesAnExistingFileAndLeavesIt) {
  const fs::path path = dir_ / "taken.xls";
  std::ofstream(path) << "keep me";
  EXPECT_EQ(ErrorOf([&] { document_.Save(path.string()); }),
            "Can't write to file \"" + path.string() + "\". Check it is not in use by another user");
  EXPECT_EQ(ReadFile(path), "keep me");

  // A second save to a new name works, and again only with permission.
  const fs::path fresh = dir_ / "fresh.xls";
  document_.Save(fresh.string());
  EXPECT_EQ(fs::file_size(fresh), 14336u);
  EXPECT_NE(ErrorOf([&] { document_.Save(fresh.string()); }), "");
  // Overwriting is off until this is set; the failed save just above shows that even a file
  // written by the same document is protected.
  document_.set_allow_overwriting_files(true);
  document_.SetCellValue(1, 1, Variant::Text("second"));
  document_.Save(fresh.string());
  XlsDocument reloaded;
  reloaded.Connect();
  reloaded.OpenFile(fresh.string());
  EXPECT_EQ(reloaded.GetCellValue(1, 1), Variant::Text("second"));
  // No temporary file is left next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / ""), fs::directory_iterator()), 2);
}

TEST_F(FacadeFileTest, HiddenSelectedSheetFailsTheSaveAndLeavesNoFile) {
  document_.InsertAndCopySheets(-1, 2, 1);
  document_.SetActiveSheetVisible(false);  // sheet 1, the selected one
  const fs::path path = dir_ / "hidden.xls";
  EXPECT_EQ(ErrorOf([&] { document_.Save(path.string()); }), "To save this file, you must select a visible sheet");
  EXPECT_FALSE(fs::exists(path));
  // Overwriting an existing file that way keeps the old file.
  std::ofstream(path) << "old";
  document_.set_allow_overwriting_files(true);
  // The refusal must do no harm to the existing file, so its contents may not be emptied or
  // replaced before the check on the sheets has passed.
  EXPECT_EQ(ErrorOf([&] { document_.Save(path.string()); }), "To save this file, you must select a visible sheet");
  EXPECT_EQ(ReadFile(path), "old");
  // Selecting the visible sheet makes the workbook savable again.
  document_.SelectSheet(2);
  // Overwriting is still allowed, but with the old file gone, its existence after Save proves that
  // Save wrote it.
  fs::remove(path);
  document_.Save(path.string());
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(FacadeFileTest, NoVisibleSheetFailsTheSave) {
  document_.InsertAndCopySheets(-1, 2, 1);
  for (int sheet = 1; sheet <= 2; ++sheet) {
    document_.SetActiveSheet(sheet);
    document_.SetActiveSheetVisible(false);
    // Sheet 1 would otherwise stay a hidden selected sheet, the case that the test before covers
    // with another message.
    document_.GetWorkbook().Sheets(sheet - 1).SetSelected(false);
  }
  const fs::path path = dir_ / "none.xls";
  EXPECT_EQ(ErrorOf([&] { document_.Save(path.string()); }), "There are not visible sheets on the file");
  EXPECT_FALSE(fs::exists(path));
  std::stringstream out;
  EXPECT_EQ(ErrorOf([&] { document_.SaveToStream(out); }), "There are not visible sheets on the file");
}

TEST_F(FacadeFileTest, SaveCallbacksChooseTheTarget) {
  std::stringstream captured(std::ios::in | std::ios::out | std::ios::binary);
  std::vector<int> formats;
  // The name is given but not used: the stream callback puts its own stream in out, and the
  // workbook goes there. The callback runs once, with format 0.
  document_.Save(false, (dir_ / "unused.xls").string(), {},
                 [&](SpreadsheetDocument&, int format, std::ostream*& out) {
                   formats.push_back(format);
                   out = &captured;
                 },
                 nullptr);
  EXPECT_THAT(formats, ElementsAre(0));
  EXPECT_EQ(captured.str().size(), 14336u);
  EXPECT_FALSE(fs::exists(dir_ / "unused.xls"));

  const fs::path renamed = dir_ / "renamed.xls";
  // The name callback gets the name by reference and may replace it; the file then appears under
  // the new name, and none under the one passed in.
  document_.Save(false, (dir_ / "asked.xls").string(),
                 [&](SpreadsheetDocument&, int, std::string& name) { name = renamed.string(); }, {}, nullptr);
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_FALSE(fs::exists(dir_ / "asked.xls"));
}

}  // namespace
}  // namespace xls::facade
