/*
 * Implements the typed accessors that need more than one read or write of the record body. Setters
 * change the body at fixed offsets, and saving passes that body to BaseRecord, except where a
 * class adjusts a value on the way out or writes nothing. Several setters also keep related fields
 * in step, such as the width and level in GUTS or the printer flag in SETUP, so going round them
 * with a raw write can leave the body inconsistent. Each DoCopyTo clones through the copy
 * constructor of its own class.
 */
#include "xls/biff/typed_records.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "xls/biff/biff_string.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

// ----------------------------------------------------------------------- BOF

BOFRecord::BOFRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {
  // The size test comes first so that a body too short for a version gives this same error and not
  // the one for a failed read.
  if (DataSize() < 2 || GetU16At(0) != kBiff8Version) throw XlsError(std::string(messages::kInvalidExcelVersion));
}

std::unique_ptr<BaseRecord> BOFRecord::DoCopyTo() const { return std::make_unique<BOFRecord>(*this); }

std::unique_ptr<BaseRecord> EOFRecord::DoCopyTo() const { return std::make_unique<EOFRecord>(*this); }

// ------------------------------------------------------------------ TEMPLATE

void TemplateRecord::SaveNewRecord(ByteWriter& workbook) {
  // The id and a zero length make 4 bytes, which must stay equal to what GetSize(true) returns.
  workbook.Write16(kIdTemplate);
  workbook.Write16(0);
}

std::unique_ptr<BaseRecord> TemplateRecord::DoCopyTo() const { return std::make_unique<TemplateRecord>(*this); }

// ------------------------------------------------------------------- WINDOW1

void Window1Record::SetActiveSheet(uint16_t value) {
  // Call SetFirstSheetVisible after this method, not before, because the first visible tab is
  // reset here.
  SetU16At(10, value);
  SetU16At(12, 0);
  SetU16At(14, 1);
}

void Window1Record::SaveToStream(ByteWriter& workbook) {
  // A zero-sized window would be invisible when the file is opened.
  std::vector<uint8_t> body = Data().ToVector();
  // Only the copy is patched, so the record in memory keeps its zero. A body too short to hold a
  // field skips it, and the length never changes.
  for (size_t offset : {size_t{4}, size_t{6}}) {
    if (body.size() >= offset + 2 && GetU16(body.data() + offset) == 0) PutU16(body.data() + offset, 1);
  }
  SaveDataToStream(workbook, body.data());
  SaveContinueToStream(workbook);
}

std::unique_ptr<BaseRecord> Window1Record::DoCopyTo() const { return std::make_unique<Window1Record>(*this); }

// ------------------------------------------------------------------- WINDOW2

Window2Record::Window2Record(const Window2Record& other) : BaseRecord(other) {
  // Only one sheet is selected: a copied sheet starts unselected.
  if (DataSize() >= 2) SetSelected(false);
}

// Other option bits are kept: clearing selected and active (0x0600) in 0x0606 leaves 0x0006.
void Window2Record::SetFlag(uint16_t mask, bool value) {
  SetOptions(value ? static_cast<uint16_t>(Options() | mask) : static_cast<uint16_t>(Options() & ~mask));
}

// The clamp must come before the cast, since a negative zoom would otherwise wrap to a large u16;
// -5 is stored as 10.
void Window2Record::SetSheetZoom(int value) { SetU16At(12, static_cast<uint16_t>(std::clamp(value, 10, 400))); }

// This runs the copy constructor above, so the clone comes back unselected.
std::unique_ptr<BaseRecord> Window2Record::DoCopyTo() const { return std::make_unique<Window2Record>(*this); }

// ----------------------------------------------------------------------- SCL

std::unique_ptr<SCLRecord> SCLRecord::CreateFromData(int zoom) {
  auto record = std::make_unique<SCLRecord>(kIdScl, std::vector<uint8_t>(4, 0));
  record->SetZoom(zoom);
  return record;
}

int SCLRecord::Zoom() const {
  // A fraction of 3/4 gives 75 and 1/8 gives 12.5, which rounds to 12. The result is not clamped,
  // so a record read from a file can give values outside 10..400.
  const uint16_t denominator = GetU16At(2);
  if (denominator == 0) return 100;
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(100.0 * GetU16At(0) / denominator));
}

// The denominator is rewritten too, so Zoom() returns the clamped value whatever fraction was
// there before.
void SCLRecord::SetZoom(int value) {
  SetU16At(0, static_cast<uint16_t>(std::clamp(value, 10, 400)));
  SetU16At(2, 100);
}

std::unique_ptr<BaseRecord> SCLRecord::DoCopyTo() const { return std::make_unique<SCLRecord>(*this); }

// ---------------------------------------------------------------------- PANE

void PaneRecord::EnsureSelectedVisible() {
  const bool col_split = ColSplit() != 0;
  const bool row_split = RowSplit() != 0;
  uint16_t pane = ActivePane();
  // Pane 0 needs both splits. With a column split alone the choice is 1, with a row split alone 2,
  // and with neither 3.
  if (pane == 0) {
    if (col_split && !row_split) {
      pane = 1;
    } else if (!col_split && row_split) {
      pane = 2;
    } else if (!col_split && !row_split) {
      pane = 3;
    }
  } else if ((pane == 1 && !col_split) || (pane == 2 && !row_split)) {
    // Pane 1 needs a column split and pane 2 a row split. Pane 3 is accepted with any splits, so
    // it is the fallback.
    pane = 3;
  }
  if (pane != ActivePane()) SetActivePane(pane);
}

std::unique_ptr<BaseRecord> PaneRecord::DoCopyTo() const { return std::make_unique<PaneRecord>(*this); }

// ---------------------------------------------------------------------- GUTS

namespace {

// Level 1 gives 41 and level 7 gives 12 * 7 + 29 = 113, the width that deeper levels also get.
uint16_t GutterWidth(int level) {
  if (level <= 0) return 0;
  if (level <= 7) return static_cast<uint16_t>(12 * level + 29);
  return 113;
}

// Level 0 stays 0, while 1 to 7 become 2 to 8. RowLevel() and ColLevel() return this stored value,
// so SetRowLevel(3) reads back as 4.
uint16_t StoredLevel(int level) {
  if (level <= 0) return 0;
  if (level <= 7) return static_cast<uint16_t>(level + 1);
  return 8;
}

}  // namespace

// Width and level are derived from the same argument so they agree: level 3 stores 65 and 4.
void GutsRecord::SetRowLevel(int level) {
  SetU16At(0, GutterWidth(level));
  SetU16At(4, StoredLevel(level));
}

void GutsRecord::SetColLevel(int level) {
  SetU16At(2, GutterWidth(level));
  SetU16At(6, StoredLevel(level));
}

std::unique_ptr<BaseRecord> GutsRecord::DoCopyTo() const { return std::make_unique<GutsRecord>(*this); }

// -------------------------------------------------------------------- WSBOOL

void WsBoolRecord::SetFlag(uint16_t mask, bool value) {
  // Bits outside the mask are kept: clearing 0x0100 in 0x01C1 leaves 0x00C1.
  SetValue(value ? static_cast<uint16_t>(Value() | mask) : static_cast<uint16_t>(Value() & ~mask));
}

std::unique_ptr<BaseRecord> WsBoolRecord::DoCopyTo() const { return std::make_unique<WsBoolRecord>(*this); }

// --------------------------------------------------------------------- SETUP

uint16_t SetupRecord::PaperSize() const { return NoPrinterData() ? 0 : GetU16At(0); }
uint16_t SetupRecord::Scale() const { return NoPrinterData() ? 100 : GetU16At(2); }
uint16_t SetupRecord::HPrintRes() const { return NoPrinterData() ? 100 : GetU16At(12); }
uint16_t SetupRecord::VPrintRes() const { return NoPrinterData() ? 100 : GetU16At(14); }
uint16_t SetupRecord::Copies() const { return NoPrinterData() ? 1 : GetU16At(32); }

// Clearing the flag also exposes the other printer fields, which then read as whatever the body
// holds and not as defaults. A later SetPrintOptions with bit 0x0004 hides them all again.
void SetupRecord::SetPrinterField(size_t offset, uint16_t value) {
  SetU16At(offset, value);
  SetU16At(10, static_cast<uint16_t>(PrintOptions() & ~kNoPrinterData));
}

void SetupRecord::SetPaperSize(uint16_t value) { SetPrinterField(0, value); }
void SetupRecord::SetScale(uint16_t value) { SetPrinterField(2, value); }
void SetupRecord::SetHPrintRes(uint16_t value) { SetPrinterField(12, value); }
void SetupRecord::SetVPrintRes(uint16_t value) { SetPrinterField(14, value); }
void SetupRecord::SetCopies(uint16_t value) { SetPrinterField(32, value); }

// The flag comes from the new body here, so if it has bit 0x0004 set, the printer getters return
// their defaults.
void SetupRecord::SetValue(std::vector<uint8_t> body) {
  XlsAssert(body.size() == kBodySize, messages::kAssertSetupRecord);
  SetData(std::move(body));
}

std::unique_ptr<BaseRecord> SetupRecord::DoCopyTo() const { return std::make_unique<SetupRecord>(*this); }

// ------------------------------------------------------------------- margins

void MarginRecord::SetValue(double value) {
  XlsAssert(DataSize() == 8, messages::kAssertMarginRecord);
  SetDoubleAt(0, value);
}

std::unique_ptr<BaseRecord> MarginRecord::DoCopyTo() const { return std::make_unique<MarginRecord>(*this); }

// -------------------------------------------------------------- flag records

std::unique_ptr<BaseRecord> BoolFlagRecord::DoCopyTo() const { return std::make_unique<BoolFlagRecord>(*this); }
// Each subclass needs its own override. With the inherited one, a copy would be a plain
// BoolFlagRecord and lose its type.
std::unique_ptr<BaseRecord> PrintGridLinesRecord::DoCopyTo() const {
  return std::make_unique<PrintGridLinesRecord>(*this);
}
std::unique_ptr<BaseRecord> PrintCenteredRecord::DoCopyTo() const {
  return std::make_unique<PrintCenteredRecord>(*this);
}
std::unique_ptr<BaseRecord> Record1904::DoCopyTo() const { return std::make_unique<Record1904>(*this); }
std::unique_ptr<BaseRecord> PrecisionRecord::DoCopyTo() const { return std::make_unique<PrecisionRecord>(*this); }
std::unique_ptr<BaseRecord> BookBoolRecord::DoCopyTo() const { return std::make_unique<BookBoolRecord>(*this); }
std::unique_ptr<BaseRecord> RefModeRecord::DoCopyTo() const { return std::make_unique<RefModeRecord>(*this); }

// -------------------------------------------------------------------- widths

std::unique_ptr<BaseRecord> StandardWidthRecord::DoCopyTo() const {
  return std::make_unique<StandardWidthRecord>(*this);
}

void DefColWidthRecord::SaveToStream(ByteWriter& workbook) {
  // The format allows at most 255 characters of default column width.
  if (DataSize() >= 2 && Width() > 255) SetWidth(255);
  // Unlike Window1Record, the clamp above changes the record itself, so Width() also returns 255
  // after a save.
  BaseRecord::SaveToStream(workbook);
}

std::unique_ptr<BaseRecord> DefColWidthRecord::DoCopyTo() const { return std::make_unique<DefColWidthRecord>(*this); }

std::unique_ptr<BaseRecord> DefRowHeightRecord::DoCopyTo() const {
  return std::make_unique<DefRowHeightRecord>(*this);
}

// ---------------------------------------------------------------- DIMENSIONS

Dimensions DimensionsRecord::Dim() const {
  // Read gets a bare pointer with no length, so the size must be checked before the call.
  if (!HasExtent()) ThrowFileInvalid();
  return Dimensions::Read(Data().data());
}

std::unique_ptr<BaseRecord> DimensionsRecord::DoCopyTo() const { return std::make_unique<DimensionsRecord>(*this); }

std::unique_ptr<BaseRecord> AutoFilterInfoRecord::DoCopyTo() const {
  return std::make_unique<AutoFilterInfoRecord>(*this);
}

// ------------------------------------------------------------ HEADER, FOOTER

std::string PageHeaderFooterRecord::Text() const {
  // An empty body has no length field for BiffString to parse.
  if (DataSize() == 0) return {};
  const BaseRecord* record = this;
  int32_t ofs = 0;
  return BiffString(2, record, ofs).GetValue();
}

void PageHeaderFooterRecord::SetText(std::string_view utf8) { SetData(BiffString(2, utf8).Encode()); }

std::unique_ptr<BaseRecord> PageHeaderFooterRecord::DoCopyTo() const {
  return std::make_unique<PageHeaderFooterRecord>(*this);
}
std::unique_ptr<BaseRecord> PageHeaderRecord::DoCopyTo() const { return std::make_unique<PageHeaderRecord>(*this); }
std::unique_ptr<BaseRecord> PageFooterRecord::DoCopyTo() const { return std::make_unique<PageFooterRecord>(*this); }

// ------------------------------------------------------------------ CODENAME

std::unique_ptr<CodeNameRecord> CodeNameRecord::CreateNew(std::string_view utf8_name) {
  return std::make_unique<CodeNameRecord>(kIdCodeName, BiffString(2, utf8_name).Encode());
}

std::string CodeNameRecord::Name() const {
  const BaseRecord* record = this;
  int32_t ofs = 0;
  return BiffString(2, record, ofs).GetValue();
}

std::unique_ptr<BaseRecord> CodeNameRecord::DoCopyTo() const { return std::make_unique<CodeNameRecord>(*this); }

// -------------------------------------------------------------------- STRING

std::string StringRecord::Value() const {
  const BaseRecord* record = this;
  int32_t ofs = 0;
  return BiffString(2, record, ofs).GetValue();
}

// The two sizes below must stay zero as long as nothing is written here, or totals that include
// them would count bytes absent from the stream.
void StringRecord::SaveToStream(ByteWriter& /*workbook*/) {}
int64_t StringRecord::TotalSize() const { return 0; }
int64_t StringRecord::TotalSizeNoHeaders() const { return 0; }

std::unique_ptr<BaseRecord> StringRecord::DoCopyTo() const { return std::make_unique<StringRecord>(*this); }

}  // namespace xls::biff
