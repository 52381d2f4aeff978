// Sheet and print settings of the active sheet, and the workbook options.
#include <string>

#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// A setter of the model leaves a value alone when the sheet has no record
// for it; reading it back tells, and the caller hears of it.
template <typename T, typename Get>
void Confirm(const T& wanted, Get get, const char* property) {
  // This runs after the model was set, so a throw reports a value that did not arrive and leaves
  // the document's modified mark as it was.
  if (!(get() == wanted)) throw XlsError(messages::Format(messages::kSettingNotKept, {property}));
}

// Both bounds are allowed values. The message names the value, the property and the two bounds.
void CheckRange(int value, int low, int high, const char* property) {
  if (value < low || value > high) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(value), property,
                                                                  std::to_string(low), std::to_string(high)}));
  }
}

void CheckMargin(double inches, const char* property) {
  // Negative or beyond any paper; NaN fails both tests.
  if (!(inches >= 0 && inches <= 49)) {
    // The bounds are repeated here as text, so they have to be changed together with the test
    // above.
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(inches), property, "0", "49"}));
  }
}

// The largest value an unsigned 16-bit field can hold, used as the upper bound for page counts,
// paper size, copies, print options and column width.
constexpr int kMaxU16 = 65535;

}  // namespace

// The setters below share one shape: check, set on the model, confirm, mark.
#define XLS_SHEET_SETTING(Type, Name, Getter, Setter, Default, Check)     \
  Type XlsDocument::Name() {                                              \
    model::WorkSheet* sheet = ActiveWorkSheet();                          \
    return sheet != nullptr ? sheet->Getter() : Default;                  \
  }                                                                       \
  void XlsDocument::Set##Name(Type value) {                               \
    model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());       \
    Check;                                                                \
    sheet.Setter(value);                                                  \
    Confirm(value, [&] { return sheet.Getter(); }, #Name);                \
    MarkModified();                                                       \
  }

// In these lines the fifth argument is what the getter returns when the active sheet is no
// worksheet; the setter throws in that case. The last argument runs before the model is touched,
// with the new value in scope as value, and (void)0 stands where each value of the type is
// acceptable. A zoom of 9 thus throws and changes nothing, while 10 and 400 pass.
XLS_SHEET_SETTING(bool, ShowGridLines, ShowGridLines, SetShowGridLines, true, (void)0)
XLS_SHEET_SETTING(bool, ShowGridHeaders, ShowGridHeaders, SetShowGridHeaders, true, (void)0)
XLS_SHEET_SETTING(bool, PrintGridLines, PrintGridLines, SetPrintGridLines, false, (void)0)
XLS_SHEET_SETTING(int, SheetZoom, SheetZoom, SetSheetZoom, 100, CheckRange(value, 10, 400, "SheetZoom"))
XLS_SHEET_SETTING(int, PrintScale, PrintScale, SetPrintScale, 100, CheckRange(value, 10, 400, "PrintScale"))
XLS_SHEET_SETTING(bool, PrintToFit, PrintToFit, SetPrintToFit, false, (void)0)
XLS_SHEET_SETTING(int, PrintNumberOfHorizontalPages, PrintNumberOfHorizontalPages, SetPrintNumberOfHorizontalPages,
                  1, CheckRange(value, 0, kMaxU16, "PrintNumberOfHorizontalPages"))
XLS_SHEET_SETTING(int, PrintNumberOfVerticalPages, PrintNumberOfVerticalPages, SetPrintNumberOfVerticalPages, 1,
                  CheckRange(value, 0, kMaxU16, "PrintNumberOfVerticalPages"))
XLS_SHEET_SETTING(int, PrintPaperSize, PrintPaperSize, SetPrintPaperSize, 0,
                  CheckRange(value, 0, kMaxU16, "PrintPaperSize"))
XLS_SHEET_SETTING(int, PrintCopies, PrintCopies, SetPrintCopies, 1, CheckRange(value, 1, kMaxU16, "PrintCopies"))
XLS_SHEET_SETTING(int, PrintOptions, PrintOptions, SetPrintOptions, 0, CheckRange(value, 0, kMaxU16, "PrintOptions"))
XLS_SHEET_SETTING(bool, PrintHCentered, PrintHCentered, SetPrintHCentered, false, (void)0)
XLS_SHEET_SETTING(bool, PrintVCentered, PrintVCentered, SetPrintVCentered, false, (void)0)
XLS_SHEET_SETTING(bool, OutlineSummaryRowsBelowDetail, OutlineSummaryRowsBelowDetail,
                  SetOutlineSummaryRowsBelowDetail, true, (void)0)
XLS_SHEET_SETTING(bool, OutlineSummaryColsRightOfDetail, OutlineSummaryColsRightOfDetail,
                  SetOutlineSummaryColsRightOfDetail, true, (void)0)

#undef XLS_SHEET_SETTING

std::string XlsDocument::PageHeader() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  // A sheet without cells, such as a chart, reads as having an empty header instead of raising an
  // error; the setter is stricter.
  return sheet != nullptr ? sheet->PageHeader() : std::string();
}

void XlsDocument::SetPageHeader(const std::string& text) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // The record holds up to 255 characters; the record class checks the text.
  sheet.SetPageHeader(text);
  // The text must read back unchanged, character for character, or the caller gets an exception.
  Confirm(text, [&] { return sheet.PageHeader(); }, "PageHeader");
  MarkModified();
}

std::string XlsDocument::PageFooter() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr ? sheet->PageFooter() : std::string();
}

void XlsDocument::SetPageFooter(const std::string& text) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  sheet.SetPageFooter(text);
  // As with the header, the text is compared after the round trip through the model, before the
  // document counts as modified.
  Confirm(text, [&] { return sheet.PageFooter(); }, "PageFooter");
  MarkModified();
}

PageMargins XlsDocument::Margins() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  // Without a worksheet the margins are those of a default-constructed SheetMargins.
  const model::SheetMargins m = sheet != nullptr ? sheet->Margins() : model::SheetMargins{};
  // Both structures are filled by position, so the order left, right, top, bottom, header, footer
  // has to match their declarations here and in SetMargins.
  return {m.left, m.right, m.top, m.bottom, m.header, m.footer};
}

void XlsDocument::SetMargins(const PageMargins& margins) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // Each of the six values is checked before the first is stored, so a bad footer margin cannot
  // leave the other five changed.
  CheckMargin(margins.left, "Margins.left");
  CheckMargin(margins.right, "Margins.right");
  CheckMargin(margins.top, "Margins.top");
  CheckMargin(margins.bottom, "Margins.bottom");
  CheckMargin(margins.header, "Margins.header");
  CheckMargin(margins.footer, "Margins.footer");
  sheet.SetMargins({margins.left, margins.right, margins.top, margins.bottom, margins.header, margins.footer});
  // Reads back through the facade's own getter, which yields the same type as the argument and
  // lets the two be compared whole.
  Confirm(margins, [&] { return Margins(); }, "Margins");
  MarkModified();
}

int XlsDocument::DefaultColWidth() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  // Here 0 stands for no worksheet, but it is also a width the setter accepts, so a caller cannot
  // tell the two apart by the value.
  return sheet != nullptr ? sheet->DefColWidth() : 0;
}

void XlsDocument::SetDefaultColWidth(int width) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckRange(width, 0, kMaxU16, "DefaultColWidth");
  // This model setter reports by its result whether the value was kept, so no reading back is
  // needed.
  if (!sheet.SetDefColWidth(width)) throw XlsError(messages::Format(messages::kSettingNotKept, {"DefaultColWidth"}));
  MarkModified();
}

int XlsDocument::DefaultRowHeight() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr ? sheet->DefRowHeight() : 0;
}

void XlsDocument::SetDefaultRowHeight(int height) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // The unit is a twentieth of a point: 8190 / 20 = 409.5.
  CheckRange(height, 0, 8190, "DefaultRowHeight");  // 409.5 points
  if (!sheet.SetDefRowHeight(height)) {
    throw XlsError(messages::Format(messages::kSettingNotKept, {"DefaultRowHeight"}));
  }
  MarkModified();
}

// Workbook options -------------------------------------------------------------

bool XlsDocument::OptionsR1C1() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  // The answer comes from the active sheet alone, although the setter writes the option to each
  // worksheet of the workbook.
  return sheet != nullptr && sheet->IsR1C1();
}

void XlsDocument::SetOptionsR1C1(bool value) {
  Workbook& workbook = LoadedWorkbook();
  bool kept = false;
  for (int i = 0; i < workbook.SheetCount(); ++i) {
    // The call stands to the left of the or: with kept first, the short circuit would skip the
    // sheets after the first success. Sheets that are no worksheets are passed over.
    if (model::WorkSheet* sheet = workbook.Sheets(i).AsWorkSheet()) kept = sheet->SetR1C1(value) || kept;
  }
  // One sheet that took the value is enough; the error is for a workbook where none did, including
  // one without worksheets.
  if (!kept) throw XlsError(messages::Format(messages::kSettingNotKept, {"OptionsR1C1"}));
  MarkModified();
}

bool XlsDocument::OptionsPrecisionAsDisplayed() const { return LoadedWorkbook().Globals().PrecisionAsDisplayed(); }

void XlsDocument::SetOptionsPrecisionAsDisplayed(bool value) {
  // This option lives in the workbook's globals, so it needs a loaded workbook but no active
  // worksheet.
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  globals.SetPrecisionAsDisplayed(value);
  Confirm(value, [&] { return globals.PrecisionAsDisplayed(); }, "OptionsPrecisionAsDisplayed");
  MarkModified();
}

bool XlsDocument::OptionsSaveExternalLinkValues() const {
  return LoadedWorkbook().Globals().SaveExternalLinkValues();
}

void XlsDocument::SetOptionsSaveExternalLinkValues(bool value) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  globals.SetSaveExternalLinkValues(value);
  // The read-back goes to the same globals object that was just written.
  Confirm(value, [&] { return globals.SaveExternalLinkValues(); }, "OptionsSaveExternalLinkValues");
  MarkModified();
}

bool XlsDocument::IsXltTemplate() const { return LoadedWorkbook().Globals().IsXltTemplate(); }

// A modified workbook is saved with its formulas marked for recalculation.
void XlsDocument::InvalidateFormulas() {
  // Called for its check alone, so that the document is not marked without a workbook; the result
  // is not needed.
  LoadedWorkbook();
  MarkModified();
}

}  // namespace xls::facade
