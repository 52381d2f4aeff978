/*
 * Converts between a sheet's MERGECELLS records and one plain list of cell ranges. Reading joins
 * the ranges of all such records; writing drops those records and inserts freshly built ones, so
 * the list handed to the writer must be the whole set, not just the additions. The overlap test
 * works on two ranges alone and touches no record.
 */
#include "xls/model/merged_cells.h"

#include <algorithm>
#include <memory>

#include "xls/biff/cell_merging_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"

namespace xls::model {
namespace {

constexpr size_t kRangeBytes = 8;

// The body is a 16-bit count followed by 8 bytes per range. The caller keeps first + count within
// `merged`.
std::unique_ptr<biff::BaseRecord> MakeRecord(const std::vector<biff::CellRange>& merged, size_t first,
                                             size_t count) {
  std::vector<uint8_t> body(2 + count * kRangeBytes);
  PutU16(body.data(), static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const biff::CellRange& r = merged[first + i];
    uint8_t* p = body.data() + 2 + i * kRangeBytes;
    PutU16(p, static_cast<uint16_t>(r.top));
    PutU16(p + 2, static_cast<uint16_t>(r.bottom));
    PutU16(p + 4, static_cast<uint16_t>(r.left));
    PutU16(p + 6, static_cast<uint16_t>(r.right));
  }
  return std::make_unique<biff::CellMergingRecord>(biff::kIdMergeCells, biff::RecordBody(body));
}

}  // namespace

std::vector<biff::CellRange> ReadMergedRanges(const biff::BaseRecordList& ranges) {
  std::vector<biff::CellRange> merged;
  for (int i = 0; i < ranges.Count(); ++i) {
    const biff::BaseRecord& record = *ranges[i];
    if (record.Id() != biff::kIdMergeCells) continue;
    const int count = GetU16(record.Body(), 0);
    // The count comes from the file, so it is checked against the body before an entry is read: 3
    // ranges need 2 + 3 * 8 = 26 bytes.
    if (2 + static_cast<size_t>(count) * kRangeBytes > record.DataSize()) ThrowFileInvalid();
    for (int k = 0; k < count; ++k) {
      const size_t at = 2 + static_cast<size_t>(k) * kRangeBytes;
      biff::CellRange r;
      r.top = GetU16(record.Body(), at);
      r.bottom = GetU16(record.Body(), at + 2);
      r.left = GetU16(record.Body(), at + 4);
      r.right = GetU16(record.Body(), at + 6);
      merged.push_back(r);
    }
  }
  return merged;
}

void WriteMergedRanges(biff::BaseRecordList& ranges, const std::vector<biff::CellRange>& merged) {
  // Build the new records first: nothing below can fail once the old ones go.
  std::vector<std::unique_ptr<biff::BaseRecord>> records;
  for (size_t first = 0; first < merged.size(); first += kMaxMergedRangesPerRecord) {
    records.push_back(MakeRecord(merged, first,
                                 std::min<size_t>(kMaxMergedRangesPerRecord, merged.size() - first)));
  }
  int place = -1;
  // Going backwards keeps the indexes still to visit valid after a deletion and leaves `place` at
  // the lowest one deleted.
  for (int i = ranges.Count() - 1; i >= 0; --i) {
    if (ranges[i]->Id() != biff::kIdMergeCells) continue;
    ranges.Delete(i);
    place = i;
  }
  if (place < 0) place = 0;
  for (auto& record : records) ranges.Insert(place++, std::move(record));
}

// Bounds are inclusive, so columns 1 to 3 and 3 to 5 do share column 3.
bool RangesOverlap(const biff::CellRange& a, const biff::CellRange& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace xls::model
