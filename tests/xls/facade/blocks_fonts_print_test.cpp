// The row-wise block API, fonts by index, the picture refusals and the print
// settings kept in SETUP, PLS and WSBOOL. Each change is saved and loaded
// again, so it is checked in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/corpus_guard.h"
#include "tests/xls/facade/document_test_support.h"
#include "xls/biff/pls_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/work_sheet.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;

// Drives one document per test through the workbook API and compares cells, fonts, print settings
// and exact error texts. Each test starts from the two-sheet workbook made in SetUp; the chart
// sheet test replaces it with a corpus file. Most tests write through the API, call Reload and
// read again, so later checks see loaded state and not leftovers in memory. The block calls depend
// on state set earlier: a column window from SetBounds, a block from PrepareBlockData or a bracket
// from BeginSheet, and the tests cover both its presence and its absence.
class BlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.Connect();
    // Two sheets are needed: the bracket and printer driver tests switch to sheet 2, and an
    // expected message names the range 1 to 2.
    doc_.NewFile(2);
  }

  void Reload() { ReloadKeepingActiveSheet(doc_); }
  bool OpenCorpus(const std::string& name) { return OpenCorpusFile(doc_, name); }

  XlsDocument doc_;
};

// Block API ---------------------------------------------------------------------

TEST_F(BlocksTest, TheWindowAddressesCellsFromItsFirstColumn) {
  EXPECT_EQ(doc_.GetFirstColumn(), 0);
  // With no window set, both queries answer 0 instead of raising an error, unlike the cell calls
  // in the next test.
  EXPECT_EQ(doc_.CellCount(1), 0);
  doc_.SetBounds(3, 6);
  EXPECT_EQ(doc_.GetFirstColumn(), 3);
  EXPECT_EQ(doc_.CellCount(1), 4);
  EXPECT_EQ(doc_.CellCount(65536), 4);  // the window's width, whatever the row holds

  // Rows count from 1 but the second argument counts from 0 inside the window: with bounds 3 to 6,
  // index 0 is column 3, index 1 is column 4 and index 3 is column 6.
  doc_.AssignCellData(2, 0, Variant::Text("first"));
  doc_.AssignCellDataX(2, 1, CellValue{Variant::Number(2.5), 15, false});
  doc_.AssignCellDataX2(2, 3, CellValue{Variant::Boolean(true), -1, false});
  Reload();
  EXPECT_EQ(doc_.GetCellValue(2, 3), Variant::Text("first"));
  EXPECT_EQ(doc_.GetCellValue(2, 4), Variant::Number(2.5));
  EXPECT_EQ(doc_.GetCellValue(2, 6), Variant::Boolean(true));
  // Set again after the load, so the reads below do not depend on whether a window outlives it.
  doc_.SetBounds(3, 6);
  EXPECT_EQ(doc_.GetCellData(2, 0), Variant::Text("first"));
  EXPECT_EQ(doc_.GetCellDataX(2, 1).value, Variant::Number(2.5));
  EXPECT_EQ(doc_.GetCellDataX(2, 1).xf, 15);
  EXPECT_EQ(doc_.GetCellDataX2(2, 3).value, Variant::Boolean(true));
  // Index 2 is column 5, the one column of the window that was not written.
  EXPECT_EQ(doc_.GetCellData(2, 2).kind(), Variant::Kind::kEmpty);
  // The window moved: index 0 is now column 4.
  doc_.SetBounds(4, 4);
  EXPECT_EQ(doc_.GetCellData(2, 0), Variant::Number(2.5));
}

TEST_F(BlocksTest, BoundsAndIndexesAreChecked) {
  // The order of the cases matters, as they share one document: the first two need a document with
  // no window, and the refused SetBounds calls after them leave none. Messages give rows and
  // columns counted from 0, so column 0 is reported as -1, column 257 as 256, and the reversed
  // window 5 to 4 names its last column as 3.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { doc_.GetCellData(1, 0); }, "The column bounds are not set"},
      {[&] { doc_.AssignCellData(1, 0, Variant::Number(1)); }, "The column bounds are not set"},
      {[&] { doc_.SetBounds(0, 5); }, "Invalid Column (-1)"},
      {[&] { doc_.SetBounds(1, 257); }, "Invalid Column (256)"},
      {[&] { doc_.SetBounds(5, 4); }, "Invalid Column (3)"},
      {[&] { doc_.CellCount(0); }, "Invalid Row (-1)"},
      {[&] { doc_.SetBounds(255, 256); doc_.GetCellData(1, 2); },
       "The index \"2\" of the property \"GetCellData\" is not in the range 0-1"},
      {[&] { doc_.SetBounds(255, 256); doc_.AssignCellDataX(1, -1, CellValue{}); },
       "The index \"-1\" of the property \"AssignCellDataX\" is not in the range 0-1"},
      {[&] { doc_.SetBounds(1, 1); doc_.GetCellDataX2(65537, 0); }, "Invalid Row (65536)"},
  };
  for (const auto& [action, message] : cases) EXPECT_EQ(ErrorOf(action), message);
  // A refused window leaves the last good one.
  doc_.SetBounds(2, 3);
  EXPECT_NE(ErrorOf([&] { doc_.SetBounds(9, 8); }), "");
  EXPECT_EQ(doc_.GetFirstColumn(), 2);
  EXPECT_EQ(doc_.CellCount(1), 2);
}

TEST_F(BlocksTest, APastedBlockLandsWhereAskedAndSurvivesASave) {
  // Lies under entry (1, 1) of the block pasted at (4, 4), so the paste has to replace a value
  // already there.
  doc_.SetCellValue(5, 5, Variant::Text("overwritten"));
  doc_.PrepareBlockData(2, 3);
  doc_.AssignBlockData(0, 0, Variant::Text("a"));
  doc_.AssignBlockData(0, 2, Variant::Number(3));
  doc_.AssignBlockData(1, 1, Variant::Boolean(false));
  doc_.PasteBlockData(4, 4);
  // Three columns from 254 end at 256, the last one a sheet has. The block is still prepared after
  // the first paste.
  doc_.PasteBlockData(10, 254);  // pasted again, touching the last column
  Reload();
  EXPECT_EQ(doc_.GetCellValue(4, 4), Variant::Text("a"));
  EXPECT_EQ(doc_.GetCellValue(4, 6), Variant::Number(3));
  EXPECT_EQ(doc_.GetCellValue(5, 5), Variant::Boolean(false));
  // Entry (1, 0) of the block was not assigned, so its cell reads empty.
  EXPECT_EQ(doc_.GetCellValue(5, 4).kind(), Variant::Kind::kEmpty);
  EXPECT_EQ(doc_.GetCellValue(10, 254), Variant::Text("a"));
  EXPECT_EQ(doc_.GetCellValue(10, 256), Variant::Number(3));
  EXPECT_EQ(doc_.GetCellValue(11, 255), Variant::Boolean(false));
  // Row 3 and column 7 lie just outside the first paste, which covers rows 4 to 5 and columns 4 to
  // 6.
  EXPECT_EQ(doc_.GetCellValue(3, 4).kind(), Variant::Kind::kEmpty);
  EXPECT_EQ(doc_.GetCellValue(4, 7).kind(), Variant::Kind::kEmpty);
}

TEST_F(BlocksTest, ABlockThatDoesNotFitChangesNothing) {
  EXPECT_EQ(ErrorOf([&] { doc_.PasteBlockData(1, 1); }), "No block of cells is prepared");
  EXPECT_EQ(ErrorOf([&] { doc_.AssignBlockData(0, 0, Variant::Number(1)); }), "No block of cells is prepared");
  EXPECT_EQ(ErrorOf([&] { doc_.PrepareBlockData(0, 1); }), "Invalid Row (-1)");
  EXPECT_EQ(ErrorOf([&] { doc_.PrepareBlockData(1, 257); }), "Invalid Column (256)");
  // Both dimensions are valid on their own; it is their product, 65536 * 256 = 16777216, that
  // passes the limit of 1048576.
  EXPECT_EQ(ErrorOf([&] { doc_.PrepareBlockData(65536, 256); }),
            "The block of cells is too large (16777216 values out of a maximum of 1048576)");
  doc_.PrepareBlockData(2, 2);
  EXPECT_EQ(ErrorOf([&] { doc_.AssignBlockData(2, 0, Variant::Number(1)); }),
            "The index \"2\" of the property \"AssignBlockData\" is not in the range 0-1");
  // Fills the block with 1 to 4 and leaves no entry empty, so a paste that stopped halfway would
  // show in the cells checked below.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) doc_.AssignBlockData(r, c, Variant::Number(r * 2 + c + 1));
  }
  // The starting cell is valid, but the second row of the block would be row 65537, reported from
  // 0 as 65536.
  EXPECT_EQ(ErrorOf([&] { doc_.PasteBlockData(65536, 1); }), "Invalid Row (65536)");
  EXPECT_EQ(ErrorOf([&] { doc_.PasteBlockData(1, 256); }), "Invalid Column (256)");
  // The top left entry would have fitted in both pastes, so an empty cell here shows that the fit
  // is checked before anything is written.
  EXPECT_EQ(doc_.GetCellValue(65536, 1).kind(), Variant::Kind::kEmpty);
  EXPECT_EQ(doc_.GetCellValue(1, 256).kind(), Variant::Kind::kEmpty);
  // A new block replaces the old one, empty.
  doc_.PrepareBlockData(1, 1);
  doc_.PasteBlockData(1, 1);
  // Entry (0, 0) of the earlier block held 1, which would appear here if the new block had kept
  // old values.
  EXPECT_EQ(doc_.GetCellValue(1, 1).kind(), Variant::Kind::kEmpty);
}

TEST_F(BlocksTest, BeginAndEndSheetBracketTheWrites) {
  EXPECT_EQ(ErrorOf([&] { doc_.EndSheet(); }), "EndSheet without BeginSheet");
  doc_.BeginSheet();
  doc_.EndSheet();
  EXPECT_EQ(ErrorOf([&] { doc_.EndSheet(); }), "EndSheet without BeginSheet");
  // The bracket belongs to its sheet and ends with a load.
  doc_.BeginSheet();
  doc_.SetActiveSheet(2);
  EXPECT_EQ(ErrorOf([&] { doc_.EndSheet(); }), "EndSheet without BeginSheet");
  // Back on the sheet that opened the bracket, so the refusal after the load cannot come from a
  // different sheet being active.
  doc_.SetActiveSheet(1);
  Reload();
  EXPECT_EQ(ErrorOf([&] { doc_.EndSheet(); }), "EndSheet without BeginSheet");
  EXPECT_TRUE(doc_.CanOptimizeRead());
  // An invalid sheet number raises nothing here; the error comes from the first call that needs
  // the sheet.
  doc_.SetActiveSheet(9);
  EXPECT_EQ(ErrorOf([&] { doc_.BeginSheet(); }), "Sheet number \"9\" invalid. Must be between 1 and 2");

  XlsDocument unloaded;
  EXPECT_EQ(ErrorOf([&] { unloaded.BeginSheet(); }), "The workbook is not loaded");
  EXPECT_EQ(ErrorOf([&] { unloaded.EndSheet(); }), "The workbook is not loaded");
}

TEST_F(BlocksTest, AChartSheetRefusesBlockWritesAndReadsEmpty) {
  if (!OpenCorpus("swe_charts.xls")) WR_CORPUS_MISSING("swe_charts.xls");
  doc_.SetActiveSheet(2);  // a chart sheet
  // The window and the block are set up first, and both calls work on a chart sheet. Without them
  // the writes below could fail for missing bounds or a missing block, not for the kind of sheet.
  doc_.SetBounds(1, 2);
  doc_.PrepareBlockData(1, 1);
  const std::vector<std::function<void()>> writes = {
      [&] { doc_.AssignCellData(1, 0, Variant::Number(1)); },
      [&] { doc_.AssignCellDataX(1, 0, CellValue{Variant::Number(1), -1, false}); },
      [&] { doc_.AssignCellDataX2(1, 0, CellValue{Variant::Number(1), -1, false}); },
      [&] { doc_.PasteBlockData(1, 1); },
      [&] { doc_.BeginSheet(); },
      [&] { doc_.EndSheet(); },
      [&] { doc_.SetPrintXResolution(300); },
      [&] { doc_.SetPrintYResolution(300); },
      [&] { doc_.SetPrinterDriverSettings({1, 2}); },
      [&] { doc_.SetOutlineAutomaticStyles(true); },
  };
  for (size_t i = 0; i < writes.size(); ++i) {
    // EndSheet gives this message too, although no bracket is open, so the kind of sheet is
    // checked before the bracket.
    EXPECT_EQ(ErrorOf(writes[i]), "The active sheet is not a worksheet") << "write " << i;
  }
  // Reads do not raise an error on a chart sheet; they give the empty or false value.
  EXPECT_EQ(doc_.GetCellData(1, 0).kind(), Variant::Kind::kEmpty);
  EXPECT_TRUE(doc_.PrinterDriverSettings().empty());
  EXPECT_FALSE(doc_.OutlineAutomaticStyles());
}

// Fonts -------------------------------------------------------------------------

TEST_F(BlocksTest, FontsAreAddedOnceAndReadAndWrittenByIndex) {
  const int count = doc_.FontListCount();
  CellFont font;
  font.Name = "Courier New";
  font.Size20 = 280;
  font.ColorIndex = 10;
  const int index = doc_.AddFont(font);
  // With 4 fonts the indexes are 0 to 3 and the next is 5, which is count + 1; with 3 fonts the
  // next is 3, which is the count itself.
  EXPECT_EQ(index, count >= 4 ? count + 1 : count);  // font indexes skip 4
  EXPECT_EQ(doc_.AddFont(font), index);          // an identical font is reused
  EXPECT_EQ(doc_.FontListCount(), count + 1);
  EXPECT_EQ(doc_.GetFontList(index), font);

  CellFont changed = doc_.GetFontList(0);
  changed.Name = "Times New Roman";
  changed.Size20 = 240;
  // Replaces the font in its place: the count stays the same, and formats that refer to font 0
  // change with it.
  doc_.SetFontList(0, changed);
  Reload();
  EXPECT_EQ(doc_.GetFontList(0), changed);
  EXPECT_EQ(doc_.GetFontList(index), font);
  EXPECT_EQ(doc_.FontListCount(), count + 1);
  // The XF of an unformatted cell shows the changed font 0.
  EXPECT_EQ(doc_.GetFormatList(doc_.DefaultFormatId()).Font.Name, "Times New Roman");
}

TEST_F(BlocksTest, AFontIndexOutsideTheListIsRefused) {
  const int count = doc_.FontListCount();
  // Five fonts have the indexes 0 to 3 and 5, so the last equals the count; four fonts end at 3.
  const int last = count > 4 ? count : count - 1;  // the last font index (4 is skipped)
  EXPECT_EQ(ErrorOf([&] { doc_.GetFontList(-1); }),
            "The index \"-1\" of the property \"GetFontList\" is not in the range 0-" + std::to_string(last));
  EXPECT_EQ(ErrorOf([&] { doc_.SetFontList(last + 1, CellFont{}); }),
            "The index \"" + std::to_string(last + 1) + "\" of the property \"SetFontList\" is not in the range 0-" +
                std::to_string(last));
  EXPECT_NO_THROW(doc_.GetFontList(last));
  XlsDocument unloaded;
  EXPECT_EQ(ErrorOf([&] { unloaded.AddFont(CellFont{}); }), "The workbook is not loaded");
}

// Pictures ----------------------------------------------------------------------

TEST_F(BlocksTest, PictureOperationsAreRefused) {
  const std::vector<std::function<void()>> calls = {
      [&] { doc_.GetPictureName(1, 1); },
      [&] { doc_.AssignPicture(1, std::string("p"), std::vector<uint8_t>{1}); },
      [&] { doc_.AssignPicture(1, 1, std::vector<uint8_t>{1}); },
      [&] { doc_.AssignPictureProperties(1, 1, 1, 10, 10); },
      [&] { doc_.GetPicture(1, 1); },
      [&] { doc_.ClearImage(); },
  };
  // All calls must give the same text, so the position is printed to tell which one failed.
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ErrorOf(calls[i]), "Pictures are not supported") << i;
}

// Print settings ----------------------------------------------------------------

TEST_F(BlocksTest, ResolutionsAndOutlineStylesAreKept) {
  // The two values differ, so a mix-up of the X and Y fields would show.
  doc_.SetPrintXResolution(300);
  doc_.SetPrintYResolution(1200);
  doc_.SetOutlineAutomaticStyles(true);
  Reload();
  EXPECT_EQ(doc_.PrintXResolution(), 300);
  EXPECT_EQ(doc_.PrintYResolution(), 1200);
  EXPECT_TRUE(doc_.OutlineAutomaticStyles());
  EXPECT_TRUE(doc_.OutlineSummaryRowsBelowDetail());  // the other WSBOOL bits stay
  // Cleared and loaded once more, so the bit is proved to go off in the file as well as on.
  doc_.SetOutlineAutomaticStyles(false);
  Reload();
  EXPECT_FALSE(doc_.OutlineAutomaticStyles());
  // The value must fit in 16 bits, so 65535 is the largest accepted and 65536 the first refused.
  EXPECT_EQ(ErrorOf([&] { doc_.SetPrintXResolution(65536); }),
            "The index \"65536\" of the property \"PrintXResolution\" is not in the range 0-65535");
  EXPECT_EQ(ErrorOf([&] { doc_.SetPrintYResolution(-1); }),
            "The index \"-1\" of the property \"PrintYResolution\" is not in the range 0-65535");
}

TEST_F(BlocksTest, PrinterDriverSettingsNeedTheirRecord) {
  EXPECT_TRUE(doc_.PrinterDriverSettings().empty());
  // Three bytes are a valid length, so this refusal is about the missing record alone.
  EXPECT_EQ(ErrorOf([&] { doc_.SetPrinterDriverSettings({1, 2, 3}); }),
            "The sheet has no record to keep the setting \"PrinterDriverSettings\"");
  // The sheet still has no record, yet the length is what gets reported, so it is checked first.
  // The "index" in the message is the number of bytes; 8224 is the largest body of one BIFF8
  // record.
  EXPECT_EQ(ErrorOf([&] { doc_.SetPrinterDriverSettings({}); }),
            "The index \"0\" of the property \"PrinterDriverSettings\" is not in the range 1-8224");
  EXPECT_EQ(ErrorOf([&] { doc_.SetPrinterDriverSettings(std::vector<uint8_t>(8225)); }),
            "The index \"8225\" of the property \"PrinterDriverSettings\" is not in the range 1-8224");
}

// A sheet that came with printer driver data (here in two parts, a PLS and
// its CONTINUE): read joined, replaced by one record, kept by a save.
TEST_F(BlocksTest, PrinterDriverSettingsAreReplacedInPlace) {
  // Works on the model directly, because the document call refuses to add a record that the sheet
  // lacks. Sheets count from 0 here, so this is sheet 1 of the document.
  model::WorkSheet& sheet = *doc_.GetWorkbook().Sheets(0).AsWorkSheet();
  biff::BaseRecordList& records = sheet.misc_records1();
  int setup = -1;
  for (int i = 0; i < records.Count(); ++i) {
    // List entries can be null and are skipped. If no SETUP is found, the index stays -1 and the
    // assertion ends the test before the insert.
    if (records[i] != nullptr && records[i]->Id() == biff::kIdSetup) setup = i;
  }
  ASSERT_GE(setup, 0);
  auto pls = std::make_unique<biff::PlsRecord>(biff::kIdPls, biff::RecordBody({1, 2, 3}));
  pls->AddContinue(std::make_unique<biff::ContinueRecord>(biff::RecordBody({4, 5})));
  records.Insert(setup, std::move(pls));
  doc_.SetCellValue(1, 1, Variant::Text("kept"));
  Reload();  // the loaded sheet finds its PLS
  EXPECT_EQ(doc_.PrinterDriverSettings(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

  std::vector<uint8_t> bytes(300);
  // The values wrap at 256, so byte 37 is 259 - 256 = 3. The pattern repeats only after 256 bytes,
  // which makes shifted or cut data visible.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  doc_.SetPrinterDriverSettings(bytes);
  // Checked before the save as well, to tell a failed replacement from a failed save or load.
  EXPECT_EQ(doc_.PrinterDriverSettings(), bytes);
  Reload();
  EXPECT_EQ(doc_.PrinterDriverSettings(), bytes);
  // Shows that the rest of the sheet still loads around the replaced record.
  EXPECT_EQ(doc_.GetCellValue(1, 1), Variant::Text("kept"));
  doc_.SetActiveSheet(2);  // the other sheet has none
  EXPECT_TRUE(doc_.PrinterDriverSettings().empty());
}

}  // namespace
}  // namespace xls::facade
