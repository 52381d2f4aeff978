// Worksheet: loading the template's sheet and hand-built sheets, the save
// order, exact sizes, and the window, column, row and print settings.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/xls/model/sheet_stream_util.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/row_record.h"
#include "xls/biff/window2_record.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/model/work_sheet.h"
#include "xls/ole2/empty_workbook.h"

namespace xls::model {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Hex;
using testing::Record;
using testing::SplitRecords;
using testing::WrittenRecord;

// BOF body as the helpers take it, without id or length. The fields are little-endian, so the
// second one, 1000, reads as 0x0010, the worksheet kind; the embedded chart below carries 0x0020
// there.
const char kBof[] = "0006 1000 BB0D CC07 00000000 06000000";

// Saves the sheet and checks the size computed beforehand.
Bytes Save(Sheet& sheet) {
  // FixRows runs before the size is taken, so whatever it settles in the rows is already counted.
  // SaveToStream comes last because the size must be known before the first byte goes out, and a
  // mismatch fails whichever test called Save.
  sheet.FixRows();
  const int64_t size = sheet.FixTotalSize(true);
  MemoryWriter writer;
  sheet.SaveToStream(writer);
  EXPECT_EQ(size, writer.Position());
  // The size returned by FixTotalSize and the one the sheet remembers must both match what was
  // really written.
  EXPECT_EQ(sheet.TotalSize(), writer.Position());
  return writer.Take();
}

// Reduces a written stream to its record ids, keeping stream order and duplicates, so a test can
// check the layout without looking at bodies.
std::vector<uint16_t> Ids(const Bytes& bytes) {
  std::vector<uint16_t> ids;
  for (const WrittenRecord& r : SplitRecords(bytes)) ids.push_back(r.id);
  return ids;
}

// Loads the built-in empty workbook afresh for each test, so changes made to sheet_ in one test
// don't reach another. original_ keeps the sheet's bytes as they were before loading, for
// comparison with a save.
class TemplateSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes stream = testing::WorkbookStream(ole2::EmptyWorkbookBytes());
    auto sheets = testing::LoadSheets(stream, sst_);
    // A fatal assertion, because sheets[0] is read straight afterwards.
    ASSERT_EQ(sheets.size(), 1u);
    original_ = sheets[0].original;
    // Ownership moves from the loader's pointer to sheet_. The static_cast is unchecked, so it
    // relies on the template's only sheet being a WorkSheet.
    sheet_.reset(static_cast<WorkSheet*>(sheets[0].sheet.release()));
  }
  // The index of the record `id` in the written sheet.
  int IndexOf(const Bytes& bytes, uint16_t id) {
    // Gives the position of the first match, or -1 when the record is absent. Tests use the -1 to
    // prove that a record was not written.
    const auto ids = Ids(bytes);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == id) return static_cast<int>(i);
    }
    return -1;
  }

  // Declared before sheet_ so that it is destroyed after it: the sheet is loaded against this
  // string table.
  SST sst_;
  Bytes original_;
  std::unique_ptr<WorkSheet> sheet_;
};

TEST_F(TemplateSheetTest, SavedUnchangedApartFromIndexAndDimensions) {
  const Bytes saved = Save(*sheet_);
  const std::vector<uint16_t> expected_ids = {0x0809, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A,
                                              0x002B, 0x0082, 0x0080, 0x0225, 0x0081, 0x0014, 0x0015, 0x0083,
                                              0x0084, 0x00A1, 0x0055, 0x0200, 0x023E, 0x001D, 0x00EF, 0x000A};
  EXPECT_EQ(Ids(saved), expected_ids);
  // Every record but INDEX and DIMENSIONS is written back byte for byte.
  std::vector<WrittenRecord> kept;
  // Builds the expected records from the original: INDEX (0x020B) is dropped, and DIMENSIONS is
  // replaced by the body for an empty sheet, whose rows run from 0 to 0 and whose columns run from
  // 0 to 1, both ends exclusive.
  for (const WrittenRecord& r : SplitRecords(original_)) {
    if (r.id == 0x020B) continue;
    kept.push_back(r.id == 0x0200 ? WrittenRecord{0x0200, Hex("00000000 00000000 0000 0100 0000")} : r);
  }
  EXPECT_EQ(SplitRecords(saved), kept);
}

TEST_F(TemplateSheetTest, DefaultsAfterLoading) {
  // Heights are in twips, 20 to a point, so 255 is 12.75 points. A format of -1 means that the row
  // or column has none of its own.
  EXPECT_EQ(sheet_->DefRowHeight(), 255);
  EXPECT_EQ(sheet_->DefColWidth(), 2344);
  for (int i : {0, 1, 100, 255}) {
    EXPECT_EQ(sheet_->GetColFormat(i), -1);
    EXPECT_EQ(sheet_->GetRowFormat(i), -1);
    EXPECT_EQ(sheet_->GetColWidth(i), 2344);
    EXPECT_EQ(sheet_->GetRowHeight(i), 255);
  }
  EXPECT_TRUE(sheet_->Selected());
  EXPECT_EQ(sheet_->window2()->Options(), 0x06B6);
  EXPECT_FALSE(sheet_->IsR1C1());
  EXPECT_EQ(sheet_->SheetZoom(), 100);
  EXPECT_EQ(sheet_->PageHeader(), "");
}

// Bit 0x0200 of the WINDOW2 options marks a selected sheet. Selecting sets just that bit, 0x04B6
// to 0x06B6, while deselecting also clears 0x0400, the bit of the sheet on display, which gives
// 0x00B6 and not 0x04B6.
TEST_F(TemplateSheetTest, SelectedFlag) {
  sheet_->window2()->SetOptions(0x04B6);
  EXPECT_FALSE(sheet_->Selected());
  sheet_->SetSelected(true);
  EXPECT_EQ(sheet_->window2()->Options(), 0x06B6);
  sheet_->SetSelected(false);
  EXPECT_EQ(sheet_->window2()->Options(), 0x00B6);
}

// The template has no SCL record (0x00A0), so setting a zoom has to create one directly behind
// WINDOW2. Its body is a fraction: 0x0096 over 0x0064 is 150/100.
TEST_F(TemplateSheetTest, ZoomAddsSclAfterWindow2) {
  sheet_->SetSheetZoom(150);
  Bytes saved = Save(*sheet_);
  const int window2 = IndexOf(saved, 0x023E);
  ASSERT_GE(window2, 0);
  const auto records = SplitRecords(saved);
  EXPECT_EQ(records[static_cast<size_t>(window2) + 1].id, 0x00A0);
  EXPECT_EQ(records[static_cast<size_t>(window2) + 1].body, Hex("9600 6400"));
  // Zoom values outside 10 to 400 are clamped to the nearer limit instead of throwing, unlike the
  // print scale further down.
  sheet_->SetSheetZoom(5);
  EXPECT_EQ(sheet_->SheetZoom(), 10);
  sheet_->SetSheetZoom(500);
  EXPECT_EQ(sheet_->SheetZoom(), 400);
  Save(*sheet_);
}

TEST_F(TemplateSheetTest, OutlineLevelRecomputesGutsAtSave) {
  sheet_->SetRowOutlineLevel(5, 2);
  const Bytes saved = Save(*sheet_);
  const auto records = SplitRecords(saved);
  const auto guts = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.id == 0x0080; });
  ASSERT_NE(guts, records.end());
  // GUTS starts with the width of the row gutter, and the field at offset 4 holds the deepest row
  // level plus one, so level 2 is stored as 3. Both are checked after Save because they are worked
  // out at that point.
  EXPECT_EQ(GetU16(guts->body.data()), 53);
  EXPECT_EQ(GetU16(guts->body.data() + 4), 3);
  EXPECT_EQ(sheet_->GetRowOutlineLevel(5), 2);
}

// Mixes cells, formats, sizes, hidden flags, texts, margins and panes in one sheet, so that the
// size check in Save covers them together, then loads the result into a second sheet and compares.
TEST_F(TemplateSheetTest, CellsRowsColumnsAndSettingsKeepSizesExact) {
  CellValue text;
  text.value = Variant::Text("周报");
  sheet_->cells().cell_list().SetValueX2(0, 0, text);
  CellValue number;
  number.value = Variant::Number(42);
  sheet_->cells().cell_list().SetValueX2(3, 2, number);
  sheet_->SetColWidth(1, 5000);
  sheet_->SetColHidden(7, true);
  sheet_->SetColFormat(2, 30);
  // Set after the cell at (3, 2) exists, so the format has to be applied to a cell already stored
  // as well as to the row itself.
  sheet_->SetRowFormat(3, 31);
  sheet_->SetRowHeight(10, 600);
  sheet_->SetRowHidden(11, true);
  sheet_->SetPageHeader("&CWeekly report 周报");
  sheet_->SetPageFooter("&P");
  sheet_->SetColOutlineLevel(4, 1);
  SheetMargins margins = sheet_->Margins();
  // The template has no margin records, so these are the defaults in inches: 19 mm / 25.4 = 0.748
  // and 25 mm / 25.4 = 0.984.
  EXPECT_DOUBLE_EQ(margins.left, 0.7480314960629921);
  EXPECT_DOUBLE_EQ(margins.top, 0.984251968503937);
  margins.left = 1.5;
  margins.bottom = 2.0;
  sheet_->SetMargins(margins);
  sheet_->FreezePanes(2, 1);
  const Bytes saved = Save(*sheet_);

  EXPECT_EQ(sheet_->GetColFormat(2), 30);
  EXPECT_EQ(sheet_->GetRowFormat(3), 31);
  EXPECT_EQ(sheet_->cells().cell_list().GetValue(3, 2).xf, 31);  // the row format reached the cell
  // Hiding keeps the stored size. Column 7 still reports 2344, and only the second argument, true,
  // turns a hidden column or row into 0.
  EXPECT_EQ(sheet_->GetColWidth(7), 2344);
  EXPECT_EQ(sheet_->GetColWidth(7, true), 0);
  EXPECT_EQ(sheet_->GetRowHeight(11, true), 0);
  EXPECT_EQ(sheet_->GetRowHeight(10), 600);
  EXPECT_EQ(sheet_->PageHeader(), "&CWeekly report 周报");
  int row = 0, col = 0;
  sheet_->GetFrozenPanes(row, col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 1);

  // Reload what was written: everything reads back the same.
  WorkSheet again(nullptr, sst_);
  // The second sheet is built on the same sst_ as the first, so the text cell is resolved against
  // the table it was saved with.
  testing::LoadSheet(saved, again, sst_);
  EXPECT_EQ(again.GetColWidth(1), 5000);
  EXPECT_TRUE(again.GetColHidden(7));
  EXPECT_EQ(again.GetColFormat(2), 30);
  EXPECT_EQ(again.GetRowFormat(3), 31);
  EXPECT_EQ(again.GetRowHeight(10), 600);
  EXPECT_TRUE(again.GetRowHidden(11));
  EXPECT_EQ(again.GetColOutlineLevel(4), 1);
  EXPECT_EQ(again.PageHeader(), "&CWeekly report 周报");
  EXPECT_EQ(again.PageFooter(), "&P");
  EXPECT_DOUBLE_EQ(again.Margins().left, 1.5);
  EXPECT_DOUBLE_EQ(again.Margins().bottom, 2.0);
  again.GetFrozenPanes(row, col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(again.cells().cell_list().GetValue(0, 0).value, Variant::Text("周报"));
  EXPECT_EQ(again.cells().cell_list().GetValue(3, 2).value, Variant::Number(42));
  // Saving the reloaded sheet must give identical bytes, which also catches differences that the
  // getters above don't look at.
  EXPECT_EQ(Save(again), saved);
}

TEST_F(TemplateSheetTest, SplitWindowAndUnfreeze) {
  sheet_->SplitWindow(1200, 900);
  int x = 0, y = 0;
  sheet_->GetSplitWindow(x, y);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 900);
  int row = 0, col = 0;
  sheet_->GetFrozenPanes(row, col);
  EXPECT_EQ(row, 0);
  // A split of 0, 0 removes the split altogether: no PANE record (0x0041) may be left in the saved
  // sheet.
  sheet_->SplitWindow(0, 0);
  EXPECT_EQ(IndexOf(Save(*sheet_), 0x0041), -1);
}

TEST_F(TemplateSheetTest, PrintSettingsOutOfRange) {
  try {
    sheet_->SetPrintScale(70000);
    // Without this, a call that doesn't throw would let the test carry on as if the range had been
    // checked.
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "The index \"70000\" of the property \"PrintScale\" is not in the range 0-65535");
  }
  // The refused value must leave the sheet usable: a valid scale is still accepted and the sheet
  // saves with an exact size.
  sheet_->SetPrintScale(90);
  EXPECT_EQ(sheet_->PrintScale(), 90);
  Save(*sheet_);
}

// Puts a worksheet BOF in front of the given records. EOF is not added, so callers end their list
// with record 0x000A themselves.
Bytes HandSheet(std::initializer_list<Bytes> body) {
  Bytes out = Record(0x0809, kBof);
  for (const Bytes& part : body) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The STANDARDWIDTH value wins only when DEFCOLWIDTH is 8; with 10 the width is 10 * 293 = 2930,
// which is also the result with neither record. Each pair is loaded in both orders because the
// outcome must not depend on which record comes first.
TEST(WorkSheetLoadTest, DefaultColumnWidthRules) {
  struct Case {
    const char* name;
    Bytes records;
    int expected;
  };
  const Bytes standard = Record(0x0099, "C409");  // 2500
  const Case cases[] = {
      {"standard then defcol 8", Concat({standard, Record(0x0055, "0800")}), 2500},
      {"defcol 8 then standard", Concat({Record(0x0055, "0800"), standard}), 2500},
      {"standard then defcol 10", Concat({standard, Record(0x0055, "0A00")}), 2930},
      {"defcol 10 then standard", Concat({Record(0x0055, "0A00"), standard}), 2930},
      {"none", Bytes{}, 2930},
  };
  for (const Case& c : cases) {
    SST sst;
    WorkSheet sheet(nullptr, sst);
    testing::LoadSheet(HandSheet({c.records, Record(0x000A, "")}), sheet, sst);
    EXPECT_EQ(sheet.DefColWidth(), c.expected) << c.name;
  }
}

// Column records may arrive in any order and are written sorted by first column. Neighbours 0-3
// and 4-5 stay apart because their widths differ (3000 and 4000), and 7 and 9 stay apart despite
// equal widths because column 8 lies between them.
TEST(WorkSheetLoadTest, ColumnInformationRuns) {
  SST sst;
  WorkSheet sheet(nullptr, sst);
  // Columns 4-5 first, then 0-3, then 7 and 9 with equal widths, then 20-300.
  testing::LoadSheet(HandSheet({Record(0x007D, "0400 0500 A00F 0F00 0000 0000"),
                                Record(0x007D, "0000 0300 B80B 0F00 0000 0000"),
                                Record(0x007D, "0700 0700 B80B 0F00 0000 0000"),
                                Record(0x007D, "0900 0900 B80B 0F00 0000 0000"),
                                Record(0x007D, "1400 2C01 B80B 0F00 0100 0000"), Record(0x000A, "")}),
                     sheet, sst);
  const Bytes saved = Save(sheet);
  std::vector<Bytes> colinfos;
  for (const WrittenRecord& r : SplitRecords(saved)) {
    if (r.id == 0x007D) colinfos.push_back(r.body);
  }
  const std::vector<Bytes> expected = {
      Hex("0000 0300 B80B 0F00 0000 0000"), Hex("0400 0500 A00F 0F00 0000 0000"),
      Hex("0700 0700 B80B 0F00 0000 0000"), Hex("0900 0900 B80B 0F00 0000 0000"),
      Hex("1400 0001 B80B 0F00 0100 0000"),
  };
  EXPECT_EQ(colinfos, expected);
  // The run 20-300 is cut at 256, so 256 keeps the hidden flag and 257 knows nothing of it.
  EXPECT_TRUE(sheet.GetColHidden(256));
  EXPECT_FALSE(sheet.GetColHidden(257));
}

TEST(WorkSheetLoadTest, ColumnRecordReachingColumn65535KeepsOnlyWritableColumns) {
  SST sst;
  WorkSheet sheet(nullptr, sst);
  testing::LoadSheet(HandSheet({Record(0x007D, "0000 FFFF B80B 0F00 0000 0000"), Record(0x000A, "")}), sheet, sst);
  // 0xFFFF as the last column must not create 65536 entries: columns 0 to 256 are kept, which
  // makes 257.
  EXPECT_EQ(sheet.columns().Count(), 257);
  const auto records = SplitRecords(Save(sheet));
  EXPECT_EQ(records[1].body, Hex("0000 0001 B80B 0F00 0000 0000"));
}

TEST(WorkSheetLoadTest, ColumnsOneTo256WrittenBackAsOneRecord) {
  SST sst;
  WorkSheet sheet(nullptr, sst);
  testing::LoadSheet(HandSheet({Record(0x007D, "0100 0001 B80B 0F00 0000 0000"), Record(0x000A, "")}), sheet, sst);
  const auto records = SplitRecords(Save(sheet));
  // Index 1 is the record right after BOF. The id is asserted first so that a different record
  // there is reported as such and not as a wrong body.
  ASSERT_EQ(records[1].id, 0x007D);
  EXPECT_EQ(records[1].body, Hex("0100 0001 B80B 0F00 0000 0000"));
}

TEST(WorkSheetLoadTest, ErrorsWhileLoading) {
  struct Case {
    const char* name;
    Bytes records;
    const char* message;
  };
  // STRING and SHRFMLA fail because no formula precedes them. NUMBER needs 14 bytes and has 8;
  // MULRK needs 4 + 6n + 2 bytes and has 17; MULBLANK needs 4 + 2n + 2 and has 9. The cut-off
  // record announces 14 bytes but finds 2 plus the 4 of the appended EOF, hence 8 left to read.
  const Case cases[] = {
      {"STRING after ROW", Concat({Record(0x0208, "0000 0000 0100 FF00 0000 0000 0001 0F00"), Record(0x0207, "0100 00 41")}),
       "Error reading Excel records. File invalid"},
      {"SHRFMLA without formula", Record(0x04BC, "0000 0000 0000 0000 0000"),
       "Error reading Excel records. File invalid"},
      {"BOF inside the sheet", Record(0x0809, kBof), "Error reading Excel records. File invalid"},
      {"truncated NUMBER", Record(0x0203, "0000 0000 0F00 0000"), "Record with ID 0x203 is invalid"},
      {"MULRK with a broken size", Record(0x00BD, "0000 0000 0F00 00000000 0F00 00000000 01"),
       "Record with ID 0xbd is invalid"},
      {"MULBLANK with a broken size", Record(0x00BE, "0000 0000 0F00 0F 0100"), "Record with ID 0xbe is invalid"},
      {"cut-off body", Bytes{0x03, 0x02, 0x0E, 0x00, 0x00, 0x00}, "End of stream reached with 8 bytes left to read"},
  };
  for (const Case& c : cases) {
    SST sst;
    WorkSheet sheet(nullptr, sst);
    try {
      testing::LoadSheet(HandSheet({c.records, Record(0x000A, "")}), sheet, sst);
      // Not FAIL, which would leave the test at once: the remaining cases should still run.
      ADD_FAILURE() << c.name;
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(WorkSheetLoadTest, SavingWithoutEofIsRefused) {
  SST sst;
  WorkSheet sheet(nullptr, sst);
  MemoryWriter writer;
  try {
    sheet.SaveToStream(writer);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "A section of the workbook is not loaded");
  }
  // The refusal has to come before the first byte, so that no partial sheet ends up in the output.
  EXPECT_EQ(writer.Position(), 0);
}

TEST(WorkSheetLoadTest, FormulaWithItsRecordsIsWrittenBackAsLoaded) {
  // The result field ends in FFFF, which means that the value is text and follows in a STRING
  // record. Option 0x0008 marks a shared formula, whose SHRFMLA stands between the two.
  const Bytes formula = Record(0x0006, "0100 0000 0F00 0000 0000 0000 FFFF 0800 00000000 0300 1E0100");
  const Bytes shared = Record(0x04BC, "0100 0200 0000 0F00 0300 1E0200");
  const Bytes text = Record(0x0207, "0300 00 616263");
  const Bytes array = Record(0x0221, "0300 0300 0000 0000 0000 0000 0300 1E0300");
  // Here the result field is an ordinary double: the bytes ending in 0040 are 0x4000000000000000,
  // that is 2.0.
  const Bytes formula2 = Record(0x0006, "0300 0000 0F00 0000 0000 0000 0040 0000 00000000 0300 1E0100");
  SST sst;
  WorkSheet sheet(nullptr, sst);
  testing::LoadSheet(HandSheet({Record(0x0208, "0100 0000 0100 FF00 0000 0000 0001 0F00"), formula, shared, text,
                                Record(0x0208, "0300 0000 0100 FF00 0000 0000 0001 0F00"), formula2, array,
                                Record(0x000A, "")}),
                     sheet, sst);
  const CellValue value = sheet.cells().cell_list().GetValue(1, 0);
  EXPECT_TRUE(value.is_formula);
  EXPECT_EQ(value.value, Variant::Text("abc"));
  EXPECT_EQ(sheet.cells().cell_list().GetValue(3, 0).value, Variant::Number(2.0));
  const Bytes saved = Save(sheet);
  // The formula's companions must follow it directly. The ROW record of row 3, loaded between the
  // text and the second formula, is not in this run, so it has to be written elsewhere.
  const Bytes expected_cells = Concat({formula, shared, text, formula2, array});
  EXPECT_NE(std::search(saved.begin(), saved.end(), expected_cells.begin(), expected_cells.end()), saved.end());
}

TEST(WorkSheetLoadTest, KeptFeaturesAreWrittenInTheirPlaces) {
  const Bytes merge = Record(0x00E5, "0100 0000 0100 0000 0100");
  // Loaded first though it belongs to row 5; the link of row 2 is expected ahead of it after
  // saving. The other records keep their loaded order.
  const Bytes hlink_b = Record(0x01B8, "0500 0500 0000 0000 AA");
  const Bytes hlink_a = Record(0x01B8, "0200 0200 0000 0000 BB");
  const Bytes note = Record(0x001C, "0000 0000 0000 0100 0000 00");
  const Bytes drawing = Record(0x00EC, "0F00 02F0 00000000");
  const Bytes obj = Record(0x005D, "1500 1200 1900 0100");
  const Bytes hbreaks = Record(0x001B, "0100 0A00 0000 FF00");
  const Bytes window2 = Record(0x023E, "B606 0000 0000 4000 0000 0000 0000 0000 0000");
  const Bytes selection = Record(0x001D, "03 0000 0000 0000 0100 0000 0000 0000");
  const Bytes codename = Record(0x01BA, "0500 00 5368656574");
  SST sst;
  WorkSheet sheet(nullptr, sst);
  testing::LoadSheet(HandSheet({Record(0x0055, "0800"), hbreaks, Record(0x0200, "00000000 00000000 0000 0000 0000"),
                                drawing, obj, note, window2, selection, merge, hlink_b, hlink_a, codename,
                                Record(0x000A, "")}),
                     sheet, sst);
  EXPECT_EQ(sheet.CodeName(), "Sheet");
  const Bytes saved = Save(sheet);
  // DIMENSIONS is the one body that changes: its end column is loaded as 0 and written as 1, as
  // for the empty template.
  const Bytes expected = Concat({Record(0x0809, kBof), Record(0x0055, "0800"), hbreaks,
                                 Record(0x0200, "00000000 00000000 0000 0100 0000"), drawing, obj, note, window2,
                                 selection, merge, hlink_a, hlink_b, codename, Record(0x000A, "")});
  EXPECT_EQ(saved, expected);
}

TEST(WorkSheetLoadTest, EmbeddedChartStaysWithItsDrawing) {
  // A complete substream with its own BOF and EOF. Behind an OBJ of type 5, a chart, the inner BOF
  // is accepted, whereas a bare one in the sheet is an error, and the inner EOF must not end the
  // sheet: WINDOW2 still follows.
  const Bytes chart = Concat({Record(0x0809, "0006 2000 BB0D CC07 00000000 06000000"), Record(0x1033, ""),
                              Record(0x1034, ""), Record(0x000A, "")});
  SST sst;
  WorkSheet sheet(nullptr, sst);
  const Bytes drawing = Concat({Record(0x00EC, "0F00 02F0 00000000"), Record(0x005D, "1500 1200 0500 0100"), chart});
  testing::LoadSheet(HandSheet({drawing, Record(0x023E, "B606 0000 0000 4000 0000 0000 0000 0000 0000"),
                                Record(0x000A, "")}),
                     sheet, sst);
  const Bytes saved = Save(sheet);
  EXPECT_NE(std::search(saved.begin(), saved.end(), drawing.begin(), drawing.end()), saved.end());
}

// The printer driver's bytes: read with their CONTINUE part, replaced by one
// record at the same place, counted in the sheet's size.
TEST(WorkSheetLoadTest, PrinterDriverSettingsAreReadJoinedAndReplacedInPlace) {
  SST sst;
  WorkSheet sheet(nullptr, sst);
  const Bytes setup = Record(0x00A1, "0900 6400 0100 0100 0000 2C01 2C01 0000000000000000 0000000000000000 0100");
  testing::LoadSheet(HandSheet({Record(0x004D, "0000 AABB"), Record(0x003C, "CCDD"), setup, Record(0x000A, "")}),
                     sheet, sst);
  // The joined bytes include the two leading zero bytes of the first record; just the record
  // headers are gone.
  EXPECT_EQ(sheet.PrinterDriverSettings(), Hex("0000 AABB CCDD"));
  ASSERT_TRUE(sheet.SetPrinterDriverSettings(Hex("010203")));
  EXPECT_EQ(sheet.PrinterDriverSettings(), Hex("010203"));
  const Bytes saved = Save(sheet);  // checks the computed size too
  std::vector<WrittenRecord> records = SplitRecords(saved);
  std::vector<uint16_t> ids;
  for (const WrittenRecord& r : records) {
    if (r.id == 0x004D) EXPECT_EQ(r.body, Hex("010203"));
    ids.push_back(r.id);
  }
  const auto pls = std::find(ids.begin(), ids.end(), 0x004D);
  ASSERT_NE(pls, ids.end());
  EXPECT_EQ(*(pls + 1), 0x00A1);  // no CONTINUE left behind, still before SETUP
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x003C), 0);

  WorkSheet bare(nullptr, sst);
  testing::LoadSheet(HandSheet({setup, Record(0x000A, "")}), bare, sst);
  EXPECT_TRUE(bare.PrinterDriverSettings().empty());
  // Settings can only be replaced, not added: without a PLS record (0x004D) in the sheet the call
  // returns false.
  EXPECT_FALSE(bare.SetPrinterDriverSettings(Hex("01")));
  EXPECT_TRUE(bare.HasSetup());
  EXPECT_FALSE(bare.HasWsBool());
}

}  // namespace
}  // namespace xls::model
