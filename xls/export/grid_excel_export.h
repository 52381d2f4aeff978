#pragma once
// The grid exporter: turns the rows of a data-bound web grid into a new
// Excel 97-2003 workbook (one sheet unless the rows need more), saves it in the export directory (the
// system's temporary directory unless set) and asks the web framework to send
// it as the answer to the current request.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xls/common/cell_format.h"
#include "xls/common/limits.h"
#include "xls/export/web_grid.h"

namespace xls::facade {
class XlsDocument;
}

namespace xls::exporter {

class PendingRowCount;
class RowCursor;

// Data rows a sheet holds under `header_rows` header rows.
constexpr int RowsPerSheet(int header_rows) { return kRowCount - header_rows; }
// Sheets an export of `rows` records fills: at least one.
int SheetsForRows(int rows, int header_rows);

// Where a new sheet would go; the export always builds a new workbook.
enum class InsertMode {
  Clear, OverwriteCells, InsertRows, InsertCols, InsertRowsExceptFirstAndSecond, InsertColsExceptFirstAndSecond
};

// The framework's side of sending the written file as the answer to the request.
class ExportFileSender {
 public:
  virtual ~ExportFileSender() = default;
  virtual void SendFile(const std::string& pathname, bool attachment, const std::string& content_type,
                        const std::string& filename) = 0;
};

struct ExportOptions {
  bool ExportHeader = false;
  bool ExportHiddenColumns = true;
  bool ExportCellFormats = true;
  bool ExportCellProperties = true;
  bool ExportHTMLTags = true;
  bool ExportWordWrapped = false;
  bool ExportReadonlyCellsAsLocked = false;
  // Pictures are not placed (the workbook model holds no images): a cell
  // with a picture is exported empty.
  bool ExportImages = false;
  bool UseStandardColorPalette = true;
  // Fits every column of each sheet to the widest text its cells show (the
  // header included), from the cells as they are written: no second pass
  // over the table. Off, the file carries no column widths, as before.
  bool FitColumns = false;
  bool ImportFormulas = true;        // import only
  bool ImportCellProperties = false;  // import only
};

class GridExcelExporter {
 public:
  // Events; all optional, run on the exporting thread before the cell they
  // name is stored (OnProgress after it is handed on to be stored: cells may
  // be stored on a second thread). grid_col and grid_row are 0-based,
  // xls_col and xls_row the 1-based worksheet position of the cell.
  using CellFormatEvent = std::function<void(const WebGrid& sender, int grid_col, int grid_row, int xls_col,
                                             int xls_row, const std::string& value, CellFormat& format)>;
  using ExportColumnFormatEvent = std::function<void(const WebGrid& sender, int grid_col, int grid_row, int xls_col,
                                                     int xls_row, const std::string& value, bool& export_as_string)>;
  using DateTimeFormatEvent =
      std::function<void(const WebGrid& sender, int grid_col, int grid_row, int xls_col, int xls_row,
                         const std::string& value, std::string& date_format, std::string& time_format)>;
  using ProgressEvent =
      std::function<void(GridExcelExporter& sender, int sheet_num, int sheet_tot, int row_num, int row_tot)>;

  GridExcelExporter() = default;

  // The grid to export (not owned); nullptr for none.
  WebGrid* Grid() const { return grid_; }
  void SetGrid(WebGrid* grid) { grid_ = grid; }
  ExportOptions& Options() { return options_; }
  const ExportOptions& Options() const { return options_; }

  int GridStartCol() const { return grid_start_col_; }
  void SetGridStartCol(int value) { grid_start_col_ = value < -1 ? -1 : value; }
  int GridEndCol() const { return grid_end_col_; }
  void SetGridEndCol(int value) { grid_end_col_ = value < -1 ? -1 : value; }
  int XlsStartRow() const { return xls_start_row_; }
  void SetXlsStartRow(int value) { xls_start_row_ = value <= 0 ? 1 : value; }
  int XlsStartCol() const { return xls_start_col_; }
  void SetXlsStartCol(int value) { xls_start_col_ = value <= 0 ? 1 : value; }
  int Zoom() const { return zoom_; }
  void SetZoom(int value) { zoom_ = value < 10 ? 10 : (value > 400 ? 400 : value); }
  bool ZoomSaved() const { return zoom_saved_; }
  void SetZoomSaved(bool value) { zoom_saved_ = value; }
  const std::string& DateFormat() const { return date_format_; }
  void SetDateFormat(std::string value) { date_format_ = std::move(value); }
  const std::string& TimeFormat() const { return time_format_; }
  void SetTimeFormat(std::string value) { time_format_ = std::move(value); }

  // The folder the file is written to; empty (the default) means the
  // system's temporary directory. Sessions that export at the same time
  // should each have their own folder, since the file name is fixed.
  const std::filesystem::path& ExportDirectory() const { return export_directory_; }
  void SetExportDirectory(std::filesystem::path directory) { export_directory_ = std::move(directory); }

  // The streamed road (the default): each sheet's cells are encoded into
  // their records as the rows arrive and wait for the save in a buffer of
  // SheetBufferSize bytes, then in a file in SpillDirectory (empty: the
  // export directory); the file comes out byte for byte as on the road
  // that builds the sheet's cells in memory, which false selects.
  bool StreamedExport() const { return streamed_export_; }
  void SetStreamedExport(bool value) { streamed_export_ = value; }
  const std::filesystem::path& SpillDirectory() const { return spill_directory_; }
  void SetSpillDirectory(std::filesystem::path directory) { spill_directory_ = std::move(directory); }
  size_t SheetBufferSize() const { return sheet_buffer_size_; }
  void SetSheetBufferSize(size_t bytes) { sheet_buffer_size_ = bytes; }
  // The streamed road's shared strings: StringBufferSize bytes of them in
  // memory (beside an index of 8 bytes a string), the rest in a file in
  // SpillDirectory, sorted for the save in runs of that size.
  size_t StringBufferSize() const { return string_buffer_size_; }
  void SetStringBufferSize(size_t bytes) { string_buffer_size_ = bytes; }

  // The full path of the file an export with `file_name` writes.
  std::filesystem::path ExportPath(const std::string& file_name) const;

  // Writes the grid into a new workbook at ExportPath(file_name), replacing
  // an older file of that name, and sends it through `web_application` when
  // given. Records past a sheet's last row continue on "Sheet2", "Sheet3"
  // and so on, each under the same header row; OnProgress reports the sheet
  // and the number of sheets. `sheet_name` renames the first sheet when not
  // empty; `select_sheet` is
  // the sheet the file opens on; `sheet_pos` and `insert_in_sheet` are not
  // used. Fails with "There is no grid assigned to this component" without
  // a grid; any other error ends the export unsent and reaches the caller.
  void XLSExport(const std::string& file_name, ExportFileSender* web_application, const std::string& sheet_name,
                 int sheet_pos, int select_sheet, InsertMode insert_in_sheet);

  CellFormatEvent OnCellFormat;
  ExportColumnFormatEvent OnExportColumnFormat;
  DateTimeFormatEvent OnDateTimeFormat;
  ProgressEvent OnProgress;

 private:
  struct ExportedColumns {
    int first = 0;                     // the first candidate's grid index
    std::vector<int> grid_index;       // of each exported column, in order
    std::vector<GridColumnInfo> info;  // of each exported column
  };
  // The records one sheet holds: those from `first_record` of `total`, at
  // most a sheet's worth.
  struct SheetRows {
    int first_record;
    PendingRowCount& total;
    int header_rows;
  };
  ExportedColumns SelectColumns() const;
  void WriteCells(facade::XlsDocument& document);
  // Sheets for `rows` records after the first, each a new one from the template.
  void AddSheetsFor(facade::XlsDocument& document, int rows, int header_rows);
  void WriteSheetRows(facade::XlsDocument& document, const ExportedColumns& columns, std::vector<bool>* used,
                      RowCursor& cursor, const SheetRows& sheet_rows);
  int NearestPaletteIndex(facade::XlsDocument& document, GridColor color, std::vector<bool>* used_colors);
  // Lays the column's lock, word wrap, colours, font and alignment over `format`.
  void ApplyColumn(facade::XlsDocument& document, const GridColumnInfo& column, std::vector<bool>* used_colors,
                   CellFormat& format);

  WebGrid* grid_ = nullptr;
  ExportOptions options_;
  int grid_start_col_ = -1;
  int grid_end_col_ = -1;
  int xls_start_row_ = 1;
  int xls_start_col_ = 1;
  int zoom_ = 100;
  bool zoom_saved_ = true;
  std::string date_format_;
  std::string time_format_;
  std::filesystem::path export_directory_;
  std::filesystem::path SpillFolder() const;
  bool streamed_export_ = true;
  std::filesystem::path spill_directory_;
  size_t sheet_buffer_size_ = 4 << 20;
  size_t string_buffer_size_ = 4 << 20;
  int sheet_num_ = 1;
  int sheet_tot_ = 1;
};

// The cell text with HTML tags stripped: "<BR>" and "<HR>" (any case) become
// CR LF, every "<...>" goes, an unclosed "<" keeps the rest of the text.
std::string StripHtmlTags(const std::string& text);

}  // namespace xls::exporter
