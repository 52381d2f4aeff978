#pragma once
// A worksheet's merged ranges, kept in MERGECELLS records among the sheet's
// range records (merged cells and conditional formats in file order). The
// records are read on demand and written anew only when the set changes,
// so a sheet nobody merges on keeps its bytes.

#include <vector>

#include "xls/biff/record_list.h"
#include "xls/biff/records.h"

namespace xls::model {

// Most ranges one MERGECELLS record is written with: half of what the
// largest record body would hold, the size readers of this format expect.
inline constexpr int kMaxMergedRangesPerRecord = 513;

// The merged ranges of every MERGECELLS record of `ranges`, in file order
// (0-based, inclusive). A count beyond the body fails with
// "Error reading Excel records. File invalid".
std::vector<biff::CellRange> ReadMergedRanges(const biff::BaseRecordList& ranges);

// Replaces the MERGECELLS records of `ranges` by as many records as `merged`
// needs, placed where the first one was (else first in the list); other
// records keep their order.
void WriteMergedRanges(biff::BaseRecordList& ranges, const std::vector<biff::CellRange>& merged);

// Whether the two ranges share a cell.
bool RangesOverlap(const biff::CellRange& a, const biff::CellRange& b);

}  // namespace xls::model
