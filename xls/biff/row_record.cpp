/*
 * Keeps a row's settings directly in the bytes of a 16-byte body. Loading first fills a short body
 * up to full size, so that later accessors find each field, and the setters for format, hiding and
 * outline level change just their own bits of the shared options word. Saving can narrow the
 * column span to a given range.
 */
#include "xls/biff/row_record.h"

#include <algorithm>

#include "xls/common/little_endian.h"

namespace xls::biff {

std::vector<uint8_t> RowRecord::Complete(std::vector<uint8_t> data) {
  const size_t loaded = data.size();
  if (loaded < kBodySize) {
    data.resize(kBodySize, 0);
    // A default is used only if no byte of the field was loaded: a 12-byte body keeps its height
    // but gets standard options and XF word 15.
    if (loaded <= kHeightOffset) PutU16(data.data() + kHeightOffset, 255);
    if (loaded <= kOptionsOffset) PutU16(data.data() + kOptionsOffset, kStandardOptions);
    if (loaded <= kXfWordOffset) PutU16(data.data() + kXfWordOffset, 15);
  }
  return data;
}

RowRecord::RowRecord(uint16_t id, RecordBody data) : BaseRowColRecord(id, std::move(data)) {
  // The row check of the base ran on the loaded body; complete it now.
  if (Data().size() < kBodySize) SetData(Complete(Data().ToVector()));
  // Must follow the completion, since a body of 8 bytes or fewer has nothing at this offset.
  SetU16At(kZeroedOffset, 0);
}

std::unique_ptr<RowRecord> RowRecord::CreateStandard(int row) {
  RecordBody data = RecordBody::Zeros(kBodySize);
  PutU16(data.data() + kRowOffset, static_cast<uint16_t>(row));
  PutU16(data.data() + kHeightOffset, 255);
  PutU16(data.data() + kOptionsOffset, kStandardOptions);
  PutU16(data.data() + kXfWordOffset, 15);
  return std::make_unique<RowRecord>(kId, std::move(data));
}

void RowRecord::SetXF(uint16_t value) {
  // XF() returns 15 while bit 7 is clear, so the flag is set together with the word.
  SetOptions(Options() | 0x0080 | 0x0100);
  SetU16At(kXfWordOffset, value);
}

void RowRecord::Hide(bool value) {
  SetOptions(value ? (Options() | 0x0020) : (Options() & ~0x0020));
}

void RowRecord::SetRowOutlineLevel(int level) {
  // The old level is cleared first, or 2 followed by 5 would combine to 7.
  SetOptions(static_cast<uint16_t>((Options() & ~0x0007) | (level & 0x0007)));
}

void RowRecord::SaveRangeToStream(ByteWriter& data_stream, int min_col, int max_col) const {
  RecordBody body = Data();
  if (MinCol() < min_col) PutU16(body.data() + kFirstColumnOffset, static_cast<uint16_t>(min_col));
  // The stored end is one past the last column: with max_col 5, a stored 10 is written as 6.
  if (MaxCol() > max_col + 1) PutU16(body.data() + kLastColumnOffset, static_cast<uint16_t>(max_col + 1));
  SaveDataToStream(data_stream, body.data());
  SaveContinueToStream(data_stream);
}

std::unique_ptr<BaseRecord> RowRecord::DoCopyTo() const { return std::make_unique<RowRecord>(*this); }

}  // namespace xls::biff
