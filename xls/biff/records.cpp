/*
 * Reads, holds, copies and writes the records of the workbook stream. The reader works one header
 * ahead: ReadRecord takes a header already consumed, reads its body, chains the CONTINUE records,
 * attaches or checks a follower, and leaves the next header for the following call. Each record
 * owns its body and its chain, and saving walks both in the same order, so the size methods must
 * change together with the save methods. ReadRecordMem and ReadRecordStr walk that chain with a
 * record pointer and offset that the caller keeps between calls.
 */
#include "xls/biff/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "xls/biff/record_factory.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

// DataSize casts the body length to 16 bits, so a body of 65536 bytes would be written with size 0
// and the reader would take its content for headers.
constexpr size_t kMaxBodySize = std::numeric_limits<uint16_t>::max();

[[noreturn]] void ThrowReadingRecord() { throw XlsError(std::string(messages::kErrorReadingRecord)); }

}  // namespace

// ---------------------------------------------------------------- BaseRecord

BaseRecord::BaseRecord(uint16_t id, RecordBody data) : id_(id), data_(std::move(data)) {
  // Tests data_ and not the parameter, which has already been moved from.
  XlsAssert(data_.size() <= kMaxBodySize, "Record body above 65535 bytes");
}

// Copies only the base part; a subclass's copy constructor adds its own fields, and DoCopyTo picks
// the class.
BaseRecord::BaseRecord(const BaseRecord& other) : id_(other.id_), data_(other.data_) {
  // Copy the chain without recursion: it can be long in a hostile file.
  std::unique_ptr<ContinueRecord>* tail = &continue_;
  for (const ContinueRecord* c = other.continue_.get(); c != nullptr; c = c->continue_.get()) {
    *tail = std::make_unique<ContinueRecord>(c->id_, c->data_);
    // Moves on to the empty slot of the link just made, so the next copy lands behind it and the
    // order is kept.
    tail = &(*tail)->continue_;
  }
}

// The move takes the rest of the chain out of a link before that link is freed, so each one is
// destroyed with an empty continue_.
BaseRecord::~BaseRecord() {
  // Free the chain iteratively so that a long chain cannot exhaust the stack.
  std::unique_ptr<ContinueRecord> next = std::move(continue_);
  while (next) next = std::move(next->continue_);
}

void BaseRecord::SetData(RecordBody data) {
  // Checked before the old body is replaced, so a refused body leaves the record unchanged. The
  // CONTINUE chain stays as it was.
  XlsAssert(data.size() <= kMaxBodySize, "Record body above 65535 bytes");
  data_ = std::move(data);
}

void BaseRecord::AddContinue(std::unique_ptr<ContinueRecord> next) {
  // To extend a chain, call this on its last link, as ReadContinues does.
  if (continue_) throw XlsError(std::string(messages::kMoreThanOneContinue));
  continue_ = std::move(next);
}

std::unique_ptr<BaseRecord> BaseRecord::CopyTo(const BaseRecord* record) {
  return record == nullptr ? nullptr : record->DoCopyTo();
}

// A subclass without its own override would be copied as a plain BaseRecord and lose its
// behaviour.
std::unique_ptr<BaseRecord> BaseRecord::DoCopyTo() const { return std::make_unique<BaseRecord>(*this); }

void BaseRecord::SaveDataToStream(ByteWriter& workbook, const uint8_t* data) const {
  const uint16_t size = DataSize();
  // Cell and row records are small: header and body go out in one write.
  constexpr size_t kJoinedWriteLimit = 60;
  // A 10-byte body, for example, goes out as one 14-byte write. The buffer has room for the
  // largest joined case, 4 + 60 bytes.
  if (size <= kJoinedWriteLimit) {
    uint8_t record[4 + kJoinedWriteLimit];
    PutU16(record, id_);
    PutU16(record + 2, size);
    // An empty body may have a null data pointer, which memcpy must not be given even for 0 bytes.
    if (size > 0) std::memcpy(record + 4, data, size);
    workbook.WriteRaw(record, 4 + size);
    return;
  }
  workbook.Write16(id_);
  workbook.Write16(size);
  workbook.WriteRaw(data, size);
}

void BaseRecord::SaveContinueToStream(ByteWriter& workbook) const {
  for (const ContinueRecord* c = continue_.get(); c != nullptr; c = c->continue_.get()) {
    // Writes only this link's header and body. Calling its SaveToStream instead would write the
    // rest of the chain again at every link.
    c->SaveDataToStream(workbook, c->data_.data());
  }
}

int64_t BaseRecord::ContinueTotalSize() const {
  int64_t size = 0;
  for (const ContinueRecord* c = continue_.get(); c != nullptr; c = c->continue_.get()) {
    // Each link has its own 4-byte header: bodies of 100 and 20 bytes count 104 + 24 = 128.
    size += 4 + static_cast<int64_t>(c->data_.size());
  }
  return size;
}

void BaseRecord::SaveToStream(ByteWriter& workbook) {
  SaveDataToStream(workbook, data_.data());
  SaveContinueToStream(workbook);
}

int64_t BaseRecord::TotalSize() const { return 4 + static_cast<int64_t>(data_.size()) + ContinueTotalSize(); }

int64_t BaseRecord::TotalSizeNoHeaders() const {
  int64_t size = static_cast<int64_t>(data_.size());
  for (const ContinueRecord* c = continue_.get(); c != nullptr; c = c->continue_.get()) {
    size += static_cast<int64_t>(c->data_.size());
  }
  return size;
}

void BaseRecord::AttachFollower(std::unique_ptr<BaseRecord> /*follower*/) { ThrowFileInvalid(); }


void BaseRecord::SetU16At(size_t offset, uint16_t value) {
  // The check must come before the pointer is formed. The write stays inside the body, so its size
  // and the list totals do not change.
  CheckRange(data_.size(), offset, 2);
  PutU16(data_.data() + offset, value);
}
void BaseRecord::SetU32At(size_t offset, uint32_t value) {
  CheckRange(data_.size(), offset, 4);
  PutU32(data_.data() + offset, value);
}
void BaseRecord::SetDoubleAt(size_t offset, double value) {
  CheckRange(data_.size(), offset, 8);
  PutDouble(data_.data() + offset, value);
}

// ------------------------------------------------------------ ContinueRecord

ContinueRecord::ContinueRecord(RecordBody data) : BaseRecord(kIdContinue, std::move(data)) {}

std::unique_ptr<BaseRecord> ContinueRecord::DoCopyTo() const { return std::make_unique<ContinueRecord>(*this); }

// -------------------------------------------------------------- IgnoreRecord

void IgnoreRecord::SaveToStream(ByteWriter& /*workbook*/) {}
// Must stay 0 to match the empty SaveToStream, whatever body or chain was read.
int64_t IgnoreRecord::TotalSize() const { return 0; }
int64_t IgnoreRecord::TotalSizeNoHeaders() const { return 0; }
std::unique_ptr<BaseRecord> IgnoreRecord::DoCopyTo() const { return std::make_unique<IgnoreRecord>(*this); }

// ------------------------------------------------------------- SubListRecord

SubListRecord::SubListRecord(BaseRecordList* sub_list) : BaseRecord(0, {}), sub_list_(sub_list) {}

std::unique_ptr<SubListRecord> SubListRecord::CreateAndAssign(BaseRecordList* sub_list) {
  return std::make_unique<SubListRecord>(sub_list);
}

void SubListRecord::SaveToStream(ByteWriter& workbook) {
  // A null list is allowed and writes nothing.
  if (sub_list_ != nullptr) sub_list_->SaveToStream(workbook);
}

int64_t SubListRecord::TotalSize() const { return 0; }
int64_t SubListRecord::TotalSizeNoHeaders() const { return 0; }

// The list must outlive both the original and the copy for as long as either may be saved.
std::unique_ptr<BaseRecord> SubListRecord::DoCopyTo() const { return std::make_unique<SubListRecord>(*this); }

// ---------------------------------------------------------- BaseRowColRecord

BaseRowColRecord::BaseRowColRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {
  // The limit is 2 + 2 = 4 bytes, enough for Row and Column to be read from the new record without
  // a range failure.
  if (DataSize() < kColumnOffset + 2) ThrowInvalidRecord(id);
}

void BaseRowColRecord::ArrangeInsertRowsAndCols(int32_t insert_row_pos, int32_t insert_row_count,
                                                int32_t insert_col_pos, int32_t insert_col_count) {
  // With 3 rows inserted at row 10, row 10 becomes 13 and row 9 stays. The sum is made in 64 bits
  // so that a large count cannot overflow before the clamp; row 65534 plus 3 ends at 65535.
  if (insert_row_count != 0 && Row() >= insert_row_pos) {
    SetRow(static_cast<uint16_t>(std::clamp<int64_t>(int64_t{Row()} + insert_row_count, 0, 65535)));
  }
  // The last column is 255, so column 254 plus 3 gives 255.
  if (insert_col_count != 0 && Column() >= insert_col_pos) {
    SetColumn(static_cast<uint16_t>(std::clamp<int64_t>(int64_t{Column()} + insert_col_count, 0, 255)));
  }
}

void BaseRowColRecord::ArrangeCopyRowsAndCols(int32_t row_offset, int32_t col_offset) {
  // Unlike an insertion, the shift has no position test: the record moves wherever it stands.
  SetRow(static_cast<uint16_t>(std::clamp<int64_t>(int64_t{Row()} + row_offset, 0, 65535)));
  SetColumn(static_cast<uint16_t>(std::clamp<int64_t>(int64_t{Column()} + col_offset, 0, 255)));
}

int64_t BaseRowColRecord::FixTotalSize(bool /*needs_recalc*/) { return TotalSize(); }

std::unique_ptr<BaseRecord> BaseRowColRecord::DoCopyTo() const { return std::make_unique<BaseRowColRecord>(*this); }

// ---------------------------------------------------------------- CellRecord

CellRecord::CellRecord(uint16_t id, RecordBody data) : BaseRowColRecord(id, std::move(data)) {}

RecordBody CellRecord::NewCellData(uint16_t data_size, uint16_t row, uint16_t col, uint16_t xf) {
  // A smaller data_size is raised to 6 so that the three header fields fit. A size of 14 leaves 8
  // zero bytes for the value.
  RecordBody data = RecordBody::Zeros(std::max<uint16_t>(data_size, kValueOffset));
  PutU16(data.data() + kRowOffset, row);
  PutU16(data.data() + kColumnOffset, col);
  PutU16(data.data() + kXfIndexOffset, xf);
  return data;
}

Variant CellRecord::GetValue() const { return Variant(); }
void CellRecord::SetValue(const Variant& /*value*/) {}
// By default a cell does not join. SaveFirstMul then writes it whole, so SaveMidMul and
// SaveLastMul have nothing to add.
bool CellRecord::CanJoinNext(const CellRecord* /*next_record*/, int32_t /*max_col*/) const { return false; }
void CellRecord::SaveFirstMul(ByteWriter& workbook, int32_t /*joined_record_size*/) { SaveToStream(workbook); }
void CellRecord::SaveMidMul(ByteWriter& /*workbook*/) {}
void CellRecord::SaveLastMul(ByteWriter& /*workbook*/) {}
int64_t CellRecord::TotalSizeFirst() const { return TotalSize(); }
int64_t CellRecord::TotalSizeMid() const { return TotalSize(); }
int64_t CellRecord::TotalSizeLast() const { return TotalSize(); }

std::unique_ptr<BaseRecord> CellRecord::DoCopyTo() const { return std::make_unique<CellRecord>(*this); }

// ------------------------------------------------------------ record reading

RecordHeader ReadRecordHeader(ByteReader& data_stream) {
  RecordHeader header;
  // One to three stray bytes at the end also count as the end and are left unread.
  if (data_stream.NextEof(3)) {
    header.id = kIdEof;
    header.size = 0;
    return header;
  }
  uint8_t bytes[4];
  data_stream.ReadMem(bytes, 4);
  // Bytes 09 08 10 00 give id 0x0809 and size 16.
  header.id = GetU16(bytes);
  header.size = GetU16(bytes + 2);
  return header;
}

namespace {

std::vector<uint8_t> ReadBody(ByteReader& data_stream, uint16_t size) {
  std::vector<uint8_t> body(size);
  if (size > 0) data_stream.ReadMem(body.data(), size);
  return body;
}

// Attaches every CONTINUE directly after the record, in stream order.
void ReadContinues(ByteReader& data_stream, BaseRecord& record, RecordHeader& record_header) {
  // Each CONTINUE hangs on the one before it, since a record accepts just one directly.
  BaseRecord* last = &record;
  while (record_header.id == kIdContinue) {
    auto next = std::make_unique<ContinueRecord>(ReadBody(data_stream, record_header.size));
    ContinueRecord* next_ptr = next.get();
    last->AddContinue(std::move(next));
    last = next_ptr;
    // Read only after the body, when the stream stands at the next header. The loop ends with that
    // header in the caller's hands.
    record_header = ReadRecordHeader(data_stream);
  }
}

}  // namespace

std::unique_ptr<BaseRecord> ReadRecord(ByteReader& data_stream, RecordHeader& record_header) {
  // The body must be consumed before the next header can be read. If creation throws,
  // record_header still describes this record.
  std::unique_ptr<BaseRecord> record = CreateRecord(record_header.id, ReadBody(data_stream, record_header.size));
  record_header = ReadRecordHeader(data_stream);
  ReadContinues(data_stream, *record, record_header);

  // The followers are checked after the CONTINUE chain too: a TABLE or ARRAY
  // let through there would be kept on its own and written where no reader,
  // this one included, accepts it.
  switch (record_header.id) {
    case kIdTable:
    case kIdArray:
      if (record->Id() != kIdFormula) ThrowFileInvalid();
      // The nested call reads the follower with its own CONTINUE records and moves record_header
      // past it. It goes no deeper, because a second TABLE or ARRAY there would follow a record
      // that is not a FORMULA and fail.
      record->AttachFollower(ReadRecord(data_stream, record_header));
      break;
    case kIdHLinkTooltip:
      if (record->Id() != kIdHLink) ThrowFileInvalid();
      record->AttachFollower(ReadRecord(data_stream, record_header));
      break;
    // Only the predecessor is checked; the STRING header stays in record_header for the next call.
    case kIdString:
      switch (record->Id()) {
        case kIdFormula:
        case kIdShrFmla:
        case kIdArray:
        case kIdTable:
          break;
        default:
          ThrowFileInvalid();
      }
      break;
    default:
      break;
  }
  return record;
}

// Reading 5 bytes at offset 8 of a 10-byte body takes 2 bytes there and 3 from the CONTINUE,
// leaving record on the CONTINUE and ofs at 3.
void ReadRecordMem(const BaseRecord*& record, int32_t& ofs, int32_t count, void* dest) {
  auto* out = static_cast<uint8_t*>(dest);
  if (count < 0) ThrowReadingRecord();
  while (true) {
    if (record == nullptr || ofs < 0 || ofs > record->DataSize()) ThrowReadingRecord();
    // Moves on only when bytes are still wanted, so a read that ends exactly at a record's end
    // leaves ofs there. Empty CONTINUE records are passed over by looping again.
    if (ofs == record->DataSize() && count > 0) {
      record = record->Continue();
      if (record == nullptr) ThrowReadingRecord();
      ofs = 0;
      continue;
    }
    const int32_t available = record->DataSize() - ofs;
    const int32_t now = std::min(available, count);
    // A null dest keeps out null, so skipping advances ofs and count without copying.
    if (out != nullptr && now > 0) {
      std::memcpy(out, record->Data().data() + ofs, static_cast<size_t>(now));
      out += now;
    }
    ofs += now;
    count -= now;
    if (count == 0) return;
  }
}

// On entry ofs must point at the first character and wide must hold the width given by the
// string's own option byte, which is not read here.
void ReadRecordStr(const BaseRecord*& record, int32_t& ofs, int32_t char_count, bool& wide, std::string& short_data,
                   std::u16string& wide_data) {
  short_data.clear();
  wide_data.clear();
  if (char_count < 0) ThrowReadingRecord();
  if (wide) {
    wide_data.reserve(static_cast<size_t>(char_count));
  } else {
    short_data.reserve(static_cast<size_t>(char_count));
  }
  // Width of the bytes being read, while wide is the width of the result. They differ when an
  // 8-bit segment follows a 16-bit one.
  bool segment_wide = wide;
  int32_t chars_read = 0;
  while (chars_read < char_count) {
    if (record == nullptr || ofs < 0 || ofs > record->DataSize()) ThrowReadingRecord();
    if (ofs == record->DataSize()) {
      // A continued string restarts with a fresh option byte.
      record = record->Continue();
      if (record == nullptr || record->DataSize() < 1) ThrowReadingRecord();
      // Bit 0 of the option byte set means two bytes a character in this segment.
      segment_wide = (record->Data()[0] & 0x01) != 0;
      ofs = 1;
      if (segment_wide && !wide) {
        wide_data.reserve(static_cast<size_t>(char_count));
        // Going through unsigned char keeps high characters intact: 0xE9 becomes 0x00E9 and not
        // 0xFFE9.
        for (unsigned char c : short_data) wide_data.push_back(static_cast<char16_t>(c));
        short_data.clear();
        wide = true;
      }
      // Checks the new record afresh, since it may hold nothing but its option byte.
      continue;
    }
    const int width = segment_wide ? 2 : 1;
    const int32_t available_chars = (record->DataSize() - ofs) / width;
    // A character cut by the record end cannot be read (and would never end the loop).
    if (available_chars == 0) ThrowReadingRecord();
    const int32_t now = std::min(available_chars, char_count - chars_read);
    const uint8_t* p = record->Data().data() + ofs;
    if (segment_wide) {
      for (int32_t i = 0; i < now; ++i) wide_data.push_back(static_cast<char16_t>(GetU16(p + 2 * i)));
    } else if (wide) {
      // The result is already 16-bit, so each byte is zero-extended; the characters must not go to
      // short_data any more.
      for (int32_t i = 0; i < now; ++i) wide_data.push_back(static_cast<char16_t>(p[i]));
    } else {
      short_data.append(reinterpret_cast<const char*>(p), static_cast<size_t>(now));
    }
    // Counts bytes here and characters below. For 4 characters with 2 in an 8-bit record and 2 in
    // a 16-bit CONTINUE, ofs ends at 1 + 2 * 2 = 5.
    ofs += now * width;
    chars_read += now;
  }
}

}  // namespace xls::biff
