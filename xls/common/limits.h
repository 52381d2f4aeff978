#pragma once
// The size of a BIFF8 sheet. The engine counts rows and columns from 0
// inside; the facade counts them from 1, so its last row is kRowCount.

namespace xls {

inline constexpr int kRowCount = 65536;
inline constexpr int kColCount = 256;
// The last row and column, counted from 0.
inline constexpr int kMaxRow = kRowCount - 1;
inline constexpr int kMaxCol = kColCount - 1;

}  // namespace xls
