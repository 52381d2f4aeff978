#pragma once
// Excel 5.0/95 workbooks (BIFF5, BOF version 0x0500, stream "Book") read by
// turning their stream into a BIFF8 one, which the engine then loads as any
// other, and saves as a "Workbook" stream.
//
// Carried over: the globals' FONT, FORMAT, XF (fonts, number formats,
// alignment, borders, fill, protection), STYLE, PALETTE, BOUNDSHEET,
// WINDOW1, date mode and calculation settings; in worksheets the cells
// (LABEL, RSTRING as plain text, RK, NUMBER, MULRK, BLANK, MULBLANK,
// BOOLERR), FORMULA cells as their cached values, ROW, COLINFO, DIMENSIONS,
// WINDOW2, the default sizes, panes, selection, margins and page setup;
// the defined names with the references to this workbook's sheets that
// they hold (biff5_names.h), written before the globals' EOF.
// 8-bit texts are read through the workbook's CODEPAGE with iconv.
// Left out, each kind named once in the warnings: names whose formulas
// cannot be carried over (each named, with why), external names and
// references to other workbooks, formula expressions (the cached value
// stays), headers and footers, comments, drawings and objects, charts and
// macro or module sheets (each kept as an empty worksheet, so the sheet
// list stays as it was), and any other record.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xls::biff {

// BOF version of Excel 5.0/95 workbooks.
inline constexpr uint16_t kBiff5Version = 0x0500;

// Whether `stream` starts with a BOF of version 0x0500.
bool IsBiff5Stream(std::span<const uint8_t> stream);

struct Biff5Conversion {
  std::vector<uint8_t> stream;        // the BIFF8 records
  std::vector<std::string> left_out;  // what was left out, one line per kind
};

// The BIFF8 stream of a BIFF5 one. A record too short for its kind fails
// with "Error reading Excel records. File invalid".
Biff5Conversion ConvertBiff5Stream(std::span<const uint8_t> stream);

}  // namespace xls::biff
