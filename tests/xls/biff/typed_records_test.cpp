// The typed views: each accessor against the body bytes, in both directions,
// and the save-time corrections.

#include <gtest/gtest.h>

#include <string>

#include "tests/xls/biff/record_test_util.h"
#include "xls/biff/book_bool_record.h"
#include "xls/biff/code_name_record.h"
#include "xls/biff/def_col_width_record.h"
#include "xls/biff/def_row_height_record.h"
#include "xls/biff/dimensions_record.h"
#include "xls/biff/guts_record.h"
#include "xls/biff/margin_record.h"
#include "xls/biff/page_footer_record.h"
#include "xls/biff/page_header_footer_record.h"
#include "xls/biff/page_header_record.h"
#include "xls/biff/pane_record.h"
#include "xls/biff/precision_record.h"
#include "xls/biff/print_centered_record.h"
#include "xls/biff/print_grid_lines_record.h"
#include "xls/biff/record_1904.h"
#include "xls/biff/record_factory.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/ref_mode_record.h"
#include "xls/biff/scl_record.h"
#include "xls/biff/setup_record.h"
#include "xls/biff/standard_width_record.h"
#include "xls/biff/template_record.h"
#include "xls/biff/window1_record.h"
#include "xls/biff/window2_record.h"
#include "xls/biff/ws_bool_record.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

using testing::Bytes;
using testing::RecordBytes;
using testing::SaveChecked;

// Builds the record through the factory, so the cast also checks that the id is mapped to class T.
// Ownership passes from the base pointer to the typed one, and the release keeps the two from
// deleting the same object.
template <typename T>
std::unique_ptr<T> Make(uint16_t id, Bytes body) {
  auto record = CreateRecord(id, std::move(body));
  auto* typed = dynamic_cast<T*>(record.get());
  EXPECT_NE(typed, nullptr) << std::hex << id;
  record.release();
  return std::unique_ptr<T>(typed);
}

TEST(Window1Record, ActiveSheetResetsTabsAndZeroSizesAreWrittenAsOne) {
  // WINDOW1 of a real file: x 0x0168, y 0x001E, width 0, height 0x2C38, options 0x38,
  // active 2, first tab 1, 2 selected, ratio 0x0258.
  const Bytes body = {0x68, 0x01, 0x1E, 0x00, 0x00, 0x00, 0x38, 0x2C, 0x38, 0x00,
                      0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x58, 0x02};
  auto window = Make<Window1Record>(kIdWindow1, body);
  EXPECT_EQ(window->ActiveSheet(), 2);
  EXPECT_EQ(window->FirstSheetVisible(), 1);
  // Changing the active sheet also puts the first visible tab back to 0 and the selected count at
  // offset 14 back to 1, since the old values described the former selection.
  window->SetActiveSheet(3);
  EXPECT_EQ(window->ActiveSheet(), 3);
  EXPECT_EQ(window->FirstSheetVisible(), 0);
  EXPECT_EQ(GetU16(window->Data().data() + 14), 1);
  const Bytes saved = SaveChecked(*window);
  // The first 4 skips the record header and the second is the offset of the width in the body. The
  // correction is made when saving, and a height that is not zero is left as it is.
  EXPECT_EQ(GetU16(saved.data() + 4 + 4), 1);       // width 0 -> 1
  EXPECT_EQ(GetU16(saved.data() + 4 + 6), 0x2C38);  // height kept
}

TEST(Window2Record, FlagsZoomAndUnselectedCopy) {
  Bytes body(18, 0);
  // In 0x06B6 the bits 0x0002 and 0x0004 for grid lines and headers are set, 0x0008 for frozen
  // panes is clear, and both bits of 0x0600 are set.
  PutU16(body.data(), 0x06B6);  // grid lines, headers, selected, active, ...
  PutU16(body.data() + 12, 100);
  auto window = Make<Window2Record>(kIdWindow2, body);
  EXPECT_TRUE(window->ShowGridLines());
  EXPECT_TRUE(window->ShowRowAndColumnHeaders());
  EXPECT_FALSE(window->FrozenPanes());
  EXPECT_TRUE(window->Selected());
  window->SetFrozenPanes(true);
  window->SetFrozenWithoutSplit(true);
  // 0x0008 marks frozen panes and 0x0100 frozen without a split. They are separate flags, each
  // with its own setter.
  EXPECT_EQ(window->Options() & 0x0108, 0x0108);
  auto copy = window->CopyTo();
  // The copy loses both bits of 0x0600, so copying a selected sheet does not leave two sheets
  // selected. The original keeps them.
  EXPECT_EQ(static_cast<Window2Record&>(*copy).Options() & 0x0600, 0);
  window->SetSelected(false);
  EXPECT_EQ(window->Options() & 0x0600, 0);
  window->SetSelected(true);
  // SetSelected sets and clears the two bits together.
  EXPECT_EQ(window->Options() & 0x0600, 0x0600);
  // The zoom is held between 10 and 400, so 5 becomes 10 and 999 becomes 400. Both limits are
  // themselves allowed.
  for (auto [in, out] : {std::pair{5, 10}, {10, 10}, {150, 150}, {400, 400}, {999, 400}}) {
    window->SetSheetZoom(in);
    EXPECT_EQ(window->SheetZoom(), out);
  }
}

TEST(SCLRecord, ZoomRoundsHalvesToEvenAndClampsWhenSet) {
  struct Case {
    uint16_t numerator, denominator;
    int zoom;
  };
  // Zoom is 100 * numerator / denominator. 1/8 gives 12.5 and rounds to the even 12, while 3/8
  // gives 37.5 and rounds to the even 38. A zero denominator gives 100 instead of a division by
  // zero.
  for (const Case& c : {Case{3, 4, 75}, Case{1, 8, 12}, Case{3, 8, 38}, Case{1, 3, 33}, Case{5, 0, 100},
                        Case{200, 100, 200}}) {
    Bytes body(4);
    PutU16(body.data(), c.numerator);
    PutU16(body.data() + 2, c.denominator);
    EXPECT_EQ(Make<SCLRecord>(kIdScl, body)->Zoom(), c.zoom) << c.numerator << "/" << c.denominator;
  }
  auto scl = SCLRecord::CreateFromData(1000);
  // 1000 is cut to 400 and stored as the fraction 400/100, that is 0x0190 over 0x0064.
  EXPECT_EQ(SaveChecked(*scl), RecordBytes(0x00A0, {0x90, 0x01, 0x64, 0x00}));
  scl->SetZoom(1);
  EXPECT_EQ(scl->Zoom(), 10);
}

// Pane 3 exists under every split, pane 1 needs a column split, pane 2 a row split and pane 0
// both. An active pane that does not exist must be replaced.
TEST(PaneRecord, EnsureSelectedVisibleMovesToAnExistingPane) {
  struct Case {
    uint16_t col_split, row_split, pane, expected;
  };
  // Pane 0 moves to 1 when just the columns are split and to 2 when just the rows are. A missing
  // pane 1 or 2 falls back to 3.
  const Case cases[] = {
      {1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 0, 3}, {1, 1, 0, 0}, {0, 1, 1, 3},
      {1, 1, 1, 1}, {1, 0, 2, 3}, {1, 1, 2, 2}, {0, 0, 3, 3},
  };
  for (const Case& c : cases) {
    Bytes body(10, 0);
    PutU16(body.data(), c.col_split);
    PutU16(body.data() + 2, c.row_split);
    // The active pane is stored at offset 8, after the two splits at offsets 0 and 2.
    PutU16(body.data() + 8, c.pane);
    auto pane = Make<PaneRecord>(kIdPane, body);
    pane->EnsureSelectedVisible();
    EXPECT_EQ(pane->ActivePane(), c.expected) << c.col_split << c.row_split << c.pane;
  }
}

// The gutter width is 29 + 12 * level, so level 1 gives 41 and level 7 gives 113. The stored level
// is one more than the argument. Levels of 0 and below store zeros, and those above 7 are treated
// as 7.
TEST(GutsRecord, LevelsStoreGutterWidthAndLevel) {
  struct Case {
    int level;
    uint16_t width, stored;
  };
  for (const Case& c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{1, 41, 2}, Case{7, 113, 8}, Case{9, 113, 8}}) {
    auto guts = Make<GutsRecord>(kIdGuts, Bytes(8, 0));
    guts->SetRowLevel(c.level);
    guts->SetColLevel(c.level);
    EXPECT_EQ(GetU16(guts->Data().data()), c.width) << c.level;
    EXPECT_EQ(GetU16(guts->Data().data() + 2), c.width) << c.level;
    // The getters return the stored number, not the level passed to the setter: after
    // SetRowLevel(1) RowLevel() is 2.
    EXPECT_EQ(guts->RowLevel(), c.stored);
    EXPECT_EQ(guts->ColLevel(), c.stored);
  }
}

TEST(WsBoolRecord, FlagsSetAndClearTheirBits) {
  auto ws = Make<WsBoolRecord>(kIdWsBool, {0xC1, 0x04});
  EXPECT_FALSE(ws->FitToPage());
  EXPECT_TRUE(ws->OutlineSummaryColsRightOfDetail());
  EXPECT_TRUE(ws->OutlineSummaryRowsBelowDetail());
  EXPECT_FALSE(ws->OutlineAutomaticStyles());
  ws->SetFitToPage(true);
  ws->SetOutlineSummaryRowsBelowDetail(false);
  ws->SetOutlineAutomaticStyles(true);
  // Starting from 0x04C1, setting 0x0100 gives 0x05C1, clearing 0x0040 gives 0x0581 and setting
  // 0x0020 gives 0x05A1. The other bits must come through unchanged.
  EXPECT_EQ(ws->Value(), 0x05A1);
}

TEST(SetupRecord, NoPrinterDataGivesDefaultsUntilAPrinterFieldIsSet) {
  Bytes body(34, 0);
  PutU16(body.data(), 9);        // A4
  PutU16(body.data() + 2, 90);   // scale
  PutU16(body.data() + 10, 0x0006);  // landscape bit clear, no printer data, ...
  PutU16(body.data() + 12, 600);
  PutU16(body.data() + 14, 600);
  PutDouble(body.data() + 16, 0.5);
  PutU16(body.data() + 32, 2);
  auto setup = Make<SetupRecord>(kIdSetup, body);
  // The 0x0004 in the options says that the printer fields hold no valid data. While it is set,
  // the getters ignore the stored 9, 90, 600 and 2 and give defaults.
  EXPECT_EQ(setup->PaperSize(), 0);
  EXPECT_EQ(setup->Scale(), 100);
  EXPECT_EQ(setup->HPrintRes(), 100);
  EXPECT_EQ(setup->VPrintRes(), 100);
  EXPECT_EQ(setup->Copies(), 1);
  // The margins do not depend on the printer data flag and are read as stored.
  EXPECT_DOUBLE_EQ(setup->HeaderMargin(), 0.5);
  // Setting one printer field clears the flag for all of them, so the paper size 9 and the 2
  // copies already in the body take effect too.
  setup->SetScale(80);
  EXPECT_EQ(setup->PrintOptions() & SetupRecord::kNoPrinterData, 0);
  EXPECT_EQ(setup->Scale(), 80);
  EXPECT_EQ(setup->PaperSize(), 9);
  EXPECT_EQ(setup->Copies(), 2);
  setup->SetPrintOptions(0xFF02);
  // The high byte of the options is dropped when they are set.
  EXPECT_EQ(setup->PrintOptions(), 0x0002);
  // A body that is too short for the record is refused with XlsAssertion, a different type from
  // the XlsError raised for damaged input.
  EXPECT_THROW(setup->SetValue(Bytes(33, 0)), XlsAssertion);
  try {
    setup->SetValue(Bytes(10, 0));
  } catch (const XlsAssertion& e) {
    EXPECT_STREQ(e.what(), "Error in Setup Record");
  }
  setup->SetValue(Bytes(34, 0));
  // The zero body has the flag clear, so the stored 0 is returned and not the default of 100.
  EXPECT_EQ(setup->Scale(), 0);
}

TEST(MarginRecord, ValueIsTheDoubleAndNeedsAnEightByteBody) {
  Bytes body(8);
  PutDouble(body.data(), 0.75);
  auto margin = Make<MarginRecord>(kIdLeftMargin, body);
  EXPECT_DOUBLE_EQ(margin->Value(), 0.75);
  margin->SetValue(1.25);
  EXPECT_DOUBLE_EQ(GetDouble(margin->Data().data()), 1.25);
  // The factory accepts a 6-byte margin body. The size is checked when the value is set.
  auto short_margin = Make<MarginRecord>(kIdTopMargin, Bytes(6, 0));
  try {
    short_margin->SetValue(1.0);
    FAIL();
  } catch (const XlsAssertion& e) {
    EXPECT_STREQ(e.what(), "Error in Margin Record");
  }
}

TEST(FlagRecords, TrueAndFalseAsEachRecordStoresThem) {
  auto grid = Make<PrintGridLinesRecord>(kIdPrintGridLines, {1, 0});
  EXPECT_TRUE(grid->Value());
  grid->SetValue(false);
  EXPECT_EQ(grid->Data(), (Bytes{0, 0}));
  auto center = Make<PrintCenteredRecord>(kIdVCenter, {0, 0});
  center->SetValue(true);
  EXPECT_EQ(center->Data(), (Bytes{1, 0}));

  auto r1904 = Make<Record1904>(kId1904, {1, 0});
  EXPECT_TRUE(r1904->Is1904());
  r1904->SetIs1904(false);
  EXPECT_EQ(r1904->Data(), (Bytes{0, 0}));

  // The stored flag is the opposite of the property: 1 means that precision is not as displayed.
  auto precision = Make<PrecisionRecord>(kIdPrecision, {1, 0});
  EXPECT_FALSE(precision->PrecisionAsDisplayed());
  precision->SetPrecisionAsDisplayed(true);
  EXPECT_EQ(precision->Data(), (Bytes{0, 0}));

  auto book_bool = Make<BookBoolRecord>(kIdBookBool, {0, 0});
  // Inverted as well: a stored 0 means that the external link values are saved.
  EXPECT_TRUE(book_bool->SaveExternalLinkValues());
  book_bool->SetSaveExternalLinkValues(false);
  EXPECT_EQ(book_bool->Data(), (Bytes{1, 0}));

  auto ref_mode = Make<RefModeRecord>(kIdRefMode, {1, 0});
  // Also inverted, since a stored 1 means that the R1C1 style is off.
  EXPECT_FALSE(ref_mode->IsR1C1());
  ref_mode->SetIsR1C1(true);
  EXPECT_EQ(ref_mode->Data(), (Bytes{0, 0}));
}

TEST(WidthRecords, DefColWidthAbove255IsSavedAs255) {
  auto def_col = Make<DefColWidthRecord>(kIdDefColWidth, {0x2C, 0x01});  // 300
  // The getter gives the width as it was read. The limit of 255 is applied when the record is
  // saved.
  EXPECT_EQ(def_col->Width(), 300);
  EXPECT_EQ(SaveChecked(*def_col), RecordBytes(0x0055, {0xFF, 0x00}));
  auto def_col_ok = Make<DefColWidthRecord>(kIdDefColWidth, {0xFF, 0x00});
  EXPECT_EQ(SaveChecked(*def_col_ok), RecordBytes(0x0055, {0xFF, 0x00}));
  auto standard = Make<StandardWidthRecord>(kIdStandardWidth, {0x2C, 0x01});
  // The limit belongs to the default column width alone; the same 300 passes through here
  // unchanged.
  EXPECT_EQ(SaveChecked(*standard), RecordBytes(0x0099, {0x2C, 0x01}));
  auto row_height = Make<DefRowHeightRecord>(kIdDefaultRowHeight, {0, 0, 0xFF, 0});
  // The height is at offset 2, and setting it leaves the option word in front of it alone.
  EXPECT_EQ(row_height->Height(), 255);
  row_height->SetHeight(300);
  EXPECT_EQ(row_height->Data(), (Bytes{0, 0, 0x2C, 0x01}));
}

TEST(DimensionsRecord, DimReadsTheFiveFields) {
  // The rows are 32-bit values at offsets 0 and 4, and the columns are 16-bit values at 8 and 10,
  // with the reserved word at 12. Both last values are one past the end.
  auto dim = Make<DimensionsRecord>(kIdDimensions, {40, 0, 0, 0, 41, 0, 0, 0, 0, 0, 6, 0, 0, 0})->Dim();
  EXPECT_EQ(dim.first_row, 40u);
  EXPECT_EQ(dim.last_row_plus1, 41u);
  EXPECT_EQ(dim.first_col, 0);
  EXPECT_EQ(dim.last_col_plus1, 6);
  EXPECT_EQ(dim.reserved, 0);
  EXPECT_THROW(Make<DimensionsRecord>(kIdDimensions, {1, 2})->Dim(), XlsError);
}

TEST(PageHeaderFooterRecord, TextRoundTripsAndEmptyBodyIsEmpty) {
  auto header = Make<PageHeaderRecord>(kIdHeader, {});
  EXPECT_EQ(header->Text(), "");
  header->SetText("&C周报 &P");
  EXPECT_EQ(header->Text(), "&C周报 &P");
  // Byte 2 is the option byte behind the 16-bit character count. The Chinese characters do not fit
  // in 8 bits, so the whole text is stored as 16-bit.
  EXPECT_EQ(header->Data()[2], 0x01);  // 16-bit
  auto footer = Make<PageFooterRecord>(kIdFooter, {3, 0, 0, '&', 'P', 'x'});
  EXPECT_EQ(footer->Text(), "&Px");
  auto code_name = CodeNameRecord::CreateNew("Sheet1");
  // All six characters fit in 8 bits, so the option byte is 0 and each takes one byte.
  EXPECT_EQ(SaveChecked(*code_name), RecordBytes(0x01BA, {6, 0, 0, 'S', 'h', 'e', 'e', 't', '1'}));
  EXPECT_EQ(code_name->Name(), "Sheet1");
}

TEST(TemplateRecord, SizeAndNewRecord) {
  // The record has no body, so its presence costs a bare header of 4 bytes.
  EXPECT_EQ(TemplateRecord::GetSize(true), 4);
  EXPECT_EQ(TemplateRecord::GetSize(false), 0);
  MemoryWriter writer;
  TemplateRecord::SaveNewRecord(writer);
  EXPECT_EQ(writer.bytes(), (Bytes{0x60, 0x00, 0x00, 0x00}));
}

// The factory accepts these short bodies, so each accessor has to check the length before it
// touches a field, whether it reads or writes.
TEST(TypedViews, ShortBodiesFailCleanly) {
  EXPECT_THROW(Make<Window1Record>(kIdWindow1, {1, 2})->ActiveSheet(), XlsError);
  EXPECT_THROW(Make<PaneRecord>(kIdPane, {})->EnsureSelectedVisible(), XlsError);
  EXPECT_THROW(Make<SetupRecord>(kIdSetup, {0, 0})->SetCopies(1), XlsError);
  // Short bodies are still written back unchanged.
  auto window = Make<Window1Record>(kIdWindow1, {0, 0, 0, 0, 0});
  // The body ends in the middle of the width at offset 4, so the save must not apply the
  // correction of zero sizes to it.
  EXPECT_EQ(SaveChecked(*window), RecordBytes(kIdWindow1, {0, 0, 0, 0, 0}));
}

}  // namespace

TEST(Dimensions, WritesTheRecordItReads) {
  // The reserved word is 7 rather than 0, so a Write that put a constant there would be noticed.
  const Bytes body{40, 0, 0, 0, 41, 0, 0, 0, 2, 0, 6, 0, 7, 0};
  MemoryWriter out;
  Dimensions::Read(body.data()).Write(out);
  EXPECT_EQ(out.bytes(), RecordBytes(kIdDimensions, body));
  // kRecordSize includes the header: 4 + 14 = 18 bytes.
  EXPECT_EQ(static_cast<int>(out.bytes().size()), Dimensions::kRecordSize);
}

TEST(Dimensions, OfRangeCountsPastTheLastRowAndColumn) {
  // The range is given as left 1, top 3, right 4, bottom 9. The first row and column are taken as
  // they are, while the last ones become 9 + 1 and 4 + 1.
  const Dimensions dim = Dimensions::OfRange(CellRange{1, 3, 4, 9});
  EXPECT_EQ(dim.first_row, 3u);
  EXPECT_EQ(dim.last_row_plus1, 10u);
  EXPECT_EQ(dim.first_col, 1);
  EXPECT_EQ(dim.last_col_plus1, 5);
  EXPECT_EQ(dim.reserved, 0);
}

}  // namespace xls::biff
