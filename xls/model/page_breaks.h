#pragma once
// A worksheet's page breaks: HORIZONTALPAGEBREAKS (0x001B) and
// VERTICALPAGEBREAKS (0x001A) hold a count (u16) and 6 bytes a break: the
// first row (column) after the break, then the span of columns (rows) it
// covers. Kept as loaded until a break is added or removed.

#include <cstdint>
#include <vector>

#include "xls/biff/record_list.h"

namespace xls::model {

// Most breaks a sheet keeps of one kind.
inline constexpr int kMaxPageBreaks = 1026;

struct PageBreak {
  uint16_t position = 0;  // 0-based row (column) after the break
  uint16_t first = 0;
  uint16_t last = 0;
  bool operator==(const PageBreak&) const = default;
};

// The breaks of every record of `list`, in file order. A count beyond the
// body fails with "Error reading Excel records. File invalid".
std::vector<PageBreak> ReadPageBreaks(const biff::BaseRecordList& list);
// Replaces the records of `list` by one record `id` holding `breaks`, sorted
// by position (none when empty).
void WritePageBreaks(biff::BaseRecordList& list, uint16_t id, std::vector<PageBreak> breaks);

}  // namespace xls::model
