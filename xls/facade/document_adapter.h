#pragma once
// The abstract workbook API through which the rest of the system builds,
// reads and saves a spreadsheet, addressed by 1-based sheet, row and column
// numbers; and the adapter components that hand out such documents. The
// engine's one implementation is XlsDocument (xls_document.h).

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff/hyperlink.h"
#include "xls/biff/records.h"
#include "xls/common/cell_format.h"
#include "xls/common/cell_value.h"
#include "xls/common/variant.h"

namespace xls::facade {

using biff::CellRange;
using biff::HyperLink;
using biff::HyperLinkKind;

// The file formats a save can write, numbered 0 to 3 in this order. Only
// kXLS writes anything; the three text formats are accepted and write nothing.
enum class SaveFormat : int { kXLS = 0, kCSVComma = 1, kCSVSemiColon = 2, kTabDelimited = 3 };
inline constexpr int kSaveFormatCount = 4;

// A set of SaveFormat values.
class SaveFormats {
 public:
  SaveFormats() = default;
  SaveFormats(std::initializer_list<SaveFormat> formats) {
    for (SaveFormat f : formats) Include(f);
  }
  bool Has(SaveFormat f) const { return (bits_ & Bit(f)) != 0; }
  void Include(SaveFormat f) { bits_ = static_cast<uint8_t>(bits_ | Bit(f)); }
  void Exclude(SaveFormat f) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(f)); }
  bool operator==(const SaveFormats&) const = default;

 private:
  static uint8_t Bit(SaveFormat f) { return static_cast<uint8_t>(1u << static_cast<int>(f)); }
  uint8_t bits_ = 0;
};

class SpreadsheetDocument;

// Page margins in inches: the four sides and the header and footer distances.
struct PageMargins {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  double header = 0;
  double footer = 0;
  bool operator==(const PageMargins&) const = default;
};

// May change the file name a save writes format `file_format` (0 to 3) to.
using OnGetFileNameEvent = std::function<void(SpreadsheetDocument& sender, int file_format, std::string& file_name)>;
// May supply the stream a save writes format `file_format` into (leave it
// nullptr to write the file). The stream must be seekable: the compound
// file's directory entry and header are written last, in place.
using OnGetOutStreamEvent =
    std::function<void(SpreadsheetDocument& sender, int file_format, std::ostream*& out_stream)>;

// A store of template workbooks by name, for adapters that open templates
// from somewhere other than the file system.
class TemplateStore {
 public:
  virtual ~TemplateStore() = default;
  // The bytes of the stored file `file_name` (a compound file).
  virtual std::vector<uint8_t> GetStoredFile(const std::string& file_name) = 0;
  virtual bool IsUpToDate() = 0;
  virtual void Refresh() = 0;
};

// The workbook API. Life cycle: Connect -> NewFile / OpenFile /
// OpenFileAndSearch / LoadFromStream -> cell, format and sheet operations ->
// Save (any number of times) -> CloseFile -> Disconnect. Every failure raises
// XlsError with the engine's fixed message; an operation that fails its
// argument checks changes nothing.
class SpreadsheetDocument {
 public:
  virtual ~SpreadsheetDocument() = default;

  // Life cycle.
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual void CloseFile() = 0;
  // A new workbook from the embedded template with `sheet_count` worksheets.
  virtual void NewFile(int sheet_count) = 0;
  virtual void OpenFile(const std::string& file_name) = 0;
  // OpenFile after resolving a relative name (see XlsDocument).
  virtual void OpenFileAndSearch(const std::string& file_name) = 0;
  // Loads the compound file that starts at the stream's current position.
  virtual void LoadFromStream(std::istream& stream) = 0;
  // Writes the workbook in every save format asked for (see XlsDocument::Save).
  virtual void Save(bool auto_close, const std::string& file_name, const OnGetFileNameEvent& on_get_file_name,
                    const OnGetOutStreamEvent& on_get_out_stream, std::ostream* data_stream) = 0;

  // Sheets (1-based).
  virtual int ActiveSheet() const = 0;
  virtual void SetActiveSheet(int sheet) = 0;
  virtual std::string ActiveSheetName() const = 0;
  virtual void SetActiveSheetName(const std::string& name) = 0;
  virtual bool ActiveSheetVisible() const = 0;
  virtual void SetActiveSheetVisible(bool visible) = 0;
  virtual void SelectSheet(int sheet_no) = 0;
  virtual int SheetCount() const = 0;
  virtual void InsertAndCopySheets(int copy_from, int insert_before, int sheet_count) = 0;
  virtual bool IsWorksheet() const = 0;

  // Cells of the active sheet (1-based rows 1..65536, columns 1..256).
  virtual void SetCellValue(int row, int col, const Variant& value) = 0;
  virtual void SetCellValueX(int row, int col, const CellValue& value) = 0;
  virtual Variant GetCellValue(int row, int col) = 0;
  virtual CellValue GetCellValueX(int row, int col) = 0;
  virtual void SetCellString(int row, int col, std::string_view text, const CellFormat& fm,
                             std::string_view date_format, std::string_view time_format) = 0;
  virtual void SetCellString(int row, int col, std::string_view text, std::string_view date_format,
                             std::string_view time_format) = 0;
  virtual int GetCellFormat(int row, int col) = 0;
  virtual void SetCellFormat(int row, int col, int xf) = 0;
  virtual int GetRowFormat(int row) = 0;
  virtual int GetColumnFormat(int column) = 0;
  // Highest row / column holding a cell (0 for an empty sheet).
  virtual int MaxRow() = 0;
  virtual int MaxCol() = 0;
  virtual bool IsEmptyRow(int row) = 0;
  // The cells of a row by position: their count and the column of the index-th (1-based) cell.
  virtual int ColIndexCount(int row) = 0;
  virtual int ColByIndex(int row, int index) = 0;
  virtual int ColumnWidth(int column) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual int RowHeight(int row) = 0;
  virtual void SetRowHeight(int row, int height) = 0;
  virtual bool ColumnHidden(int column) = 0;
  virtual void SetColumnHidden(int column, bool hidden) = 0;
  virtual bool RowHidden(int row) = 0;
  virtual void SetRowHidden(int row, bool hidden) = 0;

  // Formats and the palette.
  virtual CellFormat GetFormatList(int index) = 0;
  virtual void SetFormatList(int index, const CellFormat& format) = 0;
  virtual int AddFormat(const CellFormat& format) = 0;
  virtual int FormatListCount() = 0;
  virtual int FontListCount() = 0;
  virtual int DefaultFormatId() const = 0;
  // Palette entries 1 to 56; colours are 0x00BBGGRR.
  virtual uint32_t GetColorPalette(int index) = 0;
  virtual void SetColorPalette(int index, uint32_t color) = 0;
  virtual std::vector<bool> GetUsedPaletteColors() = 0;

  // Workbook options.
  virtual bool Options1904Dates() const = 0;
  virtual void SetOptions1904Dates(bool value) = 0;

  // Sheets, cells and layout beyond the export road.
  // Sheets: empty the active sheet; delete a sheet (never the last one).
  virtual void ClearSheet() = 0;
  virtual void DeleteSheet(int sheet) = 0;
  // Merged cells of the active sheet: 1-based corners, inclusive.
  virtual void MergeCells(int row1, int col1, int row2, int col2) = 0;
  virtual void UnMergeCells(int row1, int col1, int row2, int col2) = 0;
  virtual int CellMergedListCount() = 0;
  virtual void GetCellMergedList(int index, int& row1, int& col1, int& row2, int& col2) = 0;
  virtual bool GetCellMergedBounds(int& row1, int& col1, int& row2, int& col2) = 0;
  // Panes: the number of frozen rows and columns; split offsets in the window's units.
  virtual void FreezePanes(int rows, int cols) = 0;
  virtual void GetFrozenPanes(int& rows, int& cols) = 0;
  virtual void SplitWindow(int x_offset, int y_offset) = 0;
  virtual void GetSplitWindow(int& x_offset, int& y_offset) = 0;
  // Sheet visibility with very hidden; the code name.
  virtual int ActiveSheetVisibility() const = 0;
  virtual void SetActiveSheetVisibility(int visibility) = 0;
  virtual std::string ActiveSheetCodeName() const = 0;
  // Cells: the value with its XF and formula mark; a cell's place in its row.
  virtual CellValue GetCellValueX2(int row, int col) = 0;
  virtual void AssignCellValueX2(int row, int col, const CellValue& value) = 0;
  virtual int ColIndex(int row, int col) = 0;
  // Rows and columns.
  virtual int ColumnWidthHiddenIsZero(int column) = 0;
  virtual int RowHeightHiddenIsZero(int row) = 0;
  virtual void SetColumnFormat(int column, int xf) = 0;
  virtual void SetRowFormat(int row, int xf) = 0;
  virtual bool AutoRowHeight(int row) = 0;
  virtual void SetAutoRowHeight(int row, bool value) = 0;
  virtual int GetRowOutlineLevel(int row) = 0;
  virtual void SetRowOutlineLevel(int row, int level) = 0;
  virtual int GetColOutlineLevel(int column) = 0;
  virtual void SetColOutlineLevel(int column, int level) = 0;
  // Page breaks below a row / right of a column.
  virtual void InsertHPageBreak(int row) = 0;
  virtual void InsertVPageBreak(int column) = 0;
  virtual void DeleteHPageBreak(int row) = 0;
  virtual void DeleteVPageBreak(int column) = 0;
  virtual bool HasHPageBreak(int row) = 0;
  virtual bool HasVPageBreak(int column) = 0;
  virtual void MakePageBreaks(int page_height) = 0;
  // Sheet and print settings of the active sheet.
  virtual bool ShowGridLines() = 0;
  virtual void SetShowGridLines(bool value) = 0;
  virtual bool ShowGridHeaders() = 0;
  virtual void SetShowGridHeaders(bool value) = 0;
  virtual bool PrintGridLines() = 0;
  virtual void SetPrintGridLines(bool value) = 0;
  virtual int SheetZoom() = 0;
  virtual void SetSheetZoom(int zoom) = 0;
  virtual std::string PageHeader() = 0;
  virtual void SetPageHeader(const std::string& text) = 0;
  virtual std::string PageFooter() = 0;
  virtual void SetPageFooter(const std::string& text) = 0;
  virtual PageMargins Margins() = 0;
  virtual void SetMargins(const PageMargins& margins) = 0;
  virtual int DefaultColWidth() = 0;
  virtual void SetDefaultColWidth(int width) = 0;
  virtual int DefaultRowHeight() = 0;
  virtual void SetDefaultRowHeight(int height) = 0;
  virtual int PrintScale() = 0;
  virtual void SetPrintScale(int value) = 0;
  virtual bool PrintToFit() = 0;
  virtual void SetPrintToFit(bool value) = 0;
  virtual int PrintNumberOfHorizontalPages() = 0;
  virtual void SetPrintNumberOfHorizontalPages(int value) = 0;
  virtual int PrintNumberOfVerticalPages() = 0;
  virtual void SetPrintNumberOfVerticalPages(int value) = 0;
  virtual int PrintPaperSize() = 0;
  virtual void SetPrintPaperSize(int value) = 0;
  virtual int PrintCopies() = 0;
  virtual void SetPrintCopies(int value) = 0;
  virtual int PrintOptions() = 0;
  virtual void SetPrintOptions(int value) = 0;
  virtual bool PrintHCentered() = 0;
  virtual void SetPrintHCentered(bool value) = 0;
  virtual bool PrintVCentered() = 0;
  virtual void SetPrintVCentered(bool value) = 0;
  virtual bool OutlineSummaryRowsBelowDetail() = 0;
  virtual void SetOutlineSummaryRowsBelowDetail(bool value) = 0;
  virtual bool OutlineSummaryColsRightOfDetail() = 0;
  virtual void SetOutlineSummaryColsRightOfDetail(bool value) = 0;
  // Workbook options.
  virtual bool OptionsR1C1() = 0;
  virtual void SetOptionsR1C1(bool value) = 0;
  virtual bool OptionsPrecisionAsDisplayed() const = 0;
  virtual void SetOptionsPrecisionAsDisplayed(bool value) = 0;
  virtual bool OptionsSaveExternalLinkValues() const = 0;
  virtual void SetOptionsSaveExternalLinkValues(bool value) = 0;
  virtual bool IsXltTemplate() const = 0;
  virtual void InvalidateFormulas() = 0;
  // Auto-fit of the active sheet's rows and columns to what their cells
  // show (see XlsDocument). `adjustment` multiplies the fitted sizes.
  virtual void AutofitRow(int row1, int row2, bool fit_manual_rows = true, bool keep_height_automatic = true,
                          double adjustment = 1.0) = 0;
  virtual void AutofitCol(int col1, int col2, bool ignore_strings = false, double adjustment = 1.0) = 0;
  virtual void AutofitRowsOnWorkbook(double adjustment = 1.0) = 0;
  // What the engine does not offer: each fails with its own fixed message,
  // except RefreshPivotTables, which has nothing to do.
  virtual int GetPicturesCount() = 0;
  virtual void AddImage(int row, int col, const std::vector<uint8_t>& picture) = 0;
  virtual void DeleteImage(int index) = 0;
  virtual void CopyToClipboard() = 0;
  virtual void PasteFromClipboard(int row, int col) = 0;
  virtual void RefreshChartRanges() = 0;
  virtual void RefreshPivotTables() = 0;

  // Formulas.
  virtual std::string GetCellFormula(int row, int col) = 0;
  virtual void SetCellFormula(int row, int col, const std::string& formula) = 0;
  virtual void SetCellFormulaX(int row, int col, const std::string& formula, int xf) = 0;

  // Rows and columns: insert (copies of a block, or empty ones) and delete.
  virtual void InsertAndCopyRows(int first_row, int last_row, int dest_row, int count) = 0;
  virtual void InsertAndCopyCols(int first_col, int last_col, int dest_col, int count) = 0;
  virtual void DeleteRows(int row, int count) = 0;
  virtual void DeleteCols(int col, int count) = 0;
  virtual void DeleteMarkedRows(const std::string& mark) = 0;

  // Defined names, numbered 1 to RangeCount(). The row and column getters
  // give 1-based numbers of a name that stands for one block of one sheet
  // (a 3-D reference or area), else -1; the setters refuse other names.
  virtual int RangeCount() = 0;
  virtual std::string GetRangeName(int index) = 0;
  virtual int GetRangeR1(int index) = 0;
  virtual int GetRangeR2(int index) = 0;
  virtual int GetRangeC1(int index) = 0;
  virtual int GetRangeC2(int index) = 0;
  virtual void SetRangeR1(int index, int value) = 0;
  virtual void SetRangeR2(int index, int value) = 0;
  virtual void SetRangeC1(int index, int value) = 0;
  virtual void SetRangeC2(int index, int value) = 0;
  // The 1-based sheet the name's block is on, or -1.
  virtual int GetRangeSheet(int index) = 0;
  // A workbook-wide name for rows r1..r2 and columns c1..c2 of sheet `sheet`.
  virtual void AddRange(const std::string& name, int r1, int c1, int r2, int c2, int sheet) = 0;

  // Hyperlinks of the active sheet, numbered 1 to HyperLinkCount(); cell
  // ranges are 1-based.
  virtual int HyperLinkCount() = 0;
  virtual HyperLink GetHyperLink(int index) = 0;
  virtual void SetHyperLink(int index, const HyperLink& link) = 0;
  virtual CellRange GetHyperLinkCellRange(int index) = 0;
  virtual void SetHyperLinkCellRange(int index, const CellRange& range) = 0;
  virtual void AddHyperLink(const HyperLink& link, const CellRange& range) = 0;
  virtual void DeleteHyperLink(int index) = 0;

  // The auto-filter of the active sheet: drop-downs on row `first_row`,
  // columns first_col..last_col, over the rows down to `last_row` (1-based).
  virtual void SetAutoFilter(int first_row, int first_col, int last_row, int last_col) = 0;
  virtual void RemoveAutoFilter() = 0;
  virtual bool HasAutoFilter() = 0;
  // Whether the cell carries a drop-down of the auto-filter.
  virtual bool HasAutoFilter(int row, int col) = 0;
  virtual CellRange GetAutoFilterRange() = 0;

  // Comments of the active sheet, by row (1-based): the comments of a row
  // are numbered 1 to GetCommentsCount(row) from left to right.
  virtual int GetCommentsCount(int row) = 0;
  virtual std::string GetCommentText(int row, int index) = 0;
  virtual int GetCommentColumn(int row, int index) = 0;
  virtual void AssignComment(int row, int index, const std::string& text) = 0;
  // Sets the cell's comment, adding one when it has none.
  virtual void SetCellComment(int row, int col, const std::string& text) = 0;
  // The cell's comment; "" when it has none.
  virtual std::string GetCellComment(int row, int col) = 0;
  // Reads every comment of the active sheet; a damaged one raises the engine's error.
  virtual void ParseComments() = 0;

  // The rest of the API: the row-wise block API, fonts, pictures and the
  // last print settings (see XlsDocument for what each does).
  virtual void SetBounds(int first_col, int last_col) = 0;
  virtual int GetFirstColumn() = 0;
  virtual int CellCount(int row) = 0;
  virtual Variant GetCellData(int row, int index) = 0;
  virtual CellValue GetCellDataX(int row, int index) = 0;
  virtual CellValue GetCellDataX2(int row, int index) = 0;
  virtual void AssignCellData(int row, int index, const Variant& value) = 0;
  virtual void AssignCellDataX(int row, int index, const CellValue& value) = 0;
  virtual void AssignCellDataX2(int row, int index, const CellValue& value) = 0;
  virtual void PrepareBlockData(int rows, int cols) = 0;
  virtual void AssignBlockData(int row_index, int col_index, const Variant& value) = 0;
  virtual void PasteBlockData(int row, int col) = 0;
  virtual void BeginSheet() = 0;
  virtual void EndSheet() = 0;
  virtual bool CanOptimizeRead() = 0;
  virtual int AddFont(const CellFont& font) = 0;
  virtual CellFont GetFontList(int index) = 0;
  virtual void SetFontList(int index, const CellFont& font) = 0;
  virtual std::string GetPictureName(int row, int index) = 0;
  virtual void AssignPicture(int row, const std::string& name, const std::vector<uint8_t>& picture) = 0;
  virtual void AssignPicture(int row, int index, const std::vector<uint8_t>& picture) = 0;
  virtual void AssignPictureProperties(int row, int index, int col, int width, int height) = 0;
  virtual std::vector<uint8_t> GetPicture(int row, int index) = 0;
  virtual void ClearImage() = 0;
  virtual int PrintXResolution() = 0;
  virtual void SetPrintXResolution(int value) = 0;
  virtual int PrintYResolution() = 0;
  virtual void SetPrintYResolution(int value) = 0;
  virtual std::vector<uint8_t> PrinterDriverSettings() = 0;
  virtual void SetPrinterDriverSettings(const std::vector<uint8_t>& bytes) = 0;
  virtual bool OutlineAutomaticStyles() = 0;
  virtual void SetOutlineAutomaticStyles(bool value) = 0;
};

// A component that hands out documents; `base_path_to_open` is the folder
// OpenFileAndSearch looks in for relative names.
class DocumentAdapter {
 public:
  virtual ~DocumentAdapter() = default;
  virtual std::unique_ptr<SpreadsheetDocument> GetWorkbook() = 0;

  std::string base_path_to_open;
};

}  // namespace xls::facade
