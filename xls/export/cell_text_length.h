#pragma once
// The longest text a worksheet cell holds, and the cut of a longer one, for
// texts that come from stored data: one over-long value must not make the
// whole export fail. The engine itself still refuses a string that is too
// long for its record.

#include <cstddef>
#include <string>

namespace xls::exporter {

// UTF-16 units (as BIFF8 counts a string's characters) a cell's text may hold.
inline constexpr std::size_t kMaxCellTextLength = 32767;

// `utf8` unchanged when it fits a cell; else its first kMaxCellTextLength
// UTF-16 units, one fewer when the last would split a surrogate pair.
// Bytes that are no valid UTF-8 count, and come out, as the engine stores
// them: one U+FFFD each.
std::string CutToCellTextLength(std::string utf8);

}  // namespace xls::exporter
