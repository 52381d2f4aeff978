#pragma once
// The writer of the shared string table's records: the strings, in their
// final order, go into SST and CONTINUE records of at most 8224 body bytes
// through one fixed record buffer; without an output stream it only counts
// what it would write. Both modes take the same decisions, so a size asked
// for first cannot drift from the bytes written later. Used by the table in
// memory and by the one that spills.

#include <array>
#include <cstdint>

#include "xls/biff/record_ids.h"
#include "xls/common/byte_stream.h"

namespace xls::model {

// The header of an encoded string (2-byte length form).
struct StringLayout {
  uint16_t length = 0;
  uint8_t flags = 0;
  uint16_t runs = 0;
  uint32_t far_east_size = 0;
  size_t header_size = 3;
  bool wide() const;
  size_t chars_size() const { return size_t{length} * (wide() ? 2 : 1); }
  // The whole encoded string, header included.
  size_t total() const;
};
StringLayout ParseString(const uint8_t* p);

// Where a string was written, for the EXTSST index.
struct SSTStringPosition {
  uint32_t stream_position = 0;
  uint16_t record_offset = 0;  // within its SST/CONTINUE record, header counted
};

// EXTSST's shape for a number of strings.
struct ExtSSTBuckets {
  int32_t per_bucket;
  int32_t count;
  explicit ExtSSTBuckets(int32_t strings);
  int64_t RecordSize() const { return 6 + 8 * int64_t{count}; }
};

class SSTWriter {
 public:
  static constexpr int kRecordBufferSize = 8228;  // 4 header bytes and the largest body

  // `out` null: counting only.
  explicit SSTWriter(ByteWriter* out);

  void Begin(uint32_t total, uint32_t unique);
  // `s`: an encoded string with its 2-byte length.
  SSTStringPosition WriteString(const uint8_t* s);
  // Writes the last record; returns the bytes of all SST/CONTINUE records.
  int64_t Finish();

 private:
  int Free() const { return kRecordBufferSize - used_; }
  bool Counting() const { return out_ == nullptr; }
  void Put(const uint8_t* bytes, size_t count);
  void PutInPieces(const uint8_t* bytes, size_t count);
  void PutChars(const uint8_t* chars, bool wide, int32_t length, int option_pos);
  void Flush();

  ByteWriter* out_;
  std::array<uint8_t, kRecordBufferSize> buffer_{};
  int used_ = 0;
  int64_t record_start_ = 0;
  int64_t written_ = 0;
};

// The EXTSST record: `position(i)` gives the i-th string's position.
template <typename PositionOf>
void WriteExtSST(ByteWriter& out, int32_t strings, PositionOf position) {
  const ExtSSTBuckets b(strings);
  out.Write16(biff::kIdExtSst);
  out.Write16(static_cast<uint16_t>(2 + 8 * b.count));
  out.Write16(static_cast<uint16_t>(b.per_bucket));
  for (int32_t i = 0; i < b.count; ++i) {
    const SSTStringPosition p = position(i * b.per_bucket);
    out.Write32(p.stream_position);
    out.Write16(p.record_offset);
    out.Write16(0);
  }
}

}  // namespace xls::model
