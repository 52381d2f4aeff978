/*
 * Reads and writes text cells. A LabelSSTRecord holds a counted reference on an entry of a table
 * it doesn't own: loading creates it unbound, AttachToSST resolves the index from the body,
 * setters swap the entry, and saving turns the entry back into an index. The table must outlive
 * its cells, since their destructor calls it. LABEL and RSTRING cells instead decode the string in
 * their own body at each read and take no part in the counting.
 */
#include "xls/biff/label_records.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "xls/biff/biff_string.h"
#include "xls/biff/cell_record_checks.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

// ----------------------------------------------------------------------- SST

SSTRecord::SSTRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {
  if (DataSize() < kUniqueCountOffset + 4) throw XlsError(std::string(messages::kErrorReadingRecord));
  count_ = GetU32At(kUniqueCountOffset);
}

std::unique_ptr<BaseRecord> SSTRecord::DoCopyTo() const { return std::make_unique<SSTRecord>(*this); }

// ------------------------------------------------------------------ LABELSST

namespace {

constexpr uint16_t kLabelSSTSize = 10;

// The text a number is stored as when a number is set on a text cell.
std::string NumberText(double value) {
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as 0.3. The longest finite
  // result, a negative number with a three-digit exponent, has 22 characters and fits the buffer.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

}  // namespace

LabelSSTRecord::LabelSSTRecord(uint16_t id, RecordBody data)
    : CellRecord(id, CheckedBody(id, std::move(data), kLabelSSTSize)) {}

// Takes no reference yet: the cell reads as empty text until a setter gives it an entry.
std::unique_ptr<LabelSSTRecord> LabelSSTRecord::CreateFromData(uint16_t row, uint16_t col, uint16_t xf,
                                                               StringTable* sst) {
  auto record = std::make_unique<LabelSSTRecord>(kIdLabelSst, NewCellData(kLabelSSTSize, row, col, xf));
  record->sst_ = sst;
  return record;
}

// The copy takes its own reference, which its destructor gives back; without it two releases would
// answer one AddRef.
LabelSSTRecord::LabelSSTRecord(const LabelSSTRecord& other)
    : CellRecord(other), p_sst_entry_(other.p_sst_entry_), sst_(other.sst_), missing_string_(other.missing_string_) {
  if (sst_ != nullptr && p_sst_entry_ >= 0) sst_->AddRef(p_sst_entry_);
}

LabelSSTRecord::~LabelSSTRecord() {
  if (sst_ != nullptr && p_sst_entry_ >= 0) sst_->ReleaseRef(p_sst_entry_);
}

void LabelSSTRecord::AttachToSST(StringTable* sst) {
  const uint32_t index = GetU32At(kValueOffset);
  if (sst == nullptr) ThrowFileInvalid();
  // The old reference is dropped here too, so a cell marked as missing holds none and the
  // destructor has nothing to release. For a table counting 5 strings, index 5 already lands here.
  if (index >= static_cast<uint32_t>(sst->Count())) {
    if (sst_ != nullptr && p_sst_entry_ >= 0) sst_->ReleaseRef(p_sst_entry_);
    sst_ = sst;
    p_sst_entry_ = -1;
    missing_string_ = true;
    return;
  }
  const int64_t entry = sst->EntryAt(static_cast<int32_t>(index));
  // Taken before the release below, so binding again to the same entry can't drop its count to
  // zero in between.
  sst->AddRef(entry);
  if (sst_ != nullptr && p_sst_entry_ >= 0) sst_->ReleaseRef(p_sst_entry_);
  sst_ = sst;
  p_sst_entry_ = entry;
  missing_string_ = false;
}

void LabelSSTRecord::CheckHasString() const {
  if (missing_string_) ThrowFileInvalid();
}

void LabelSSTRecord::SetEntry(int64_t entry) {
  // The new reference is taken before the old one is let go, so setting the
  // same text keeps every count unchanged.
  if (p_sst_entry_ >= 0) sst_->ReleaseRef(p_sst_entry_);
  p_sst_entry_ = entry;
  missing_string_ = false;
}

std::string LabelSSTRecord::AsString() const {
  CheckHasString();
  if (sst_ == nullptr || p_sst_entry_ < 0) return {};
  return sst_->EntryText(p_sst_entry_);
}

void LabelSSTRecord::SetAsString(std::string_view utf8) {
  XlsAssert(sst_ != nullptr, "LABELSST record without a string table");
  SetEntry(sst_->AddString(utf8, {}));
}

RichString LabelSSTRecord::AsRichString() const {
  CheckHasString();
  if (sst_ == nullptr || p_sst_entry_ < 0) return {};
  return sst_->EntryRichString(p_sst_entry_);
}

void LabelSSTRecord::SetAsRichString(const RichString& value) {
  XlsAssert(sst_ != nullptr, "LABELSST record without a string table");
  SetEntry(sst_->AddString(value.value, value.rtf_runs));
}

Variant LabelSSTRecord::GetValue() const { return Variant::Text(AsString()); }

// Whatever the kind, the cell stays a text cell: a true Boolean becomes TRUE, and an empty value
// gets an entry with empty text rather than no entry.
void LabelSSTRecord::SetValue(const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::kText:
      SetAsString(value.AsText());
      break;
    case Variant::Kind::kNumber:
    case Variant::Kind::kDateTime:
      SetAsString(NumberText(value.AsNumber()));
      break;
    case Variant::Kind::kBoolean:
      SetAsString(value.AsBoolean() ? "TRUE" : "FALSE");
      break;
    case Variant::Kind::kError:
      SetAsString(ErrorText(value.AsError()));
      break;
    case Variant::Kind::kEmpty:
      SetAsString("");
      break;
  }
}

void LabelSSTRecord::SaveToStream(ByteWriter& workbook) {
  CheckHasString();
  // The body's index may be out of date until this point, because setters change only the entry.
  // Without an entry the body keeps the index it had.
  if (sst_ != nullptr && p_sst_entry_ >= 0) SetU32At(kValueOffset, sst_->EntryIndex(p_sst_entry_));
  CellRecord::SaveToStream(workbook);
}

std::unique_ptr<BaseRecord> LabelSSTRecord::DoCopyTo() const { return std::make_unique<LabelSSTRecord>(*this); }

// --------------------------------------------------------- LABEL and RSTRING

namespace {

// The string of a LABEL or RSTRING body at offset 6, and the offset after it.
BiffString ReadCellString(const BaseRecord& record, int32_t& ofs) {
  const BaseRecord* current = &record;
  ofs = 6;
  BiffString text(2, current, ofs);
  if (current != &record) ofs = -1;  // the string ran into a CONTINUE record
  return text;
}

}  // namespace

Variant LabelRecord::GetValue() const {
  int32_t ofs = 0;
  return Variant::Text(ReadCellString(*this, ofs).GetValue());
}

std::unique_ptr<BaseRecord> LabelRecord::DoCopyTo() const { return std::make_unique<LabelRecord>(*this); }

Variant RStringRecord::GetValue() const { return Variant::Text(AsRichString().value); }

RichString RStringRecord::AsRichString() const {
  int32_t ofs = 0;
  const BiffString text = ReadCellString(*this, ofs);
  RichString result;
  result.value = text.GetValue();
  // A negative offset means the string didn't end in this body, so the text is returned without
  // runs.
  if (ofs >= 0 && static_cast<size_t>(ofs) + 2 <= DataSize()) {
    const uint16_t count = GetU16At(static_cast<size_t>(ofs));
    // The body's size wins over the stored count. With ofs 20, a count of 3 and 30 bytes, the runs
    // at 22 and 26 are read and the third, which would end at 34, is left out.
    for (size_t i = 0; i < count && static_cast<size_t>(ofs) + 2 + 4 * i + 4 <= DataSize(); ++i) {
      const size_t at = static_cast<size_t>(ofs) + 2 + 4 * i;
      result.rtf_runs.push_back({GetU16At(at), GetU16At(at + 2)});
    }
  }
  return result;
}

std::unique_ptr<BaseRecord> RStringRecord::DoCopyTo() const { return std::make_unique<RStringRecord>(*this); }

}  // namespace xls::biff
