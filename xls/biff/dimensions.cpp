/*
 * Converts the used area of a sheet between inclusive cell ranges, the DIMENSIONS body and the
 * written record. Read and Write must keep the same field order.
 */
#include "xls/biff/dimensions.h"

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"

namespace xls::biff {

Dimensions Dimensions::OfRange(const CellRange& range) {
  Dimensions dim;
  dim.first_row = static_cast<uint32_t>(range.top);
  // The stored end is exclusive: rows 0 to 9 give 10, and a last row of 65535 gives 65536, which
  // needs the 32-bit field.
  dim.last_row_plus1 = static_cast<uint32_t>(range.bottom + 1);
  dim.first_col = static_cast<uint16_t>(range.left);
  dim.last_col_plus1 = static_cast<uint16_t>(range.right + 1);
  return dim;
}

Dimensions Dimensions::Read(const uint8_t* body) {
  Dimensions dim;
  dim.first_row = GetU32(body);
  dim.last_row_plus1 = GetU32(body + 4);
  dim.first_col = GetU16(body + 8);
  dim.last_col_plus1 = GetU16(body + 10);
  dim.reserved = GetU16(body + 12);
  return dim;
}

void Dimensions::Write(ByteWriter& out) const {
  out.Write16(kIdDimensions);
  // The length excludes the 4-byte header; the five fields below add up to 14.
  out.Write16(static_cast<uint16_t>(kBodySize));
  out.Write32(first_row);
  out.Write32(last_row_plus1);
  out.Write16(first_col);
  out.Write16(last_col_plus1);
  out.Write16(reserved);
}

}  // namespace xls::biff
