#include "xls/facade/workbook.h"

#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/chart_sheet.h"
#include "xls/model/unsupported_sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"
#include "xls/ole2/compound_file.h"
#include "xls/ole2/empty_workbook.h"

namespace xls::facade {

namespace {

constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;
constexpr uint16_t kBofChart = 0x0020;


// The substream type of a BOF record (u16 at body offset 2).
uint16_t BofType(const biff::BaseRecord& bof) { return GetU16(bof.Body(), 2); }

// An empty sheet object of the kind a BOF announces.
std::unique_ptr<model::Sheet> NewSheetFor(uint16_t bof_type, model::WorkbookGlobals* globals) {
  switch (bof_type) {
    case kBofWorksheet:
      return std::make_unique<model::WorkSheet>(globals);
    case kBofChart:
      return std::make_unique<model::ChartSheet>(globals);
    default:
      return std::make_unique<model::UnsupportedSheet>(globals);
  }
}

std::string SheetRangeMessage(int number, int low, int high) {
  return messages::Format(messages::kInvalidSheetNumber,
                          {std::to_string(number), std::to_string(low), std::to_string(high)});
}

// Code names compare without case (ASCII letters).
std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// `name` itself when no code name in `taken` (upper case) has it, else the
// name with its trailing number (none counts as 0) counted up until free.
std::string UniqueCodeName(const std::string& name, const std::set<std::string>& taken) {
  if (taken.count(UpperAscii(name)) == 0) return name;
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  // A trailing number too long to count is kept as part of the root.
  if (name.size() - digits > 9) digits = name.size();
  const std::string root = name.substr(0, digits);
  uint64_t number = digits < name.size() ? std::stoull(name.substr(digits)) : 0;
  std::string candidate;
  do {
    candidate = root + std::to_string(++number);
  } while (taken.count(UpperAscii(candidate)) != 0);
  return candidate;
}

}  // namespace

Workbook::Workbook() : globals_(std::make_unique<model::WorkbookGlobals>()) {}

Workbook::~Workbook() {
  // The string table goes with the workbook: its counts need no updates.
  globals_->sst().StopCountingRefs();
  // Sheets hold pointers into the globals (string table, formats): free them first.
  sheets_.clear();
}

void Workbook::LoadFromStream(ByteReader& data_stream) {
  sheets_.clear();
  globals_->Clear();
  biff::RecordHeader header = biff::ReadRecordHeader(data_stream);
  while (!data_stream.NextEof(3) && header.id != 0) {
    std::unique_ptr<biff::BaseRecord> record = biff::ReadRecord(data_stream, header);
    if (record->Id() == biff::kIdBof) {
      const uint16_t type = BofType(*record);
      if (type == kBofGlobals) {
        globals_->LoadFromStream(data_stream, header, std::move(record), globals_->sst());
      } else {
        sheets_.push_back(NewSheetFor(type, globals_.get()));
        sheets_.back()->LoadFromStream(data_stream, header, std::move(record), globals_->sst());
      }
    } else if (record->Id() != biff::kIdEof) {
      // Only BOF starts a section; anything else between sections is damage.
      ThrowFileInvalid();
    }
    if (globals_->SheetCount() > 0 && SheetCount() >= globals_->SheetCount()) break;
  }
  globals_->sst().Sort();
}

void Workbook::SaveToStream(ByteWriter& data_stream, bool needs_recalc) {
  if (globals_->HasMacro()) GiveSheetsCodeNames();
  for (auto& sheet : sheets_) sheet->FixRows();

  // Every sheet's position is known before a byte is written: the globals do
  // not change size with the positions they hold.
  globals_->sst().FixRefs();
  int64_t offset = globals_->TotalSize();
  if (globals_->SheetCount() != SheetCount()) ThrowFileInvalid();
  for (int i = 0; i < SheetCount(); ++i) {
    globals_->SheetSetOffset(i, static_cast<uint32_t>(offset));
    offset += sheets_[static_cast<size_t>(i)]->FixTotalSize(needs_recalc);
  }

  int first_visible = -1;
  for (int i = SheetCount() - 1; i >= 0; --i) {
    if (globals_->GetSheetVisible(i) == model::WorkbookGlobals::SheetVisibility::Visible) {
      first_visible = i;
    } else if (sheets_[static_cast<size_t>(i)]->Selected()) {
      throw XlsError(std::string(messages::kSelectVisibleSheet));
    }
  }
  if (first_visible < 0) throw XlsError(std::string(messages::kNoVisibleSheets));
  globals_->SetFirstSheetVisible(first_visible);

  globals_->SaveToStream(data_stream);
  for (auto& sheet : sheets_) sheet->SaveToStream(data_stream);
}

void Workbook::InsertAndCopySheets(int copy_from, int insert_before, int sheet_count) {
  const int count = SheetCount();
  if (copy_from >= count) throw XlsError(SheetRangeMessage(copy_from + 1, 1, count));
  if (insert_before < 0 || insert_before > count) throw XlsError(SheetRangeMessage(insert_before + 1, 1, count + 1));
  if (sheet_count <= 0) return;

  // Build every new sheet first, so that a failure leaves the workbook as it was.
  std::vector<std::unique_ptr<model::Sheet>> new_sheets;
  for (int i = 0; i < sheet_count; ++i) {
    new_sheets.push_back(copy_from < 0 ? CreateSheetFromTemplate() : CopySheet(copy_from));
    // Only the sheet the workbook opens on is selected; a second selected tab
    // would open the sheets grouped.
    new_sheets.back()->SetSelected(false);
  }
  const uint16_t option_flags = copy_from < 0 ? 0 : globals_->GetSheetOptionFlags(copy_from);
  for (int i = 0; i < sheet_count; ++i) {
    globals_->InsertBoundSheet(insert_before, option_flags, "Sheet");
    sheets_.insert(sheets_.begin() + insert_before, std::move(new_sheets[static_cast<size_t>(i)]));
  }
  globals_->ShiftSheetReferences(insert_before, sheet_count);
}

void Workbook::GiveSheetsCodeNames() {
  std::set<std::string> taken;
  if (!globals_->CodeName().empty()) taken.insert(UpperAscii(globals_->CodeName()));
  for (const auto& sheet : sheets_) {
    if (const std::string name = sheet->CodeName(); !name.empty()) taken.insert(UpperAscii(name));
  }
  for (int i = 0; i < SheetCount(); ++i) {
    model::Sheet& sheet = *sheets_[static_cast<size_t>(i)];
    if (!sheet.CodeName().empty()) continue;
    const std::string code_name = UniqueCodeName(globals_->GetSheetName(i), taken);
    taken.insert(UpperAscii(code_name));
    sheet.SetCodeName(code_name);
  }
}

std::unique_ptr<model::Sheet> Workbook::CreateSheetFromTemplate() {
  const auto bytes = ole2::EmptyWorkbookBytes();
  auto stream = std::make_unique<std::istringstream>(
      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::ios::binary);
  ole2::CompoundFile file(std::move(stream));
  file.SelectStream("Workbook");
  biff::RecordHeader header = biff::ReadRecordHeader(file);
  // Skip the globals, up to and including their EOF (at the end of the
  // stream the reader makes up an EOF header, so this ends).
  while (biff::ReadRecord(file, header)->Id() != biff::kIdEof) {
  }
  std::unique_ptr<biff::BaseRecord> bof = biff::ReadRecord(file, header);
  if (bof->Id() != biff::kIdBof) ThrowFileInvalid();
  auto sheet = std::make_unique<model::WorkSheet>(globals_.get());
  sheet->LoadFromStream(file, header, std::move(bof), globals_->sst());
  return sheet;
}

std::unique_ptr<model::Sheet> Workbook::CopySheet(int index) {
  // A sheet is copied by writing it and reading it back: every record, cell
  // and column entry is then a deep copy made by the code that loads files.
  // Text cells write their string-table index, so the table is numbered first.
  model::Sheet& source = *sheets_[static_cast<size_t>(index)];
  globals_->sst().FixRefs();
  MemoryWriter numbering;
  globals_->sst().SaveToStream(numbering);
  source.FixRows();
  MemoryWriter bytes;
  source.SaveToStream(bytes);

  MemoryReader reader(bytes.bytes());
  biff::RecordHeader header = biff::ReadRecordHeader(reader);
  std::unique_ptr<biff::BaseRecord> bof = biff::ReadRecord(reader, header);
  if (bof->Id() != biff::kIdBof) ThrowFileInvalid();
  std::unique_ptr<model::Sheet> copy = NewSheetFor(BofType(*bof), globals_.get());
  copy->LoadFromStream(reader, header, std::move(bof), globals_->sst());
  // A code name names one sheet; the copy gets its own when the workbook needs one.
  copy->SetCodeName("");
  return copy;
}

}  // namespace xls::facade
