#pragma once
// The layout of DIMENSIONS (0x0200), known only here: first row u32, last
// row + 1 u32, first column u16, last column + 1 u16, reserved u16. Loading
// reads it into this type and saving writes this type.

#include <cstddef>
#include <cstdint>

#include "xls/common/byte_stream.h"

namespace xls::biff {

struct CellRange;

struct Dimensions {
  static constexpr size_t kBodySize = 14;
  // The record with its 4-byte header.
  static constexpr int kRecordSize = 4 + static_cast<int>(kBodySize);

  uint32_t first_row = 0;
  uint32_t last_row_plus1 = 0;
  uint16_t first_col = 0;
  uint16_t last_col_plus1 = 0;
  uint16_t reserved = 0;

  // The extent of a used range (inclusive bounds); an empty range
  // (bottom < top) gives last row + 1 = first row.
  static Dimensions OfRange(const CellRange& range);
  // Reads a body of at least kBodySize bytes.
  static Dimensions Read(const uint8_t* body);
  // Writes the whole record, header included.
  void Write(ByteWriter& out) const;
};

}  // namespace xls::biff
