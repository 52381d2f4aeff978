/*
 * Reads the workbook-wide records into typed lists, answers and edits them, and writes them back
 * in a fixed order. While loading, each record passes through LoadRecord, which marks the place of
 * a format list, notes a few facts and then hands the record to its owner. Records without a list
 * of their own stay in misc_records_, and the raw pointers to the window, date, precision and
 * palette records point into that list, so they live only as long as its entries. Cell formats are
 * translated to and from XF records through two caches, which hold only while the stamp of the
 * format lists and locale is unchanged.
 */
#include "xls/model/workbook_globals.h"

#include <algorithm>
#include <string>

#include "xls/biff/book_bool_record.h"
#include "xls/biff/bound_sheet_record.h"
#include "xls/biff/code_name_record.h"
#include "xls/biff/default_palette.h"
#include "xls/biff/extern_name_record.h"
#include "xls/biff/font_record.h"
#include "xls/biff/format_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/name_record.h"
#include "xls/biff/note_record.h"
#include "xls/biff/precision_record.h"
#include "xls/biff/record_1904.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/biff/sup_book_record.h"
#include "xls/biff/template_record.h"
#include "xls/biff/window1_record.h"
#include "xls/biff/xf_record.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/model/locale_settings.h"
#include "xls/model/xf_format.h"

namespace xls::model {
namespace {

constexpr int kUsedColorCount = 57;

// The record as the class its id is created with; another class (a factory
// out of step with the loader) is refused as an invalid file.
template <typename T>
std::unique_ptr<T> As(std::unique_ptr<biff::BaseRecord> record) {
  // The cast is tested before ownership is released, so when this throws, the unique_ptr still
  // frees the record. A null record fails the same test.
  T* typed = dynamic_cast<T*>(record.get());
  if (typed == nullptr) ThrowFileInvalid();
  record.release();
  return std::unique_ptr<T>(typed);
}

}  // namespace

WorkbookGlobals::WorkbookGlobals() = default;
WorkbookGlobals::~WorkbookGlobals() = default;

void WorkbookGlobals::Clear() {
  BaseSection::Clear();
  sst_.Clear();
  references_.Clear();
  bound_sheets_.Clear();
  // Placeholders in misc_records_ point at the lists: drop them first.
  misc_records_.Clear();
  names_.Clear();
  drawing_group_.Clear();
  // These pointed at records misc_records_ has just destroyed, so they must be reset along with
  // it. The same goes for palette_cache_ below.
  window1_ = nullptr;
  record1904_ = nullptr;
  book_bool_ = nullptr;
  precision_ = nullptr;
  xf_.Clear();
  fonts_.Clear();
  formats_.Clear();
  palette_cache_ = nullptr;
  palette_index_ = 0;
  has_macro_ = false;
  is_xlt_template_ = false;
  code_name_.clear();
  has_xf_placeholder_ = false;
  has_font_placeholder_ = false;
  has_format_placeholder_ = false;
}

// The caller has already read the section's BOF into `first`, and `record_header` describes the
// record after it.
void WorkbookGlobals::LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                                     std::unique_ptr<biff::BaseRecord> first, SST& /*sst*/) {
  Clear();
  uint16_t id = 0;
  do {
    // The id is taken before the record is read and tested after it is stored, so the EOF record
    // itself still reaches eof_ before the loop ends.
    id = record_header.id;
    LoadRecord(biff::ReadRecord(data_stream, record_header));
  } while (id != biff::kIdEof);
  bof_ = std::move(first);
}

// The order matters. PlaceFormatList must see the lists before this record joins them, and
// NoteRecord must run before the record is dropped or moved away, so that even an ignored record
// is noted.
void WorkbookGlobals::LoadRecord(std::unique_ptr<biff::BaseRecord> record) {
  const uint16_t id = record->Id();
  PlaceFormatList(id);
  NoteRecord(*record);
  if (dynamic_cast<biff::IgnoreRecord*>(record.get()) != nullptr) return;  // dropped on save
  StoreRecord(std::move(record));
}

// The flag is tested beside the count so that a list that is still empty at a later call does not
// get a second placeholder. ListsSize relies on the same flags.
void WorkbookGlobals::PlaceFormatList(uint16_t id) {
  // Each format list is written where its first record stood.
  if (id == biff::kIdXf && xf_.Count() == 0 && !has_xf_placeholder_) {
    misc_records_.Add(biff::SubListRecord::CreateAndAssign(&xf_));
    has_xf_placeholder_ = true;
  } else if (id == biff::kIdFont && fonts_.Count() == 0 && !has_font_placeholder_) {
    misc_records_.Add(biff::SubListRecord::CreateAndAssign(&fonts_));
    has_font_placeholder_ = true;
  } else if (id == biff::kIdFormat && formats_.Count() == 0 && !has_format_placeholder_) {
    misc_records_.Add(biff::SubListRecord::CreateAndAssign(&formats_));
    has_format_placeholder_ = true;
  }
}

void WorkbookGlobals::NoteRecord(const biff::BaseRecord& record) {
  switch (record.Id()) {
    case biff::kIdXf:
    case biff::kIdStyle:
      // For the first XF the placeholder is already in the list: if it went to position 10, the
      // count is 11, and a new PALETTE would go directly behind it.
      palette_index_ = misc_records_.Count();
      break;
    case biff::kIdObProj:
      has_macro_ = true;
      break;
    case biff::kIdCodeName:
      if (const auto* code_name = dynamic_cast<const biff::CodeNameRecord*>(&record)) code_name_ = code_name->Name();
      break;
    case biff::kIdBof:
      // The section's own BOF never comes this way, as LoadFromStream receives it separately, so
      // one found here means a broken file.
      ThrowFileInvalid();
    default:
      break;
  }
}

// Cases that return have given the record to another owner or used it up. Cases that break only
// remember a pointer and let the record fall through to misc_records_, where it keeps its place in
// the order.
void WorkbookGlobals::StoreRecord(std::unique_ptr<biff::BaseRecord> record) {
  switch (record->Id()) {
    case biff::kIdBoundSheet:
      bound_sheets_.Add(As<biff::BoundSheetRecord>(std::move(record)));
      return;
    case biff::kIdName:
      // Stored without a class check, which is why ShiftSheetReferences casts every entry and
      // skips those that are not a NameRecord.
      names_.Add(std::move(record));
      return;
    case biff::kIdXf:
      xf_.Add(As<biff::XFRecord>(std::move(record)));
      return;
    case biff::kIdFont:
      fonts_.Add(As<biff::FontRecord>(std::move(record)));
      return;
    case biff::kIdFormat:
      formats_.Add(As<biff::FormatRecord>(std::move(record)));
      return;
    case biff::kIdEof:
      eof_ = std::move(record);
      return;
    case biff::kIdSst:
      sst_.Load(*As<biff::SSTRecord>(std::move(record)));
      return;
    case biff::kIdSupBook:
      references_.AddSupBook(As<biff::SupBookRecord>(std::move(record)));
      return;
    case biff::kIdExternName:
    case biff::kIdExternName2:
      references_.AddExternName(As<biff::ExternNameRecord>(std::move(record)));
      return;
    case biff::kIdExternSheet:
      references_.AddExternSheet(*record);
      return;
    case biff::kIdMsoDrawingGroup:
      drawing_group_.LoadFromStream(std::move(record));
      return;
    case biff::kIdTemplate:
      // Only the flag is kept; SaveToStream writes a fresh TEMPLATE record directly after the BOF.
      is_xlt_template_ = true;
      return;
    case biff::kIdPalette:
      // The pointer is taken before the move below, which hands over ownership without moving the
      // object, so it stays valid in the list. If the record occurs twice, the later one is used.
      palette_cache_ = dynamic_cast<biff::PaletteRecord*>(record.get());
      break;
    case biff::kIdWindow1:
      window1_ = dynamic_cast<biff::Window1Record*>(record.get());
      break;
    case biff::kId1904:
      record1904_ = dynamic_cast<biff::Record1904*>(record.get());
      break;
    case biff::kIdBookBool:
      book_bool_ = dynamic_cast<biff::BookBoolRecord*>(record.get());
      break;
    case biff::kIdPrecision:
      precision_ = dynamic_cast<biff::PrecisionRecord*>(record.get());
      break;
    default:
      break;
  }
  misc_records_.Add(std::move(record));
}

void WorkbookGlobals::SaveToStream(ByteWriter& data_stream) {
  if (!bof_ || !eof_) throw XlsError(std::string(messages::kSectionNotLoaded));
  bof_->SaveToStream(data_stream);
  if (is_xlt_template_) biff::TemplateRecord::SaveNewRecord(data_stream);
  // The XF, FONT and FORMAT lists are written from inside this call, through their placeholders,
  // and so are not named here.
  misc_records_.SaveToStream(data_stream);
  bound_sheets_.SaveToStream(data_stream);
  references_.SaveToStream(data_stream);
  names_.SaveToStream(data_stream);
  drawing_group_.SaveToStream(data_stream);
  sst_.SaveToStream(data_stream);
  eof_->SaveToStream(data_stream);
}

int64_t WorkbookGlobals::ListsSize() const {
  return (has_xf_placeholder_ ? xf_.TotalSize() : 0) + (has_font_placeholder_ ? fonts_.TotalSize() : 0) +
         (has_format_placeholder_ ? formats_.TotalSize() : 0);
}

// Must stay in step with SaveToStream: a part written there needs its term here. The format lists
// are added through ListsSize.
int64_t WorkbookGlobals::TotalSize() const {
  return BaseSection::TotalSize() + biff::TemplateRecord::GetSize(is_xlt_template_) + sst_.TotalSize() +
         references_.TotalSize() + bound_sheets_.TotalSize() + misc_records_.TotalSize() + names_.TotalSize() +
         drawing_group_.TotalSize() + ListsSize();
}

// Relies on the range check of the lookup itself; the sheet found is not used.
void WorkbookGlobals::CheckSheetIndex(int index) const { bound_sheets_.Sheet(index); }

void WorkbookGlobals::SheetSetOffset(int index, uint32_t offset) { bound_sheets_.Sheet(index).SetOffset(offset); }

std::string WorkbookGlobals::GetSheetName(int index) const { return Utf16ToUtf8(bound_sheets_.SheetName(index)); }

void WorkbookGlobals::SetSheetName(int index, const std::string& value) {
  bound_sheets_.SetSheetName(index, Utf8ToUtf16(value));
}

WorkbookGlobals::SheetVisibility WorkbookGlobals::GetSheetVisible(int index) const {
  // Only the low two bits hold the visibility; the value 3 reads as visible.
  switch (bound_sheets_.Sheet(index).OptionFlags() & 0x03) {
    case 1:
      return SheetVisibility::Hidden;
    case 2:
      return SheetVisibility::VeryHidden;
    default:
      return SheetVisibility::Visible;
  }
}

void WorkbookGlobals::SetSheetVisible(int index, SheetVisibility value) {
  biff::BoundSheetRecord& sheet = bound_sheets_.Sheet(index);
  uint16_t bits = 0;
  if (value == SheetVisibility::Hidden) bits = 1;
  if (value == SheetVisibility::VeryHidden) bits = 2;
  // Clears the two visibility bits and keeps the rest: flags 0x0102 set to Hidden become 0x0101.
  sheet.SetOptionFlags(static_cast<uint16_t>((sheet.OptionFlags() & ~0x0003) | bits));
}

uint16_t WorkbookGlobals::GetSheetOptionFlags(int index) const { return bound_sheets_.Sheet(index).OptionFlags(); }

int WorkbookGlobals::AddBoundSheet(uint16_t option_flags, const std::string& name) {
  return bound_sheets_.AddNew(option_flags, Utf8ToUtf16(name));
}

int WorkbookGlobals::InsertBoundSheet(int before, uint16_t option_flags, const std::string& name) {
  return bound_sheets_.InsertNew(before, option_flags, Utf8ToUtf16(name));
}

void WorkbookGlobals::ShiftSheetReferences(int position, int delta) {
  if (position < 0 || position + delta < 0 || position > 0xFFFD) {
    throw XlsError(messages::Format(messages::kInvalidSheetNumber,
                                    {std::to_string(position + 1), "1", std::to_string(SheetCount() + 1)}));
  }
  // Called even for a shift of 0, because it also passes on the current sheet count.
  references_.ShiftSheets(position, delta, SheetCount());
  if (delta == 0) return;
  // A name's scope counts sheets from 1.
  for (int i = 0; i < names_.Count(); ++i) {
    auto* name = dynamic_cast<biff::NameRecord*>(names_[i]);
    if (name == nullptr) continue;
    const int scope = name->SheetScope();
    // With one sheet inserted at position 2, scope 3 becomes 4 and scope 2 stays. Deleting that
    // sheet again calls (3, -1), which turns scope 4 back into 3. Scope 0 belongs to the whole
    // workbook and never moves.
    if (scope != 0 && scope - 1 >= position) name->SetSheetScope(static_cast<uint16_t>(scope + delta));
  }
}

int WorkbookGlobals::ActiveSheet() const { return window1_ != nullptr ? window1_->ActiveSheet() : 0; }

void WorkbookGlobals::SetActiveSheet(int index) {
  if (window1_ != nullptr) window1_->SetActiveSheet(static_cast<uint16_t>(index));
}

void WorkbookGlobals::SetFirstSheetVisible(int index) {
  if (window1_ != nullptr) window1_->SetFirstSheetVisible(static_cast<uint16_t>(index));
}

uint32_t WorkbookGlobals::GetColorPalette(int index) const {
  if (palette_cache_ != nullptr) return palette_cache_->GetColor(index);
  return biff::DefaultPaletteColor(index);
}

void WorkbookGlobals::SetColorPalette(int index, uint32_t value) {
  if (palette_cache_ == nullptr) {
    // Checked before the record is added, so a bad index changes nothing.
    if (index < 0 || index >= biff::kPaletteSize) {
      throw XlsError(messages::Format(messages::kTooManyEntries,
                                      {std::to_string(index), std::to_string(biff::kPaletteSize - 1)}));
    }
    std::unique_ptr<biff::PaletteRecord> palette = biff::PaletteRecord::CreateStandard();
    biff::PaletteRecord* cache = palette.get();
    // The position noted while loading is clamped to the list's present bounds. palette_cache_ is
    // set only after the insertion, so if that throws, the workbook still counts as having no
    // palette.
    misc_records_.Insert(std::clamp(palette_index_, 0, misc_records_.Count()), std::move(palette));
    palette_cache_ = cache;
  }
  palette_cache_->SetColor(index, value);
}

// This and the next two settings live in a record of the file. Without that record the getter
// gives false and the setter does nothing; unlike SetColorPalette, it creates none.
bool WorkbookGlobals::Is1904() const { return record1904_ != nullptr && record1904_->Is1904(); }
void WorkbookGlobals::SetIs1904(bool value) {
  if (record1904_ != nullptr) record1904_->SetIs1904(value);
}
bool WorkbookGlobals::PrecisionAsDisplayed() const {
  return precision_ != nullptr && precision_->PrecisionAsDisplayed();
}
void WorkbookGlobals::SetPrecisionAsDisplayed(bool value) {
  if (precision_ != nullptr) precision_->SetPrecisionAsDisplayed(value);
}
bool WorkbookGlobals::SaveExternalLinkValues() const {
  return book_bool_ != nullptr && book_bool_->SaveExternalLinkValues();
}
void WorkbookGlobals::SetSaveExternalLinkValues(bool value) {
  if (book_bool_ != nullptr) book_bool_->SetSaveExternalLinkValues(value);
}

// The locale settings enter by address, so the stamp changes when another settings object is in
// use.
WorkbookGlobals::FormatStamp WorkbookGlobals::CurrentFormatStamp() const {
  return {xf_.Generation(), fonts_.Generation(), formats_.Generation(), &GetLocaleSettings()};
}

// Has to run before either cache is read. The initial stamp holds a null locale, which no real
// stamp has, so the first call always takes over the current one.
void WorkbookGlobals::RefreshFormatCaches() {
  const FormatStamp now = CurrentFormatStamp();
  if (now == format_stamp_) return;
  format_stamp_ = now;
  added_formats_.clear();
  read_formats_.clear();
}

int WorkbookGlobals::AddFormat(const CellFormat& fmt) {
  RefreshFormatCaches();
  for (const auto& [known, index] : added_formats_) {
    if (known == fmt) return index;
  }
  // Building the XF needs the font and format lists, as an XF refers to its font and number format
  // by index, and it may append to them.
  std::unique_ptr<biff::XFRecord> xf = BuildXF(fmt, fonts_, formats_);
  int index = -1;
  if (!xf_.FindFormat(*xf, index)) index = xf_.Add(std::move(xf));
  // Appending a font, format or XF leaves every earlier answer true, so the
  // caches survive this call's own additions.
  format_stamp_ = CurrentFormatStamp();
  constexpr size_t kMaxRemembered = 256;
  // A full cache is emptied as a whole: the 257th format becomes its only entry. This costs time
  // only, since a forgotten format is looked up again through FindFormat.
  if (added_formats_.size() >= kMaxRemembered) added_formats_.clear();
  added_formats_.emplace_back(fmt, index);
  return index;
}

CellFormat WorkbookGlobals::GetFormatList(int index) {
  if (xf_.Count() == 0) return CellFormat{};
  if (index < 0 || index >= xf_.Count()) index = 0;
  RefreshFormatCaches();
  // One slot per XF, filled on first use. The resize comes after the refresh, which may have
  // emptied the vector, and growing it keeps the formats already read.
  if (read_formats_.size() < static_cast<size_t>(xf_.Count())) read_formats_.resize(static_cast<size_t>(xf_.Count()));
  std::optional<CellFormat>& cached = read_formats_[static_cast<size_t>(index)];
  if (!cached) {
    cached = ReadXF(*xf_.XF(index), fonts_, formats_);
    // Reading may sort the format list; what it read stays true.
    format_stamp_ = CurrentFormatStamp();
  }
  return *cached;
}

// The stamp is deliberately not renewed here, unlike in AddFormat: a replaced XF makes earlier
// answers untrue, so the next refresh must be able to see the change.
void WorkbookGlobals::SetFormatList(int index, const CellFormat& fmt) {
  std::unique_ptr<biff::XFRecord> xf = BuildXF(fmt, fonts_, formats_);
  if (xf_.Count() == 0) return;
  if (index < 0 || index >= xf_.Count()) index = 0;
  xf_.SetItem(index, std::move(xf));
}

int WorkbookGlobals::AddFont(const CellFormat& fmt) { return fonts_.AddFont(fmt.Font); }

std::vector<bool> WorkbookGlobals::GetUsedPaletteColors() const {
  // The fonts go along because the text colour of an XF is stored in its font record.
  return xf_.GetUsedColors(kUsedColorCount, fonts_);
}

}  // namespace xls::model
