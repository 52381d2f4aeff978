#pragma once
// The in-memory description of a whole cell format (an XF record with its
// font and number format). See cell_font.h for the colour numbers.

#include <cstdint>
#include <string>

#include "xls/common/cell_font.h"

namespace xls {

// Stored by ordinal (0 to 13).
enum class BorderStyle : uint8_t {
  None, Thin, Medium, Dashed, Dotted, Thick, Double, Hair, MediumDashed, DashDot,
  MediumDashDot, DashDotDot, MediumDashDotDot, SlantedDashDot
};

// Which diagonals are drawn (0 to 3).
enum class DiagonalBorder : uint8_t { None, Down, Up, Both };

struct OneBorder {
  BorderStyle Style = BorderStyle::None;
  int32_t ColorIndex = 1;  // colour number
  bool operator==(const OneBorder&) const = default;
};

struct CellBorders {
  OneBorder Left, Right, Top, Bottom, Diagonal;
  DiagonalBorder DiagonalStyle = DiagonalBorder::None;
  bool operator==(const CellBorders&) const = default;
};

struct CellFill {
  uint8_t Pattern = 1;  // 1 no fill, 2 solid, 3 to 19 the BIFF8 patterns 2 to 18
  int32_t FgColorIndex = 57;  // colour numbers
  int32_t BgColorIndex = 58;
  bool operator==(const CellFill&) const = default;
};

enum class HAlign : uint8_t { General, Left, Center, Right, Fill, Justify, CenterAcrossSelection };
enum class VAlign : uint8_t { Top, Center, Bottom, Justify, Distributed };

struct CellFormat {
  CellFont Font;
  CellBorders Borders;
  std::string Format;  // number format text, UTF-8; empty means General
  CellFill FillPattern;
  HAlign HAlignment = HAlign::General;
  VAlign VAlignment = VAlign::Bottom;
  bool Locked = true;
  bool Hidden = false;
  int32_t Parent = 0;  // read only: an XF built from a CellFormat has parent 0
  bool WrapText = false;
  bool ShrinkToFit = false;
  uint8_t Rotation = 0;  // the BIFF8 rotation byte, as is
  uint8_t Indent = 0;    // low 4 bits stored

  bool operator==(const CellFormat&) const = default;
};

}  // namespace xls
