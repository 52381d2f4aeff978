#pragma once
// An ordinary worksheet. Records the sheet does not interpret are kept in
// file order in two lists (before WINDOW2 and from WINDOW2 on) and written
// back unchanged; cells and ROW records live in the cell table, column
// information in the column list. Merged cells, conditional formats,
// hyperlinks, notes, page breaks and drawings are kept as loaded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xls/biff/hlink_record.h"
#include "xls/biff/note_record.h"
#include "xls/model/cells.h"
#include "xls/model/col_info_list.h"
#include "xls/model/sheet.h"

namespace xls::model {

// The four page margins (inches) and the header and footer margins of SETUP.
struct SheetMargins {
  double left = 0.7480314960629921;
  double right = 0.7480314960629921;
  double top = 0.984251968503937;
  double bottom = 0.984251968503937;
  double header = 0.5;
  double footer = 0.5;
};

class WorkSheet : public Sheet {
 public:
  // An empty worksheet of the workbook whose globals are given.
  explicit WorkSheet(WorkbookGlobals* workbook_globals);
  // An empty worksheet whose LABELSST cells use `sst` (for tests and tools
  // that have no globals).
  WorkSheet(WorkbookGlobals* workbook_globals, SST& sst);
  ~WorkSheet() override;

  WorkSheet* AsWorkSheet() override { return this; }

  void Clear() override;
  void LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                      std::unique_ptr<biff::BaseRecord> first, SST& sst) override;
  void SaveToStream(ByteWriter& data_stream) override;
  int64_t TotalSize() const override { return FixTotalSize(false); }
  int64_t FixTotalSize(bool needs_recalc) const override;
  void FixRows() override;

  Cells& cells() { return *cells_; }
  const Cells& cells() const { return *cells_; }
  ColInfoList& columns() { return columns_; }
  biff::BaseRecordList& misc_records1() { return *misc_records1_; }
  biff::BaseRecordList& misc_records2() { return *misc_records2_; }
  // Merged cells and conditional formats in file order (see merged_cells.h).
  biff::BaseRecordList& ranges() { return *ranges_; }
  const biff::BaseRecordList& ranges() const { return *ranges_; }

  int DefRowHeight() const { return def_row_height_; }
  int DefColWidth() const { return def_col_width_; }

  // Formats the export asks for: -1 when the row (column) has none.
  int GetRowFormat(int row) const;
  int GetColFormat(int col) const;
  void SetRowFormat(int row, int xf);
  void SetColFormat(int col, int xf);

  int GetColWidth(int col, bool hidden_is_zero = false) const;
  void SetColWidth(int col, int width);
  int GetRowHeight(int row, bool hidden_is_zero = false) const;
  void SetRowHeight(int row, int height);
  bool GetColHidden(int col) const;
  void SetColHidden(int col, bool value);
  bool GetRowHidden(int row) const;
  void SetRowHidden(int row, bool value);
  int GetRowOutlineLevel(int row) const;
  void SetRowOutlineLevel(int row, int level);
  int GetColOutlineLevel(int col) const;
  void SetColOutlineLevel(int col, int level);

  bool ShowGridLines() const;
  void SetShowGridLines(bool value);
  bool ShowGridHeaders() const;
  void SetShowGridHeaders(bool value);
  bool PrintGridLines() const;
  void SetPrintGridLines(bool value);
  // HEADER / FOOTER texts (UTF-8); setting without the record does nothing.
  std::string PageHeader() const;
  void SetPageHeader(const std::string& text);
  std::string PageFooter() const;
  void SetPageFooter(const std::string& text);
  // From SCL, 100 without one; setting adds an SCL after WINDOW2 when missing.
  int SheetZoom() const;
  void SetSheetZoom(int zoom);
  bool IsR1C1() const;

  void FreezePanes(int row, int col);
  void GetFrozenPanes(int& row, int& col) const;
  void SplitWindow(int x_offset, int y_offset);
  void GetSplitWindow(int& x_offset, int& y_offset) const;

  SheetMargins Margins() const;
  void SetMargins(const SheetMargins& margins);

  // Print settings from SETUP, WSBOOL, HCENTER and VCENTER; without the
  // record they read as their defaults and setting does nothing. Numbers
  // outside 0..65535 fail with "The index "%d" of the property "%s" is not in the range %d-%d".
  int PrintScale() const;
  void SetPrintScale(int value);
  int PrintCopies() const;
  void SetPrintCopies(int value);
  int PrintPaperSize() const;
  void SetPrintPaperSize(int value);
  int PrintXResolution() const;
  void SetPrintXResolution(int value);
  int PrintYResolution() const;
  void SetPrintYResolution(int value);
  int PrintNumberOfHorizontalPages() const;
  void SetPrintNumberOfHorizontalPages(int value);
  int PrintNumberOfVerticalPages() const;
  void SetPrintNumberOfVerticalPages(int value);
  int PrintOptions() const;
  void SetPrintOptions(int value);
  bool PrintToFit() const;
  void SetPrintToFit(bool value);
  bool PrintHCentered() const;
  void SetPrintHCentered(bool value);
  bool PrintVCentered() const;
  void SetPrintVCentered(bool value);
  bool OutlineSummaryRowsBelowDetail() const;
  void SetOutlineSummaryRowsBelowDetail(bool value);
  bool OutlineSummaryColsRightOfDetail() const;
  void SetOutlineSummaryColsRightOfDetail(bool value);
  bool OutlineAutomaticStyles() const;
  void SetOutlineAutomaticStyles(bool value);
  // Whether the sheet has the SETUP / WSBOOL record the settings above live in.
  bool HasSetup() const { return setup_ != nullptr; }
  bool HasWsBool() const { return ws_bool_ != nullptr; }
  // The PLS record (printer driver settings) as bytes, its CONTINUE parts
  // joined; empty without one. The setter replaces the record by a PLS
  // holding `bytes` (1 to 8224, checked by the caller) and returns false when
  // the sheet has none (work_sheet_printer_driver.cpp).
  std::vector<uint8_t> PrinterDriverSettings() const;
  bool SetPrinterDriverSettings(const std::vector<uint8_t>& bytes);

  // Removes the cells, rows, columns, merged ranges, conditional formats,
  // hyperlinks, notes, drawings and page breaks; keeps the window, print
  // and outline settings (work_sheet_clear.cpp).
  void ClearContents();
  // Page breaks (see page_breaks.h).
  biff::BaseRecordList& h_page_breaks() { return *h_page_breaks_; }
  biff::BaseRecordList& v_page_breaks() { return *v_page_breaks_; }
  // Default sizes (work_sheet_defaults.cpp): width in 1/256 of a character,
  // height in 1/20 point. Setting writes DEFCOLWIDTH (whole characters) and
  // STANDARDWIDTH, or DEFAULTROWHEIGHT, where the sheet has them, and returns
  // false when it has none to keep the value.
  bool SetDefColWidth(int width);
  bool SetDefRowHeight(int height);
  // REFMODE; false when the sheet has none.
  bool SetR1C1(bool value);

  // Hyperlinks (HLINK records, each with its tooltip), in their written
  // order: sorted by first row, then first column. Indexes 0-based.
  int HyperLinkCount() const;
  biff::HLinkRecord& HyperLink(int index) const;
  // Inserts at its sorted place; returns that place.
  int AddHyperLink(std::unique_ptr<biff::HLinkRecord> record);
  void DeleteHyperLink(int index);

  // Auto-filter records: AUTOFILTERINFO (the number of drop-down columns),
  // the AUTOFILTER conditions and FILTERMODE, kept in the first list.
  bool HasAutoFilterInfo() const { return auto_filter_info_ != nullptr; }
  // Sets the column count, adding AUTOFILTERINFO at the end of the first list.
  void SetAutoFilterInfo(int columns);
  // Removes AUTOFILTERINFO, AUTOFILTER and FILTERMODE records.
  void RemoveAutoFilterRecords();

  // Comments: NOTE records (ordered by row) and the text of the drawing
  // object each one names. Indexes 0-based.
  int NoteCount() const;
  const biff::NoteRecord& Note(int index) const;
  // The comment's text; "" when its object has no text.
  std::string NoteText(int index) const;
  // Replaces the text; a note whose object has no TXO fails with
  // "Adding a comment to this drawing is not supported".
  void SetNoteText(int index, const std::string& text);
  // A new comment on the cell (0-based): NOTE, OBJ, TXO and its shape in the
  // sheet's drawing (created, with the workbook's drawing group, when the
  // sheet has none). A drawing of another layout than a drawing container
  // starting with its FDG and group fails with the same message.
  void AddNote(int row, int col, const std::string& text);

 private:
  void SetHeaderFooterText(biff::PageHeaderFooterRecord* record, const std::string& text);
  void AddZoom();
  void AddPane(bool add);
  void EnsureGuts();
  void SetMargin(biff::MarginRecord*& field, uint16_t id, double value);
  void LoadEmbeddedSubstream(ByteReader& data_stream, biff::RecordHeader& record_header,
                             std::unique_ptr<biff::BaseRecord> bof);
  // LoadFromStream's table of where each record goes, by kind of record.
  struct LoadState;
  void AddCellRoutes(SectionRoutes& routes, LoadState& state);
  void AddDrawingRoutes(SectionRoutes& routes, LoadState& state, ByteReader& data_stream,
                        biff::RecordHeader& record_header);
  void AddFormulaRoutes(SectionRoutes& routes, LoadState& state);
  void AddDefaultSizeRoutes(SectionRoutes& routes, LoadState& state);
  void AddListRoutes(SectionRoutes& routes);
  // The column's entry, inserted with the given values when it has none.
  ColInfo& ColumnEntry(int col, uint16_t width, uint16_t xf, uint16_t options);

  std::unique_ptr<biff::BaseRecordList> misc_records1_;
  std::unique_ptr<biff::BaseRecordList> misc_records2_;
  std::unique_ptr<biff::BaseRecordList> h_page_breaks_;
  std::unique_ptr<biff::BaseRecordList> v_page_breaks_;
  // Drawing records (MSODRAWING, OBJ, TXO and embedded chart substreams), kept as loaded.
  std::unique_ptr<biff::BaseRecordList> drawing_;
  ColInfoList columns_;
  std::unique_ptr<Cells> cells_;
  // Merged cells and conditional formats (CONDFMT with its CF records), in file order.
  std::unique_ptr<biff::BaseRecordList> ranges_;
  // NOTE records, ordered by row.
  std::unique_ptr<biff::BaseRecordList> notes_;
  std::unique_ptr<biff::BaseRecordList> hlinks_;
  int def_row_height_ = 255;
  int def_col_width_ = 2930;
  // Set by the outline setters: GUTS is recomputed at the next save.
  bool guts_recalc_needed_ = false;
};

}  // namespace xls::model
