#pragma once
// The workbook facade: the object through which the system builds, reads and
// saves an Excel 97-2003 workbook. It owns one in-memory Workbook, keeps the
// container the workbook came from as a skeleton of bytes (every stream but
// "Workbook"), and addresses every cell, row, column and format operation to
// its active sheet with 1-based numbers.
//
// Life cycle: construct -> Connect -> NewFile / OpenFile / OpenFileAndSearch
// / LoadFromStream -> operations -> Save (any number of times) -> CloseFile
// -> Disconnect. Operations that need a workbook fail with "The workbook is
// not loaded" before Connect and a load.

#include <atomic>
#include <filesystem>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xls/common/limits.h"
#include "xls/facade/document_adapter.h"
#include "xls/facade/workbook.h"
#include "xls/text/cell_text_target.h"

namespace xls::model {
class WorkSheet;
class StreamedCells;
}

namespace xls::facade {

class XlsAdapter;

class XlsDocument : public SpreadsheetDocument, public text::CellTextTarget {
 public:
  // The last row and column of a sheet, 1-based.
  static constexpr int kMaxRow = kRowCount;
  static constexpr int kMaxCol = kColCount;

  // `adapter` (not owned, may be null) decides save formats and the template
  // store; without one only the .xls format is written.
  explicit XlsDocument(XlsAdapter* adapter = nullptr, bool allow_overwriting_files = false);
  ~XlsDocument() override;
  XlsDocument(const XlsDocument&) = delete;
  XlsDocument& operator=(const XlsDocument&) = delete;

  // Life cycle.
  void Connect() override;
  void Disconnect() override;
  void CloseFile() override;
  // The template's workbook (one worksheet "Sheet1") plus `sheet_count` - 1
  // new empty worksheets after the first; marked modified.
  void NewFile(int sheet_count) override;
  void OpenFile(const std::string& file_name) override;
  // With an adapter, a relative name is looked for in its base path (or next
  // to the program); a name not found fails with "Can't find the file "%s"".
  void OpenFileAndSearch(const std::string& file_name) override;
  void LoadFromStream(std::istream& stream) override;
  // The same for a file protected by a password: the default password opens
  // it without one; else `password` is tried and a wrong one fails with
  // "Wrong password" ("File is password protected" without a password). A
  // decrypted workbook saves without a password.
  void OpenFile(const std::string& file_name, const std::string& password);
  void LoadFromStream(std::istream& stream, const std::string& password);

  // Writes the workbook for each save format asked for (the adapter's, or
  // only .xls without one). The target is `data_stream` when given, else the
  // stream `on_get_out_stream` supplies, else the file `file_name` (possibly
  // changed by `on_get_file_name`). An existing file is refused with "Can't
  // write to file "%s". Check it is not in use by another user" unless
  // overwriting is allowed; a file whose writing fails is deleted.
  // `auto_close` is accepted and not used.
  void Save(bool auto_close, const std::string& file_name, const OnGetFileNameEvent& on_get_file_name,
            const OnGetOutStreamEvent& on_get_out_stream, std::ostream* data_stream) override;
  // Save(false, file_name, {}, {}, nullptr).
  void Save(const std::string& file_name);
  // Writes the .xls file into a seekable stream.
  void SaveToStream(std::ostream& stream);

  // Sheets.
  int ActiveSheet() const override { return active_sheet_; }
  // Not checked: operations on a number outside the list fail when used.
  void SetActiveSheet(int sheet) override { active_sheet_ = sheet; }
  std::string ActiveSheetName() const override;
  // Cuts the name to 31 characters, replaces / \ ? [ ] * by _ and : by .;
  // a name another sheet has fails with "Sheet name already exists: %s".
  void SetActiveSheetName(const std::string& name) override;
  bool ActiveSheetVisible() const override;
  void SetActiveSheetVisible(bool visible) override;
  // Makes sheet `sheet_no` the one the saved workbook opens on (the only
  // selected tab). Checks the number before changing anything.
  void SelectSheet(int sheet_no) override;
  int SheetCount() const override;
  // Inserts `sheet_count` sheets before `insert_before`: new empty
  // worksheets when `copy_from` < 1, else copies of sheet `copy_from`.
  void InsertAndCopySheets(int copy_from, int insert_before, int sheet_count) override;
  bool IsWorksheet() const override;

  // Cells. Rows 1..65536 and columns 1..256; others fail with "Invalid Row
  // (%d)" / "Invalid Column (%d)" (0-based number). Setters do nothing when
  // the active sheet is not a worksheet.
  void SetCellValue(int row, int col, const Variant& value) override;
  void SetCellValueX(int row, int col, const CellValue& value) override;
  Variant GetCellValue(int row, int col) override;
  CellValue GetCellValueX(int row, int col) override;
  // Stores `text` as the number, Boolean, date-time or text it reads as.
  void SetCellString(int row, int col, std::string_view text, const CellFormat& fm, std::string_view date_format,
                     std::string_view time_format) override;
  void SetCellString(int row, int col, std::string_view text, std::string_view date_format,
                     std::string_view time_format) override;
  // The cell's XF; -1 without a cell or when the active sheet is no worksheet.
  int GetCellFormat(int row, int col) override;
  void SetCellFormat(int row, int col, int xf) override;
  // The row's own XF, else -1; 0 when the active sheet is no worksheet.
  int GetRowFormat(int row) override;
  // The column's XF, else -1 (also when the active sheet is no worksheet).
  int GetColumnFormat(int column) override;
  int MaxRow() override;
  int MaxCol() override;
  bool IsEmptyRow(int row) override;
  int ColIndexCount(int row) override;
  int ColByIndex(int row, int index) override;
  int ColumnWidth(int column) override;
  void SetColumnWidth(int column, int width) override;
  int RowHeight(int row) override;
  void SetRowHeight(int row, int height) override;
  bool ColumnHidden(int column) override;
  void SetColumnHidden(int column, bool hidden) override;
  bool RowHidden(int row) override;
  void SetRowHidden(int row, bool hidden) override;

  // Formats and the palette.
  CellFormat GetFormatList(int index) override;
  void SetFormatList(int index, const CellFormat& format) override;
  int AddFormat(const CellFormat& format) override;
  int FormatListCount() override;
  int FontListCount() override;
  int DefaultFormatId() const override { return kDefaultXF; }
  uint32_t GetColorPalette(int index) override;
  void SetColorPalette(int index, uint32_t color) override;
  // 57 flags: entry i is true when some XF uses palette index i.
  std::vector<bool> GetUsedPaletteColors() override;

  bool Options1904Dates() const override;
  void SetOptions1904Dates(bool value) override;

  // Sheets, cells and layout beyond the export road (xls_document_sheets.cpp,
  // xls_document_merges.cpp, xls_document_panes.cpp).
  // Empties the active sheet (cells, rows, columns, merges, ...) keeping its
  // name, window and print settings. Needs a worksheet.
  void ClearSheet() override;
  // Deletes sheet `sheet`; the last sheet of a workbook, and any sheet of a
  // workbook with macros, is refused. The active tab stays on a valid sheet
  // and the facade's active sheet moves with the sheets that follow.
  void DeleteSheet(int sheet) override;
  // Merges the rectangle (corners in any order); a range meeting an existing
  // merged range is refused with "Merged ranges can't overlap", and a
  // single cell changes nothing.
  void MergeCells(int row1, int col1, int row2, int col2) override;
  // Unmerges every merged range that meets the rectangle.
  void UnMergeCells(int row1, int col1, int row2, int col2) override;
  int CellMergedListCount() override;
  // Merged range `index` (0-based, in file order).
  void GetCellMergedList(int index, int& row1, int& col1, int& row2, int& col2) override;
  // Widens the rectangle to the merged range holding its first cell; false
  // (rectangle unchanged) when that cell is not merged.
  bool GetCellMergedBounds(int& row1, int& col1, int& row2, int& col2) override;
  // Freezes the first `rows` rows and `cols` columns; 0, 0 unfreezes.
  void FreezePanes(int rows, int cols) override;
  void GetFrozenPanes(int& rows, int& cols) override;
  // Splits the window at the offsets (1/20 point); 0, 0 removes the split.
  void SplitWindow(int x_offset, int y_offset) override;
  void GetSplitWindow(int& x_offset, int& y_offset) override;
  // 0 visible, 1 hidden, 2 very hidden (others fail). Hiding the sheet the
  // workbook opens on leaves a file the save refuses until another is selected.
  int ActiveSheetVisibility() const override;
  void SetActiveSheetVisibility(int visibility) override;
  // The CODENAME of the active sheet; empty without one.
  std::string ActiveSheetCodeName() const override;
  // GetCellValueX; kept as its own name for callers of the two-step API.
  CellValue GetCellValueX2(int row, int col) override;
  // SetCellValueX; the same store under the two-step API's name.
  void AssignCellValueX2(int row, int col, const CellValue& value) override;
  // The 1-based place of the cell at `col` among its row's cells; 0 without one.
  int ColIndex(int row, int col) override;

  // Rows and columns (xls_document_layout.cpp). Widths in 1/256 of a
  // character, heights in 1/20 point, as the file keeps them.
  int ColumnWidthHiddenIsZero(int column) override;
  int RowHeightHiddenIsZero(int row) override;
  // The XF must be in the XF list.
  void SetColumnFormat(int column, int xf) override;
  void SetRowFormat(int row, int xf) override;
  // True unless the row has a height of its own.
  bool AutoRowHeight(int row) override;
  void SetAutoRowHeight(int row, bool value) override;
  // Levels 0 to 7.
  int GetRowOutlineLevel(int row) override;
  void SetRowOutlineLevel(int row, int level) override;
  int GetColOutlineLevel(int column) override;
  void SetColOutlineLevel(int column, int level) override;
  // A horizontal break below row `row` (1 to 65535), a vertical one right of
  // column `column` (1 to 255); at most 1026 of each kind a sheet.
  void InsertHPageBreak(int row) override;
  void InsertVPageBreak(int column) override;
  // Deleting a break that is not there changes nothing.
  void DeleteHPageBreak(int row) override;
  void DeleteVPageBreak(int column) override;
  bool HasHPageBreak(int row) override;
  bool HasVPageBreak(int column) override;
  // Replaces the horizontal breaks by one before each row that would carry
  // a page past `page_height` (1/20 point) of visible rows, up to MaxRow.
  void MakePageBreaks(int page_height) override;

  // Sheet and print settings of the active sheet (xls_document_settings.cpp).
  // Getters on a sheet that is no worksheet give the defaults; setters fail
  // there, and fail with "The sheet has no record to keep the setting "%s""
  // when the sheet lacks the record the value lives in.
  bool ShowGridLines() override;
  void SetShowGridLines(bool value) override;
  bool ShowGridHeaders() override;
  void SetShowGridHeaders(bool value) override;
  bool PrintGridLines() override;
  void SetPrintGridLines(bool value) override;
  // Percent, 10 to 400.
  int SheetZoom() override;
  void SetSheetZoom(int zoom) override;
  std::string PageHeader() override;
  void SetPageHeader(const std::string& text) override;
  std::string PageFooter() override;
  void SetPageFooter(const std::string& text) override;
  PageMargins Margins() override;
  // Each margin 0 to 49 inches.
  void SetMargins(const PageMargins& margins) override;
  // 1/256 of a character, as ColumnWidth.
  int DefaultColWidth() override;
  void SetDefaultColWidth(int width) override;
  // 1/20 point, as RowHeight.
  int DefaultRowHeight() override;
  void SetDefaultRowHeight(int height) override;
  int PrintScale() override;
  void SetPrintScale(int value) override;
  bool PrintToFit() override;
  void SetPrintToFit(bool value) override;
  int PrintNumberOfHorizontalPages() override;
  void SetPrintNumberOfHorizontalPages(int value) override;
  int PrintNumberOfVerticalPages() override;
  void SetPrintNumberOfVerticalPages(int value) override;
  int PrintPaperSize() override;
  void SetPrintPaperSize(int value) override;
  int PrintCopies() override;
  void SetPrintCopies(int value) override;
  int PrintOptions() override;
  void SetPrintOptions(int value) override;
  bool PrintHCentered() override;
  void SetPrintHCentered(bool value) override;
  bool PrintVCentered() override;
  void SetPrintVCentered(bool value) override;
  bool OutlineSummaryRowsBelowDetail() override;
  void SetOutlineSummaryRowsBelowDetail(bool value) override;
  bool OutlineSummaryColsRightOfDetail() override;
  void SetOutlineSummaryColsRightOfDetail(bool value) override;

  // Workbook options. R1C1 is kept by each worksheet: reading asks the
  // active one, writing sets every worksheet that keeps it.
  bool OptionsR1C1() override;
  void SetOptionsR1C1(bool value) override;
  bool OptionsPrecisionAsDisplayed() const override;
  void SetOptionsPrecisionAsDisplayed(bool value) override;
  bool OptionsSaveExternalLinkValues() const override;
  void SetOptionsSaveExternalLinkValues(bool value) override;
  bool IsXltTemplate() const override;
  // The next save marks every formula for recalculation when the file opens.
  void InvalidateFormulas() override;

  // Auto-fit (xls_document_autofit.cpp; model/sheet_autofit.h says how the
  // sizes are found). The two bounds may come in either order and must lie
  // on the sheet ("Invalid Row (%d)" / "Invalid Column (%d)"); `adjustment`
  // must lie in 0.1..10 ("The auto-fit adjustment "%s" is not in the range
  // 0.1-10"). On a sheet that is no worksheet they fail with "The active
  // sheet is not a worksheet".
  // Rows row1..row2 that hold cells take the height of their tallest cell.
  // `fit_manual_rows`: rows whose height was set by hand are fitted too;
  // `keep_height_automatic`: fitted rows stay marked automatic.
  void AutofitRow(int row1, int row2, bool fit_manual_rows = true, bool keep_height_automatic = true,
                  double adjustment = 1.0) override;
  // Columns col1..col2 that show something take the width of their widest
  // text, from 2 to 60 characters; `ignore_strings` counts only numbers,
  // date-times, Booleans and errors.
  void AutofitCol(int col1, int col2, bool ignore_strings = false, double adjustment = 1.0) override;
  // AutofitRow over every row of every worksheet, leaving rows whose height
  // was set by hand as they are. Chart and other sheets are skipped.
  void AutofitRowsOnWorkbook(double adjustment = 1.0) override;

  // Not offered (xls_document_unsupported.cpp): each fails with its fixed
  // message ("Pictures are not supported", "The clipboard is not
  // supported", "Refreshing chart ranges is not supported");
  // RefreshPivotTables does nothing, as the API defines it.
  int GetPicturesCount() override;
  void AddImage(int row, int col, const std::vector<uint8_t>& picture) override;
  void DeleteImage(int index) override;
  void CopyToClipboard() override;
  void PasteFromClipboard(int row, int col) override;
  void RefreshChartRanges() override;
  void RefreshPivotTables() override;

  // Formulas (xls_document_formulas.cpp). GetCellFormula gives "=" and the
  // text of the cell's expression, or "" when the cell holds no formula (or
  // the active sheet is no worksheet). The setters compile the text (with or
  // without "=") into a new FORMULA cell that asks to be calculated; text
  // that does not compile fails with "Invalid formula: "%s"" and changes no
  // cell; on a sheet that is no worksheet they fail with "The active sheet is
  // not a worksheet".
  std::string GetCellFormula(int row, int col) override;
  void SetCellFormula(int row, int col, const std::string& formula) override;
  void SetCellFormulaX(int row, int col, const std::string& formula, int xf) override;

  // Rows and columns (xls_document_rows.cpp). Cells, ROW records, column
  // information, merged ranges and every formula reference into the sheet
  // (cells, shared and array formulas, names) move; references into deleted
  // rows or columns become #REF!. A position outside 1..65536 / 1..256, or
  // cells that would be pushed off the sheet, fail with "Invalid Row (%d)" /
  // "Invalid Column (%d)" and change nothing. On a sheet that is no
  // worksheet they fail with "The active sheet is not a worksheet".
  // Inserts `count` copies of rows first_row..last_row before `dest_row`
  // (copied formulas move their relative references); with first_row < 1,
  // `count` empty rows.
  void InsertAndCopyRows(int first_row, int last_row, int dest_row, int count) override;
  void InsertAndCopyCols(int first_col, int last_col, int dest_col, int count) override;
  void DeleteRows(int row, int count) override;
  void DeleteCols(int col, int count) override;
  // Deletes every row whose cell in column 1 holds the text `mark`.
  void DeleteMarkedRows(const std::string& mark) override;

  // Defined names (xls_document_names.cpp). An index outside 1..RangeCount()
  // fails with "The index "%d" of the property "%s" is not in the range %d-%d";
  // AddRange refuses an invalid name ("Invalid name: "%s"") and a name the
  // workbook has ("Name already exists: %s").
  int RangeCount() override;
  std::string GetRangeName(int index) override;
  int GetRangeR1(int index) override;
  int GetRangeR2(int index) override;
  int GetRangeC1(int index) override;
  int GetRangeC2(int index) override;
  void SetRangeR1(int index, int value) override;
  void SetRangeR2(int index, int value) override;
  void SetRangeC1(int index, int value) override;
  void SetRangeC2(int index, int value) override;
  int GetRangeSheet(int index) override;
  void AddRange(const std::string& name, int r1, int c1, int r2, int c2, int sheet) override;

  // Hyperlinks of the active sheet (xls_document_links.cpp); a sheet that is
  // no worksheet has none, and adding one there fails with "The active sheet
  // is not a worksheet".
  int HyperLinkCount() override;
  HyperLink GetHyperLink(int index) override;
  void SetHyperLink(int index, const HyperLink& link) override;
  CellRange GetHyperLinkCellRange(int index) override;
  void SetHyperLinkCellRange(int index, const CellRange& range) override;
  void AddHyperLink(const HyperLink& link, const CellRange& range) override;
  void DeleteHyperLink(int index) override;

  // Auto-filter of the active sheet (xls_document_autofilter.cpp): the
  // hidden sheet-local built-in name of the filtered block plus the
  // AUTOFILTERINFO record. Setting one on a sheet that is no worksheet fails
  // with "The active sheet is not a worksheet".
  void SetAutoFilter(int first_row, int first_col, int last_row, int last_col) override;
  void RemoveAutoFilter() override;
  bool HasAutoFilter() override;
  bool HasAutoFilter(int row, int col) override;
  CellRange GetAutoFilterRange() override;

  // Comments of the active sheet (xls_document_comments.cpp); a sheet that
  // is no worksheet has none, and setting one there fails with "The active
  // sheet is not a worksheet".
  int GetCommentsCount(int row) override;
  std::string GetCommentText(int row, int index) override;
  int GetCommentColumn(int row, int index) override;
  void AssignComment(int row, int index, const std::string& text) override;
  void SetCellComment(int row, int col, const std::string& text) override;
  std::string GetCellComment(int row, int col) override;
  void ParseComments() override;

  // Row-wise block API (xls_document_blocks.cpp). SetBounds sets the column
  // window first_col..last_col (1-based, first <= last; others fail with
  // "Invalid Column (%d)"). Within it a cell is addressed by its row and its
  // 0-based `index`, the column FirstColumn + index. CellCount(row) is the
  // width of the window (last - first + 1) whatever the row holds, so a
  // reader walks the same columns on every row. Before SetBounds, CellCount
  // is 0 and the cell operations fail with "The column bounds are not set";
  // an index outside 0..CellCount - 1 fails with "The index "%d" of the
  // property "%s" is not in the range %d-%d". Reads behave as GetCellValue,
  // GetCellValueX and GetCellValueX2; writes as SetCellValue, SetCellValueX
  // and AssignCellValueX2, except that on a sheet that is no worksheet they
  // fail with "The active sheet is not a worksheet".
  void SetBounds(int first_col, int last_col) override;
  // FirstColumn: 0 until SetBounds.
  int GetFirstColumn() override { return first_column_; }
  int CellCount(int row) override;
  Variant GetCellData(int row, int index) override;
  CellValue GetCellDataX(int row, int index) override;
  CellValue GetCellDataX2(int row, int index) override;
  void AssignCellData(int row, int index, const Variant& value) override;
  void AssignCellDataX(int row, int index, const CellValue& value) override;
  void AssignCellDataX2(int row, int index, const CellValue& value) override;
  // A pending block of `rows` x `cols` empty values (at most 65536 x 256 and
  // kMaxBlockCells values in all), replacing any earlier one.
  void PrepareBlockData(int rows, int cols) override;
  // Sets the value at 0-based place (row_index, col_index) of the pending block.
  void AssignBlockData(int row_index, int col_index, const Variant& value) override;
  // Stores the pending block with its first value at (row, col), 1-based,
  // each value as SetCellValue stores it (an empty value leaves an empty
  // cell). The whole block must fit on the sheet, checked before any cell
  // changes; the block stays pending for another paste. Needs a worksheet;
  // without a prepared block fails with "No block of cells is prepared".
  void PasteBlockData(int row, int col) override;
  // Bracket the row-wise writes of the active sheet. Both need a loaded
  // workbook and a worksheet; they only keep the bracket (the cells are
  // stored as they are written). EndSheet without a BeginSheet on the same
  // active sheet (since the last load) fails with "EndSheet without BeginSheet".
  void BeginSheet() override;
  void EndSheet() override;

  // Streamed cells (xls_document_streamed.cpp), used through
  // StreamedSheetWriter: a writer for the cells of the active worksheet,
  // which must hold none (else nullptr), spilling to `spill_folder`; and
  // the written cells handed to worksheet `sheet` (1-based), whose save
  // writes them from then on.
  std::unique_ptr<model::StreamedCells> NewStreamedCells(const std::filesystem::path& spill_folder,
                                                         size_t memory_bound, size_t string_bound);
  void AttachStreamedCells(int sheet, std::unique_ptr<model::StreamedCells> cells);
  // True: rows are read in any order straight from the cell table, so
  // reading them in order needs no preparation.
  bool CanOptimizeRead() override { return true; }
  static constexpr int kMaxBlockCells = 1 << 20;

  // Fonts (xls_document_fonts.cpp). Fonts are numbered by font index as XFs
  // refer to them: 0 to 3, then 5 up (no FONT has index 4; 4 reads and
  // writes the font at index 5, as an XF pointing at it shows). AddFont
  // gives the index of an identical FONT, appending one when there is none
  // (a font past index 65535 fails with "Too many entries for this kind of
  // record (%d out of a maximum of %d)").
  // An index outside 0..the last font index fails with "The index "%d" of
  // the property "%s" is not in the range %d-%d".
  int AddFont(const CellFont& font) override;
  CellFont GetFontList(int index) override;
  // Replaces the FONT in place; every XF using it shows the new font.
  void SetFontList(int index, const CellFont& font) override;

  // Pictures (xls_document_pictures.cpp): not offered; each fails with
  // "Pictures are not supported", like GetPicturesCount.
  std::string GetPictureName(int row, int index) override;
  void AssignPicture(int row, const std::string& name, const std::vector<uint8_t>& picture) override;
  void AssignPicture(int row, int index, const std::vector<uint8_t>& picture) override;
  void AssignPictureProperties(int row, int index, int col, int width, int height) override;
  std::vector<uint8_t> GetPicture(int row, int index) override;
  void ClearImage() override;

  // Print settings kept in SETUP, PLS and WSBOOL
  // (xls_document_print_settings.cpp), with the rules of the other sheet
  // settings above. Resolutions in dots per inch, 0 to 65535; they read 600
  // on a sheet without SETUP and 100 while SETUP marks its printer data as
  // absent (setting one stores the printer data and clears that mark).
  int PrintXResolution() override;
  void SetPrintXResolution(int value) override;
  int PrintYResolution() override;
  void SetPrintYResolution(int value) override;
  // The PLS record's bytes (its CONTINUE parts joined); empty without one.
  std::vector<uint8_t> PrinterDriverSettings() override;
  // Replaces the PLS record's bytes: 1 to 8224 bytes (one record). A sheet
  // without a PLS record fails with the missing-record message (where a new
  // one would go depends on the printer the sheet was laid out for).
  void SetPrinterDriverSettings(const std::vector<uint8_t>& bytes) override;
  bool OutlineAutomaticStyles() override;
  void SetOutlineAutomaticStyles(bool value) override;

  bool allow_overwriting_files() const { return allow_overwriting_files_; }
  void set_allow_overwriting_files(bool value) { allow_overwriting_files_ = value; }
  bool is_file_modified() const { return is_file_modified_.load(std::memory_order_relaxed); }
  // Column bounds of the row-wise block API (0 until set).
  int first_column() const { return first_column_; }
  int last_column() const { return last_column_; }

  // The workbook itself, for tools and tests; fails before Connect.
  Workbook& GetWorkbook();
  // The container skeleton kept at load time.
  const std::vector<uint8_t>& other_streams() const { return other_streams_; }
  // What the last load left out of the workbook, one line per kind (an
  // Excel 5.0/95 file's names, charts, drawings and the like); empty for a
  // workbook loaded whole.
  const std::vector<std::string>& LoadWarnings() const { return load_warnings_; }

 private:
  // The open-stream routine shared by every load.
  void OpenStream(std::istream& stream, const std::string& password = {});
  void WriteWorkbookFile(std::ostream& target);
  Workbook& LoadedWorkbook() const;
  // The active sheet as a worksheet, or nullptr when it is another kind.
  // Fails with the sheet-number message when the active sheet is outside the list.
  model::WorkSheet* ActiveWorkSheet() const;
  // The same for operations that cannot apply to another kind of sheet:
  // fails with "The active sheet is not a worksheet" instead.
  model::WorkSheet* RequireWorkSheet() const;
  model::Sheet& ActiveSheetObject() const;
  void MarkModified() { is_file_modified_.store(true, std::memory_order_relaxed); }

  XlsAdapter* adapter_;
  int active_sheet_ = 1;
  std::unique_ptr<Workbook> workbook_;
  std::vector<uint8_t> other_streams_;
  std::vector<std::string> load_warnings_;
  int first_column_ = 0;
  int last_column_ = 0;
  bool allow_overwriting_files_;
  // Atomic because an export stores its cells on a second thread
  // (CellStoreQueue) while the exporting thread adds formats.
  std::atomic<bool> is_file_modified_{false};
  // Row-wise block API: the pending block (rows of values) and the sheet a
  // BeginSheet opened (0 when none).
  std::vector<std::vector<Variant>> block_data_;
  int block_sheet_ = 0;
};

}  // namespace xls::facade
