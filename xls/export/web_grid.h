#pragma once
// What the grid exporter requires of the data-bound web grid: its column
// list and a row cursor over the whole bound data set (every record, not
// only the page the grid shows). The web layer implements it over its grid.

#include <cstdint>
#include <string>
#include <string_view>

namespace xls::exporter {

// What a grid shows for an empty cell, and for a position past the last
// record: the export writes a blank cell for it.
inline constexpr std::string_view kBlankCellText = "&nbsp;";

// Colours as 0x00BBGGRR. kColorNone means "no colour"; 0xFF0000nn stands for
// the system colour nn (window, button face, ...), resolved by ColorToRgb.
using GridColor = uint32_t;
inline constexpr GridColor kColorNone = 0x1FFFFFFF;
inline constexpr GridColor kSystemColorFlag = 0xFF000000;

constexpr GridColor RgbColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<GridColor>(red) | (static_cast<GridColor>(green) << 8) | (static_cast<GridColor>(blue) << 16);
}

// The colour as 0x00BBGGRR, system colours looked up in the standard
// desktop colour table (black for an unknown system colour).
GridColor ColorToRgb(GridColor color);

enum class GridAlignment { kLeftJustify, kRightJustify, kCenter };

// The in-place editor of a column; kNone when the column has none.
enum class EditorKind { kNone, kEdit, kComboBox, kCheckBox, kOther };

struct GridFont {
  GridColor Color = kColorNone;
  int Size = 10;           // points
  std::string FontName;    // UTF-8; empty: keep the cell's font
  std::string FontFamily;  // preferred over FontName when not empty
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};

struct GridColumnInfo {
  std::string Title;  // UTF-8
  bool Visible = true;
  GridColor Color = kColorNone;
  GridFont Font;
  GridAlignment Alignment = GridAlignment::kLeftJustify;
  EditorKind Editor = EditorKind::kNone;
};

// A forward walk over every record of the bound data set, for an export
// that reads each row once. Starts before the first record.
class GridRowStream {
 public:
  virtual ~GridRowStream() = default;

  virtual bool Next() = 0;                          // to the next record; false after the last
  virtual std::string_view Text(int column) = 0;    // what CellText would give for the current record, valid until the next call
};

class WebGrid {
 public:
  virtual ~WebGrid() = default;

  virtual int ColumnCount() const = 0;
  virtual GridColumnInfo Column(int index) const = 0;

  // Records of the bound data set; 0 when it is empty or closed.
  virtual int RowCount() = 0;
  // Remember the current record and suspend display updates / undo that.
  virtual void BeginExport() = 0;
  virtual void EndExport() = 0;
  // Move to record `row` (0-based from the first); a failure to move is ignored.
  virtual void GoToRow(int row) = 0;
  // The text the grid shows for column `column` of the current record
  // ("&nbsp;" for an empty text or a position past the last record).
  virtual std::string CellText(int column, int row) = 0;
  // Whether the grid has a picture for the cell (asked only with ExportImages).
  virtual bool HasPicture(int /*column*/, int /*row*/) { return false; }
  // A forward walk over every record for a one-pass export, opened fresh by
  // each call and owned by the grid (valid until the next call or EndExport).
  // nullptr: the exporter walks the rows with GoToRow and CellText.
  virtual GridRowStream* RowStream() { return nullptr; }
  // Whether RowCount may run on another thread while this one goes on with
  // BeginExport, RowStream and the stream's walk (the count and the walk
  // read on connections of their own), counting the records the walk gives.
  virtual bool CountsBesideRowStream() const { return false; }
};

}  // namespace xls::exporter
