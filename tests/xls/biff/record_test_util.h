#pragma once
// Helpers shared by the record-layer tests: build record bytes, save a record
// or a list to memory, and check that a reported size equals the bytes written.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "xls/biff/record_factory.h"
#include "xls/biff/record_list.h"
#include "xls/biff/records.h"
#include "xls/common/byte_stream.h"
#include "xls/common/xls_error.h"

namespace xls::biff::testing {

using Bytes = std::vector<uint8_t>;

// Header + body of one record as it stands in a stream.
inline Bytes RecordBytes(uint16_t id, const Bytes& body) {
  Bytes out = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(body.size()),
               static_cast<uint8_t>(body.size() >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Save(BaseRecord& record) {
  MemoryWriter writer;
  record.SaveToStream(writer);
  return writer.Take();
}

inline Bytes Save(const BaseRecordList& list) {
  MemoryWriter writer;
  list.SaveToStream(writer);
  return writer.Take();
}

// Saves `record` and checks that TotalSize equals the bytes written; returns them.
inline Bytes SaveChecked(BaseRecord& record) {
  const int64_t expected = record.TotalSize();
  Bytes bytes = Save(record);
  EXPECT_EQ(expected, static_cast<int64_t>(bytes.size())) << "record id 0x" << std::hex << record.Id();
  return bytes;
}

// The first zero-filled body of the sizes tried, longest first, that the
// factory's class for `id` accepts (cell classes check their sizes); empty
// when it accepts none.
inline Bytes AcceptedBody(uint16_t id) {
  for (size_t size : {40, 42, 30, 24, 20, 18, 16, 14, 12, 10, 8, 6, 4}) {
    Bytes body(size, 0);
    body[1] = 0x06;  // a valid BOF version; harmless elsewhere
    body[2] = 0x03;
    try {
      CreateRecord(id, body);
      return body;
    } catch (const XlsError&) {
    }
  }
  return {};
}

// Reads `count` records of `stream` with the look-ahead reader; `header` ends
// as the look-ahead after the last one.
inline std::vector<std::unique_ptr<BaseRecord>> ReadRecords(const Bytes& stream, size_t count,
                                                            RecordHeader* header_out = nullptr) {
  MemoryReader reader(stream);
  std::vector<std::unique_ptr<BaseRecord>> records;
  RecordHeader header = ReadRecordHeader(reader);
  for (size_t i = 0; i < count; ++i) records.push_back(ReadRecord(reader, header));
  if (header_out != nullptr) *header_out = header;
  return records;
}

}  // namespace xls::biff::testing
