/*
 * Keeps a formula cell together with the records attached to it and writes them out as one group.
 * The attach methods take ownership, and GetValue decodes the cached result, turning to the STRING
 * record when it is a text. SaveToStream and TotalSize must cover the same records, or the
 * computed size would differ from the bytes written.
 */
#include "xls/biff/formula_record.h"

#include "xls/biff/bool_err_record.h"
#include "xls/biff/cell_record_checks.h"
#include "xls/common/little_endian.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

#include <algorithm>

namespace xls::biff {

namespace {


// Writes a record as loaded (header, body, CONTINUE chain), whatever its
// class does on its own: a STRING record writes nothing by itself.
void WriteAsLoaded(ByteWriter& workbook, const BaseRecord& record) {
  workbook.Write16(record.Id());
  workbook.Write16(record.DataSize());
  if (record.DataSize() > 0) workbook.WriteRaw(record.Data().data(), record.DataSize());
  if (record.Continue() != nullptr) record.Continue()->SaveToStream(workbook);
}

// Counterpart of WriteAsLoaded and must match it: a 10-byte body without CONTINUE records counts 4
// + 10 = 14.
int64_t SizeAsLoaded(const BaseRecord& record) {
  return 4 + static_cast<int64_t>(record.DataSize()) + (record.Continue() != nullptr ? record.Continue()->TotalSize() : 0);
}

// The text of a STRING record: u16 length, option byte, optional run count
// and far-east size, then the characters across CONTINUE records.
std::string StringRecordText(const BaseRecord& record) {
  const BaseRecord* current = &record;
  int32_t ofs = 0;
  uint8_t length_bytes[2];
  // Each read moves the record and offset on, so the order of the reads below must follow the
  // stored layout.
  ReadRecordMem(current, ofs, 2, length_bytes);
  const int32_t length = length_bytes[0] | (length_bytes[1] << 8);
  uint8_t options = 0;
  ReadRecordMem(current, ofs, 1, &options);
  // The run count and far-east size are only stepped over, to reach the characters.
  if ((options & 0x08) != 0) ReadRecordMem(current, ofs, 2, nullptr);
  if ((options & 0x04) != 0) ReadRecordMem(current, ofs, 4, nullptr);
  bool wide = (options & 0x01) != 0;
  std::string short_data;
  std::u16string wide_data;
  ReadRecordStr(current, ofs, length, wide, short_data, wide_data);
  if (!wide) {
    wide_data.clear();
    // Reading each char as unsigned keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (unsigned char c : short_data) wide_data.push_back(static_cast<char16_t>(c));
  }
  return Utf16ToUtf8(wide_data);
}

}  // namespace

FormulaRecord::FormulaRecord(uint16_t id, RecordBody data)
    : CellRecord(id, CheckedBody(id, std::move(data), kMinBodySize)) {}

// Copies deeply, because each record owns its attached ones; the followers keep their order.
FormulaRecord::FormulaRecord(const FormulaRecord& other)
    : CellRecord(other), string_record_(BaseRecord::CopyTo(other.string_record_.get())) {
  for (const auto& follower : other.followers_) followers_.push_back(follower->CopyTo());
}

Variant FormulaRecord::GetValue() const {
  // The marker overlays the top two bytes of the double. With 0xFFFF there the double would be a
  // NaN, so no ordinary number is mistaken for another kind.
  if (GetU16At(kResultMarkerOffset) != 0xFFFF) return Variant::Number(GetDoubleAt(kResultOffset));
  const uint8_t kind = Data()[kResultOffset];
  const uint8_t value = Data()[kResultValueOffset];
  switch (kind) {
    case 0:
      return Variant::Text(string_record_ != nullptr ? StringRecordText(*string_record_) : std::string());
    case 1:
      return Variant::Boolean(value != 0);
    case 2:
      return Variant::Text(std::string(BoolErrText(value)));
    // Kind 3 and unknown kinds both give an empty text.
    default:
      return Variant::Text(std::string());
  }
}

void FormulaRecord::AttachFollower(std::unique_ptr<BaseRecord> follower) {
  followers_.push_back(std::move(follower));
}

// Goes into the same list as AttachFollower, so follower indexes count both kinds.
void FormulaRecord::AttachSharedFormula(std::unique_ptr<BaseRecord> shared_formula) {
  followers_.push_back(std::move(shared_formula));
}

// The index must be from 0 to FollowerCount() - 1. Later followers move down by one, so remove
// several from the highest index down.
void FormulaRecord::RemoveFollower(int index) {
  followers_.erase(followers_.begin() + index);
}

void FormulaRecord::AttachStringRecord(std::unique_ptr<BaseRecord> string_record) {
  string_record_ = std::move(string_record);
}

void FormulaRecord::SaveToStream(ByteWriter& workbook) {
  CellRecord::SaveToStream(workbook);
  for (const auto& follower : followers_) follower->SaveToStream(workbook);
  if (string_record_ != nullptr) WriteAsLoaded(workbook, *string_record_);
}

int64_t FormulaRecord::TotalSize() const {
  int64_t total = CellRecord::TotalSize();
  for (const auto& follower : followers_) total += follower->TotalSize();
  if (string_record_ != nullptr) total += SizeAsLoaded(*string_record_);
  return total;
}

std::unique_ptr<FormulaRecord> FormulaRecord::CreateNew(uint16_t row, uint16_t col, uint16_t xf,
                                                       const std::vector<uint8_t>& rpn,
                                                       const std::vector<uint8_t>& extra) {
  const size_t size = kTokensOffset + rpn.size() + extra.size();
  constexpr size_t kMaxBody = 8224;  // a BIFF8 record's body without CONTINUE
  // Tested before the casts to 16 bits, so neither size can wrap. With 8000 token bytes, 202 extra
  // bytes just fit: 22 + 8000 + 202 = 8224.
  if (size > kMaxBody) ThrowInvalidRecord(kId);
  RecordBody body = NewCellData(static_cast<uint16_t>(size), row, col, xf);
  uint8_t* data = body.data();
  data[kResultOffset] = 3;  // an empty text result
  PutU16(data + kResultMarkerOffset, 0xFFFF);
  PutU16(data + kOptionsOffset, 0x0001);  // fAlwaysCalc
  // Counts the tokens alone; the extra data is what Expression() holds beyond this size.
  PutU16(data + kTokenSizeOffset, static_cast<uint16_t>(rpn.size()));
  std::copy(rpn.begin(), rpn.end(), data + kTokensOffset);
  std::copy(extra.begin(), extra.end(), data + kTokensOffset + rpn.size());
  return std::make_unique<FormulaRecord>(kId, std::move(body));
}

std::span<const uint8_t> FormulaRecord::Expression() const {
  // Bodies of 20 or 21 bytes pass the constructor but end before the tokens at 22. Without this
  // test the unsigned subtraction below would wrap to a huge length.
  if (DataSize() < kTokensOffset) return {};
  return std::span<const uint8_t>(Data().data() + kTokensOffset, static_cast<size_t>(DataSize()) - kTokensOffset);
}

std::unique_ptr<BaseRecord> FormulaRecord::DoCopyTo() const { return std::make_unique<FormulaRecord>(*this); }

}  // namespace xls::biff
