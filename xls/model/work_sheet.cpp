/*
 * Keeps a worksheet as record lists, a column table and a cell table, and reads, changes and
 * writes them. Loading sets up routes by record id, so that ReadSection hands each record to the
 * list or table it belongs to; saving writes these back in a fixed order. Members such as guts_,
 * zoom_ and pane_ point at records that the lists own, so getters and setters work on the very
 * bytes that are saved. A getter whose record is absent gives a default, and a setter then either
 * creates the record or does nothing. Changes to outline levels only mark GUTS as stale, and the
 * next save recalculates it.
 */
#include "xls/model/work_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "xls/biff/code_name_record.h"
#include "xls/biff/col_info_record.h"
#include "xls/biff/def_col_width_record.h"
#include "xls/biff/def_row_height_record.h"
#include "xls/biff/formula_record.h"
#include "xls/biff/guts_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/margin_record.h"
#include "xls/biff/multiple_value_record.h"
#include "xls/biff/page_header_footer_record.h"
#include "xls/biff/pane_record.h"
#include "xls/biff/print_centered_record.h"
#include "xls/biff/print_grid_lines_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/biff/ref_mode_record.h"
#include "xls/biff/row_record.h"
#include "xls/biff/scl_record.h"
#include "xls/biff/setup_record.h"
#include "xls/biff/standard_width_record.h"
#include "xls/biff/window2_record.h"
#include "xls/biff/ws_bool_record.h"
#include "xls/common/limits.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {

namespace {

// A DEFCOLWIDTH character count in the 1/256-character unit of column widths.
constexpr int kCharWidth = 293;
// Gives 2930, the width of a sheet whose file states no default.
constexpr int kDefaultDefColWidth = 10 * kCharWidth;

void CheckRow(int row) {
  if (row < 0 || row > kMaxRow) throw XlsError(messages::Format(messages::kInvalidRow, row));
}

void CheckCol(int col) {
  if (col < 0 || col > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, col));
}

// Sort key of a hyperlink: first row, then first column (body offsets 0 and 4).
std::pair<int, int> HLinkKey(const biff::BaseRecord& record) {
  // A record too short for the key sorts behind every valid row instead of being read past its
  // end.
  if (record.DataSize() < 8) return {kMaxRow + 1, 0};
  return {GetU16(record.Data().data()), GetU16(record.Data().data() + 4)};
}

// Inserts `record` after every record of `list` whose key is not greater (stable order).
template <typename Key>
void InsertSorted(biff::BaseRecordList& list, std::unique_ptr<biff::BaseRecord> record, Key key) {
  // The key is taken first, as `record` is empty once it has been moved into the list.
  const auto record_key = key(*record);
  // Walks back from the end past greater keys only. With keys 1, 3, 3, 7, a new 3 goes to index 3,
  // behind its equals.
  int index = list.Count();
  while (index > 0 && key(*list[index - 1]) > record_key) --index;
  list.Insert(index, std::move(record));
}

// IMDATA is not among these ids: it belongs to a drawing only right within one, which the claim
// route decides.
bool IsDrawingRecord(uint16_t id) {
  return id == biff::kIdMsoDrawing || id == biff::kIdObj || id == biff::kIdTxo;
}

}  // namespace

// Texts go to the workbook's own string table; the other constructor takes a table from the
// caller.
WorkSheet::WorkSheet(WorkbookGlobals* workbook_globals) : WorkSheet(workbook_globals, workbook_globals->sst()) {}

WorkSheet::WorkSheet(WorkbookGlobals* workbook_globals, SST& sst)
    : Sheet(workbook_globals),
      misc_records1_(std::make_unique<biff::BaseRecordList>()),
      misc_records2_(std::make_unique<biff::BaseRecordList>()),
      h_page_breaks_(std::make_unique<biff::BaseRecordList>()),
      v_page_breaks_(std::make_unique<biff::BaseRecordList>()),
      drawing_(std::make_unique<biff::BaseRecordList>()),
      cells_(std::make_unique<Cells>(sst, columns_)),
      ranges_(std::make_unique<biff::BaseRecordList>()),
      notes_(std::make_unique<biff::BaseRecordList>()),
      hlinks_(std::make_unique<biff::BaseRecordList>()),
      def_col_width_(kDefaultDefColWidth) {
  // The list into which SetMargin inserts margin records that are missing.
  print_records_ = misc_records1_.get();
}

WorkSheet::~WorkSheet() = default;

// LoadFromStream calls this first, so records of an earlier load never mix with new ones. The
// default sizes return to fixed values too, since a file may leave out their records.
void WorkSheet::Clear() {
  BaseSection::Clear();
  ResetReferences();
  misc_records1_->Clear();
  misc_records2_->Clear();
  h_page_breaks_->Clear();
  v_page_breaks_->Clear();
  drawing_->Clear();
  cells_->Clear();
  ranges_->Clear();
  notes_->Clear();
  hlinks_->Clear();
  columns_.Clear();
  original_dimensions_ = {};
  def_row_height_ = 255;
  def_col_width_ = kDefaultDefColWidth;
  guts_recalc_needed_ = false;
}

// What the routes of one load share: where plain records go, the formula
// that followers attach to, the default width seen so far and whether the
// records just read belong to the drawing.
struct WorkSheet::LoadState {
  // Starts as the first list and changes to the second at WINDOW2.
  biff::BaseRecordList* target = nullptr;
  // Not owned: the FORMULA itself goes on to the cell table, and followers reach it through this
  // pointer.
  biff::FormulaRecord* last_formula = nullptr;
  // Starts at 8, so a STANDARDWIDTH applies even when no DEFCOLWIDTH came before it.
  int last_def_col_width = 8;
  bool standard_width_applied = false;
  // True while the records just read belong to the drawing, so that an
  // embedded chart's BOF right after its OBJ is read as part of it.
  bool in_drawing = false;
};

// The routes hold references to `state` and to `routes` itself, so both have to live until
// ReadSection returns.
void WorkSheet::LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                               std::unique_ptr<biff::BaseRecord> first, SST& sst) {
  Clear();
  LoadState state;
  state.target = misc_records1_.get();
  SectionRoutes routes;
  // Sets routes.otherwise, to which the formula and default size routes pass their records on.
  AddCellRoutes(routes, state);
  AddDrawingRoutes(routes, state, data_stream, record_header);
  AddFormulaRoutes(routes, state);
  AddDefaultSizeRoutes(routes, state);
  AddListRoutes(routes);
  ReadSection(data_stream, record_header, sst, routes);
  // Runs after the whole section is read, when all rows and cells are known.
  cells_->FixRows();
  // Set last, so a load that throws does not leave the new BOF behind.
  bof_ = std::move(first);
}

void WorkSheet::AddCellRoutes(SectionRoutes& routes, LoadState& state) {
  // Sorts by record class. Column and multiple-value records are only read into their tables and
  // then dropped, while rows and cells are handed over whole.
  routes.otherwise = [this, &state](std::unique_ptr<biff::BaseRecord> record) {
    if (auto* col_info = dynamic_cast<biff::ColInfoRecord*>(record.get())) {
      columns_.AddRecord(*col_info);
    } else if (auto* row = dynamic_cast<biff::RowRecord*>(record.get())) {
      // Ownership moves to a pointer of the derived type; nothing between the release and the new
      // owner may throw, or the record would leak.
      record.release();
      cells_->AddRow(std::unique_ptr<biff::RowRecord>(row));
    } else if (auto* cell = dynamic_cast<biff::CellRecord*>(record.get())) {
      record.release();
      // The row is read before the cell is given away.
      const int cell_row = cell->Row();
      cells_->AddCell(std::unique_ptr<biff::CellRecord>(cell), cell_row);
    } else if (auto* multiple = dynamic_cast<biff::MultipleValueRecord*>(record.get())) {
      cells_->AddMultipleCells(*multiple);
    } else {
      state.target->Add(std::move(record));
    }
  };
  // Records after WINDOW2 go to the second list.
  routes.by_id[biff::kIdWindow2] = [this, &state](std::unique_ptr<biff::BaseRecord> record) {
    // The target changes before the record is added, so WINDOW2 is itself the first entry of the
    // second list. AddZoom and AddPane count on this when they insert at index 1.
    state.target = misc_records2_.get();
    state.target->Add(std::move(record));
  };
}

void WorkSheet::AddDrawingRoutes(SectionRoutes& routes, LoadState& state, ByteReader& data_stream,
                                 biff::RecordHeader& record_header) {
  routes.on_bof = [this, &state, &data_stream, &record_header](std::unique_ptr<biff::BaseRecord> record) {
    // A BOF within a sheet is accepted only as part of a drawing; anywhere else the file is
    // refused.
    if (!state.in_drawing) ThrowFileInvalid();
    LoadEmbeddedSubstream(data_stream, record_header, std::move(record));
  };
  // Returns true when it has taken the record. Otherwise the pointer is left untouched for the
  // other routes.
  routes.claim = [this, &state](std::unique_ptr<biff::BaseRecord>& record) {
    // The picture data of an OBJ follows it and belongs with it.
    if (state.in_drawing && record->Id() == biff::kIdImData) {
      drawing_->Add(std::move(record));
      return true;
    }
    // Any other record that comes through here ends the drawing run.
    state.in_drawing = IsDrawingRecord(record->Id());
    if (state.in_drawing) drawing_->Add(std::move(record));
    return state.in_drawing;
  };
}

void WorkSheet::AddFormulaRoutes(SectionRoutes& routes, LoadState& state) {
  // Followers attach to the last FORMULA; a follower without one refuses the file.
  routes.by_id[biff::kIdFormula] = [&routes, &state](std::unique_ptr<biff::BaseRecord> record) {
    // The pointer is taken before the move. It stays set across other records, so a follower need
    // not come directly after its formula.
    state.last_formula = dynamic_cast<biff::FormulaRecord*>(record.get());
    routes.otherwise(std::move(record));
  };
  routes.by_id[biff::kIdShrFmla] = [&state](std::unique_ptr<biff::BaseRecord> record) {
    if (state.last_formula == nullptr) ThrowFileInvalid();
    state.last_formula->AttachSharedFormula(std::move(record));
  };
  routes.by_id[biff::kIdString] = [&state](std::unique_ptr<biff::BaseRecord> record) {
    if (state.last_formula == nullptr) ThrowFileInvalid();
    state.last_formula->AttachStringRecord(std::move(record));
  };
  // ARRAY and TABLE are attached the same way, as general followers.
  for (const uint16_t id : {biff::kIdArray, biff::kIdTable}) {
    routes.by_id[id] = [&state](std::unique_ptr<biff::BaseRecord> record) {
      if (state.last_formula == nullptr) ThrowFileInvalid();
      state.last_formula->AttachFollower(std::move(record));
    };
  }
}

void WorkSheet::AddDefaultSizeRoutes(SectionRoutes& routes, LoadState& state) {
  // The default sizes are read from their records, which stay in the list.
  routes.by_id[biff::kIdDefColWidth] = [this, &routes, &state](std::unique_ptr<biff::BaseRecord> record) {
    if (auto* r = dynamic_cast<biff::DefColWidthRecord*>(record.get())) {
      const int width = r->Width();
      // A default of 8 does not undo a STANDARDWIDTH already applied, but another width does.
      // After STANDARDWIDTH, a DEFCOLWIDTH of 8 changes nothing and one of 12 sets 12 * 293 =
      // 3516.
      if (!(state.standard_width_applied && width == 8)) {
        state.last_def_col_width = width;
        def_col_width_ = kCharWidth * width;
      }
    }
    routes.otherwise(std::move(record));
  };
  routes.by_id[biff::kIdStandardWidth] = [this, &routes, &state](std::unique_ptr<biff::BaseRecord> record) {
    // STANDARDWIDTH counts only while the character width is still 8; after a DEFCOLWIDTH of 12 it
    // is kept in the list but not used. Its value is taken as it is, without the factor of 293.
    if (auto* r = dynamic_cast<biff::StandardWidthRecord*>(record.get());
        r != nullptr && state.last_def_col_width == 8) {
      state.standard_width_applied = true;
      def_col_width_ = r->Width();
    }
    routes.otherwise(std::move(record));
  };
  routes.by_id[biff::kIdDefaultRowHeight] = [this, &routes](std::unique_ptr<biff::BaseRecord> record) {
    if (auto* r = dynamic_cast<biff::DefRowHeightRecord*>(record.get())) def_row_height_ = r->Height();
    routes.otherwise(std::move(record));
  };
}

void WorkSheet::AddListRoutes(SectionRoutes& routes) {
  routes.by_id[biff::kIdNote] = [this](std::unique_ptr<biff::BaseRecord> record) {
    InsertSorted(*notes_, std::move(record), [](const biff::BaseRecord& r) {
      // Notes are ordered by row alone, and those of one row keep their order of arrival. A record
      // too short for a row gets key 0.
      return r.DataSize() >= 2 ? GetU16(r.Data().data()) : 0;
    });
  };
  // These share one list in file order, because each CF belongs to the CONDFMT before it.
  for (const uint16_t id : {biff::kIdCondFmt, biff::kIdCf, biff::kIdMergeCells}) {
    routes.by_id[id] = [this](std::unique_ptr<biff::BaseRecord> record) { ranges_->Add(std::move(record)); };
  }
  // Sorted by first row and then first column, whatever order the file has.
  routes.by_id[biff::kIdHLink] = [this](std::unique_ptr<biff::BaseRecord> record) {
    InsertSorted(*hlinks_, std::move(record), HLinkKey);
  };
  routes.by_id[biff::kIdHorizontalPageBreaks] = [this](std::unique_ptr<biff::BaseRecord> record) {
    h_page_breaks_->Add(std::move(record));
  };
  routes.by_id[biff::kIdVerticalPageBreaks] = [this](std::unique_ptr<biff::BaseRecord> record) {
    v_page_breaks_->Add(std::move(record));
  };
}

void WorkSheet::LoadEmbeddedSubstream(ByteReader& data_stream, biff::RecordHeader& record_header,
                                      std::unique_ptr<biff::BaseRecord> bof) {
  // An embedded chart: its whole substream, nested ones included, stays with
  // the drawing object before it and is written back unchanged. At the end
  // of the stream the reader yields made-up EOF records, so this ends.
  drawing_->Add(std::move(bof));
  // The BOF added above counts as the first level. For BOF, BOF, EOF, EOF the depth goes 1, 2, 1,
  // 0.
  int depth = 1;
  while (depth > 0) {
    std::unique_ptr<biff::BaseRecord> record = biff::ReadRecord(data_stream, record_header);
    if (record->Id() == biff::kIdBof) ++depth;
    if (record->Id() == biff::kIdEof) --depth;
    // The closing EOF is kept as well, so the substream is complete when it is written back.
    drawing_->Add(std::move(record));
  }
}

void WorkSheet::FixRows() { cells_->FixRows(); }

// The order of the writes below is the record order in the file. A list added here has to be
// counted in FixTotalSize too.
void WorkSheet::SaveToStream(ByteWriter& data_stream) {
  CheckLoaded();
  bof_->SaveToStream(data_stream);
  // GUTS lies in the first list when EnsureGuts created it, so its levels have to be set before
  // that list is written.
  if (guts_ != nullptr && guts_recalc_needed_) {
    guts_->SetRowLevel(cells_->row_list().CalcGuts());
    guts_->SetColLevel(columns_.CalcGuts());
    guts_recalc_needed_ = false;
  }
  misc_records1_->SaveToStream(data_stream);
  h_page_breaks_->SaveToStream(data_stream);
  v_page_breaks_->SaveToStream(data_stream);
  columns_.SaveToStream(data_stream);
  cells_->SaveToStream(data_stream);
  drawing_->SaveToStream(data_stream);
  notes_->SaveToStream(data_stream);
  misc_records2_->SaveToStream(data_stream);
  ranges_->SaveToStream(data_stream);
  hlinks_->SaveToStream(data_stream);
  if (code_name_ != nullptr) code_name_->SaveToStream(data_stream);
  eof_->SaveToStream(data_stream);
}

// Adds up the lists and tables that SaveToStream writes, with the records common to all sheets
// left to Sheet::TotalSize. The sum has to match the bytes written.
int64_t WorkSheet::FixTotalSize(bool needs_recalc) const {
  return misc_records1_->TotalSize() + Sheet::TotalSize() + h_page_breaks_->TotalSize() +
         v_page_breaks_->TotalSize() + cells_->FixTotalSize(needs_recalc) + ranges_->TotalSize() +
         drawing_->TotalSize() + misc_records2_->TotalSize() + notes_->TotalSize() + columns_.TotalSize() +
         hlinks_->TotalSize();
}

// Formats.

int WorkSheet::GetRowFormat(int row) const {
  const biff::RowRecord* record = cells_->row_list().Find(row);
  // A ROW record has an XF field even when the row has no format, so IsFormatted decides whether
  // it counts.
  return record != nullptr && record->IsFormatted() ? record->XF() : -1;
}

int WorkSheet::GetColFormat(int col) const {
  int index = 0;
  // -1 means the column has no entry; an entry made for its width alone gives kDefaultXF.
  return columns_.Find(col, index) ? columns_[index].xf : -1;
}

// Formats the row and also overwrites the XF of each cell already in it. Later cells are not
// touched here.
void WorkSheet::SetRowFormat(int row, int xf) {
  CheckRow(row);
  RowRecordList& rows = cells_->row_list();
  rows.AddRow(row);
  rows.Items(row).SetXF(static_cast<uint16_t>(xf));
  CellList& cell_list = cells_->cell_list();
  // The cell table may end before this row, in which case there are no cells to change.
  if (row < cell_list.Count()) {
    CellRecordList& cells = cell_list.Items(row);
    for (int i = 0; i < cells.Count(); ++i) cells[i].SetXF(static_cast<uint16_t>(xf));
  }
}

// Finds the entry of a column or creates it. The width, XF and options apply to a new entry only,
// so callers still assign the value they want to set.
ColInfo& WorkSheet::ColumnEntry(int col, uint16_t width, uint16_t xf, uint16_t options) {
  int index = 0;
  // After a failed Find, `index` is the place that keeps the table in column order.
  if (!columns_.Find(col, index)) columns_.Insert(index, ColInfo{static_cast<uint16_t>(col), width, xf, options});
  return columns_[index];
}

void WorkSheet::SetColFormat(int col, int xf) {
  CheckCol(col);
  // The XF is given twice on purpose: the argument serves a new entry, the assignment an existing
  // one.
  ColumnEntry(col, static_cast<uint16_t>(def_col_width_), static_cast<uint16_t>(xf), 0).xf = static_cast<uint16_t>(xf);
  CellList& cell_list = cells_->cell_list();
  for (int row = 0; row < cell_list.Count(); ++row) {
    CellRecordList& cells = cell_list.Items(row);
    int index = 0;
    // Only cells that exist get the XF; none are created for the column.
    if (cells.Find(col, index)) cells[index].SetXF(static_cast<uint16_t>(xf));
  }
}

// Columns.

int WorkSheet::GetColWidth(int col, bool hidden_is_zero) const {
  int index = 0;
  if (!columns_.Find(col, index)) return def_col_width_;
  const ColInfo& entry = columns_[index];
  // Bit 0 of the options marks a hidden column, whose width stays stored and can come back.
  if (hidden_is_zero && (entry.options & 0x0001) != 0) return 0;
  return entry.width;
}

void WorkSheet::SetColWidth(int col, int width) {
  CheckCol(col);
  // A new entry carries kDefaultXF, so setting a width gives the column no format of its own.
  ColumnEntry(col, static_cast<uint16_t>(width), kDefaultXF, 0).width = static_cast<uint16_t>(width);
}

bool WorkSheet::GetColHidden(int col) const {
  int index = 0;
  return columns_.Find(col, index) && (columns_[index].options & 0x0001) != 0;
}

void WorkSheet::SetColHidden(int col, bool value) {
  CheckCol(col);
  int index = 0;
  if (!columns_.Find(col, index)) {
    // Hiding needs an entry to hold the flag, so one is made with the default width. Showing a
    // column without an entry has nothing to do.
    if (value) columns_.Insert(index, ColInfo{static_cast<uint16_t>(col), static_cast<uint16_t>(def_col_width_), kDefaultXF, 1});
    return;
  }
  ColInfo& entry = columns_[index];
  if (value) {
    entry.options |= 0x0001;
  } else {
    entry.options &= static_cast<uint16_t>(~0x0001);
    // A width of zero would keep the column invisible even with the flag cleared.
    if (entry.width == 0) entry.width = static_cast<uint16_t>(def_col_width_);
  }
}

int WorkSheet::GetColOutlineLevel(int col) const {
  int index = 0;
  return columns_.Find(col, index) ? (columns_[index].options >> 8) & 0x07 : 0;
}

void WorkSheet::SetColOutlineLevel(int col, int level) {
  CheckCol(col);
  ColInfo& entry = ColumnEntry(col, static_cast<uint16_t>(def_col_width_), kDefaultXF, 0);
  // The level takes bits 8 to 10 and the other options stay. Level 3 becomes 0x0300; a level of 9
  // is cut to 1 by the mask.
  entry.options = static_cast<uint16_t>((entry.options & ~0x0700) | ((level & 0x07) << 8));
  // The gutter sizes depend on the deepest level, so each change has to mark them for
  // recalculation.
  EnsureGuts();
}

// Rows.

int WorkSheet::GetRowHeight(int row, bool hidden_is_zero) const {
  const biff::RowRecord* record = cells_->row_list().Find(row);
  // A row without a ROW record shows at the default height.
  if (record == nullptr) return def_row_height_;
  if (hidden_is_zero && record->IsHidden()) return 0;
  return record->Height();
}

void WorkSheet::SetRowHeight(int row, int height) {
  CheckRow(row);
  cells_->row_list().SetRowHeight(row, height);
}

bool WorkSheet::GetRowHidden(int row) const {
  const biff::RowRecord* record = cells_->row_list().Find(row);
  return record != nullptr && record->IsHidden();
}

void WorkSheet::SetRowHidden(int row, bool value) {
  CheckRow(row);
  // Makes sure the ROW record exists before Items reaches for it, also when `value` is false.
  cells_->row_list().AddRow(row);
  cells_->row_list().Items(row).Hide(value);
}

int WorkSheet::GetRowOutlineLevel(int row) const {
  const biff::RowRecord* record = cells_->row_list().Find(row);
  return record != nullptr ? record->GetRowOutlineLevel() : 0;
}

void WorkSheet::SetRowOutlineLevel(int row, int level) {
  CheckRow(row);
  cells_->row_list().AddRow(row);
  cells_->row_list().Items(row).SetRowOutlineLevel(level);
  // Row levels feed the same GUTS record as column levels.
  EnsureGuts();
}

// Creates GUTS on first need and always marks it stale, because a level may have changed even if
// the record was there.
void WorkSheet::EnsureGuts() {
  if (guts_ == nullptr) {
    auto guts = std::make_unique<biff::GutsRecord>(biff::kIdGuts, std::vector<uint8_t>(8, 0));
    // Taken before the move: the list owns the record from then on, and guts_ only points at it.
    guts_ = guts.get();
    // The end of the list is used if no DEFAULTROWHEIGHT is found; otherwise GUTS goes right
    // before it.
    int index = misc_records1_->Count();
    for (int i = 0; i < misc_records1_->Count(); ++i) {
      if ((*misc_records1_)[i] != nullptr && (*misc_records1_)[i]->Id() == biff::kIdDefaultRowHeight) {
        index = i;
        break;
      }
    }
    misc_records1_->Insert(index, std::move(guts));
  }
  guts_recalc_needed_ = true;
}

// Window and print settings.

bool WorkSheet::ShowGridLines() const { return window2_ == nullptr || window2_->ShowGridLines(); }

void WorkSheet::SetShowGridLines(bool value) {
  // Without a WINDOW2 record the value is dropped, and the getter goes on giving true.
  if (window2_ != nullptr) window2_->SetShowGridLines(value);
}

bool WorkSheet::ShowGridHeaders() const { return window2_ == nullptr || window2_->ShowRowAndColumnHeaders(); }

void WorkSheet::SetShowGridHeaders(bool value) {
  if (window2_ != nullptr) window2_->SetShowRowAndColumnHeaders(value);
}

bool WorkSheet::PrintGridLines() const { return print_grid_lines_ == nullptr || print_grid_lines_->Value(); }

void WorkSheet::SetPrintGridLines(bool value) {
  if (print_grid_lines_ != nullptr) print_grid_lines_->SetValue(value);
}

std::string WorkSheet::PageHeader() const { return page_header_ != nullptr ? page_header_->Text() : std::string(); }

void WorkSheet::SetPageHeader(const std::string& text) { SetHeaderFooterText(page_header_, text); }

std::string WorkSheet::PageFooter() const { return page_footer_ != nullptr ? page_footer_->Text() : std::string(); }

void WorkSheet::SetPageFooter(const std::string& text) { SetHeaderFooterText(page_footer_, text); }

void WorkSheet::SetHeaderFooterText(biff::PageHeaderFooterRecord* record, const std::string& text) {
  if (record == nullptr) return;
  // Measured before the text changes, since the record then reports its new size only.
  const int64_t old_size = record->TotalSize();
  record->SetText(text);
  const int64_t delta = record->TotalSize() - old_size;
  // The running total of the list that holds the record follows the new size.
  if (misc_records1_->IndexOf(record) >= 0) {
    // The list does not notice that a record changed in place. If a header grows from 20 to 34
    // bytes, the total has to rise by 14 or the sheet's size would be wrong.
    misc_records1_->AdaptSize(delta);
  } else if (misc_records2_->IndexOf(record) >= 0) {
    misc_records2_->AdaptSize(delta);
  }
}

int WorkSheet::SheetZoom() const { return zoom_ != nullptr ? zoom_->Zoom() : 100; }

void WorkSheet::SetSheetZoom(int zoom) {
  if (zoom_ == nullptr) AddZoom();
  // Tested again because AddZoom does nothing when the second list has fewer than two records.
  if (zoom_ != nullptr) zoom_->SetZoom(zoom);
}

void WorkSheet::AddZoom() {
  if (zoom_ != nullptr || misc_records2_->Count() < 2) return;
  auto scl = biff::SCLRecord::CreateFromData(100);
  zoom_ = scl.get();
  // Right after WINDOW2, the first record of this list once a sheet is loaded.
  misc_records2_->Insert(1, std::move(scl));
}

bool WorkSheet::IsR1C1() const { return ref_mode_ != nullptr && ref_mode_->IsR1C1(); }

void WorkSheet::AddPane(bool add) {
  if (add) {
    // An existing pane is kept, so its first visible row and column survive a change of the split.
    if (pane_ != nullptr || misc_records2_->Count() < 2) return;
    auto pane = std::make_unique<biff::PaneRecord>(biff::kIdPane, std::vector<uint8_t>(10, 0));
    pane_ = pane.get();
    misc_records2_->Insert(1, std::move(pane));
  } else if (pane_ != nullptr) {
    // The pane may have been read into either list, so both are searched before it is deleted.
    const int index = misc_records2_->IndexOf(pane_);
    if (index >= 0) {
      misc_records2_->Delete(index);
    } else if (misc_records1_->IndexOf(pane_) >= 0) {
      misc_records1_->Delete(misc_records1_->IndexOf(pane_));
    }
    // The pointer has to go with the record; all pane code takes null to mean that there is no
    // pane.
    pane_ = nullptr;
  }
}

// Row and column are counts of frozen lines; 0 and 0 together unfreeze the sheet and remove its
// pane.
void WorkSheet::FreezePanes(int row, int col) {
  const bool frozen = row > 0 || col > 0;
  if (window2_ != nullptr) {
    window2_->SetFrozenPanes(frozen);
    window2_->SetFrozenWithoutSplit(frozen);
  }
  AddPane(frozen);
  // Null after unfreezing, and also when AddPane found too few records to insert one.
  if (pane_ == nullptr) return;
  pane_->SetRowSplit(static_cast<uint16_t>(row));
  pane_->SetColSplit(static_cast<uint16_t>(col));
  // The lower pane must not start inside the frozen rows. With 3 frozen rows, a first visible row
  // of 0 becomes 3, while 10 stays 10; with none frozen it is at least 1.
  pane_->SetFirstVisibleRow(static_cast<uint16_t>(std::max<int>(pane_->FirstVisibleRow(), std::max(row, 1))));
  pane_->SetFirstVisibleCol(static_cast<uint16_t>(std::max<int>(pane_->FirstVisibleCol(), std::max(col, 1))));
  pane_->EnsureSelectedVisible();
}

void WorkSheet::GetFrozenPanes(int& row, int& col) const {
  row = 0;
  col = 0;
  // A pane without a WINDOW2 record counts as frozen here, and GetSplitWindow accordingly reports
  // no split for it.
  if (pane_ != nullptr && (window2_ == nullptr || window2_->FrozenPanes())) {
    row = pane_->RowSplit();
    col = pane_->ColSplit();
  }
}

void WorkSheet::SplitWindow(int x_offset, int y_offset) {
  if (window2_ != nullptr) {
    // PANE uses the same two fields for frozen counts and split offsets, so these flags decide how
    // they are read.
    window2_->SetFrozenPanes(false);
    window2_->SetFrozenWithoutSplit(false);
  }
  // Two offsets of zero or less remove the split.
  AddPane(x_offset > 0 || y_offset > 0);
  if (pane_ == nullptr) return;
  // The horizontal offset goes to the column split and the vertical one to the row split.
  pane_->SetColSplit(static_cast<uint16_t>(x_offset));
  pane_->SetRowSplit(static_cast<uint16_t>(y_offset));
  if (pane_->FirstVisibleRow() == 0) pane_->SetFirstVisibleRow(1);
  if (pane_->FirstVisibleCol() == 0) pane_->SetFirstVisibleCol(1);
}

void WorkSheet::GetSplitWindow(int& x_offset, int& y_offset) const {
  x_offset = 0;
  y_offset = 0;
  if (pane_ != nullptr && window2_ != nullptr && !window2_->FrozenPanes()) {
    x_offset = pane_->ColSplit();
    y_offset = pane_->RowSplit();
  }
}

SheetMargins WorkSheet::Margins() const {
  // A margin without a record keeps the default that SheetMargins gives it.
  SheetMargins margins;
  if (left_margin_ != nullptr) margins.left = left_margin_->Value();
  if (right_margin_ != nullptr) margins.right = right_margin_->Value();
  if (top_margin_ != nullptr) margins.top = top_margin_->Value();
  if (bottom_margin_ != nullptr) margins.bottom = bottom_margin_->Value();
  if (setup_ != nullptr) {
    margins.header = setup_->HeaderMargin();
    margins.footer = setup_->FooterMargin();
  }
  return margins;
}

void WorkSheet::SetMargins(const SheetMargins& margins) {
  SetMargin(left_margin_, biff::kIdLeftMargin, margins.left);
  SetMargin(right_margin_, biff::kIdRightMargin, margins.right);
  SetMargin(top_margin_, biff::kIdTopMargin, margins.top);
  SetMargin(bottom_margin_, biff::kIdBottomMargin, margins.bottom);
  // The header and footer margins are fields of SETUP and are dropped if that record is absent,
  // while the four page margins get records of their own.
  if (setup_ != nullptr) {
    setup_->SetHeaderMargin(margins.header);
    setup_->SetFooterMargin(margins.footer);
  }
}

// `field` is a reference to the member, so a record created here is found by later calls and by
// Margins.
void WorkSheet::SetMargin(biff::MarginRecord*& field, uint16_t id, double value) {
  if (field == nullptr) {
    // Eight bytes hold the margin as one double; the value is set at the end.
    auto margin = std::make_unique<biff::MarginRecord>(id, std::vector<uint8_t>(8, 0));
    field = margin.get();
    // After the last margin, VCENTER or DEFAULTROWHEIGHT record, else at the end.
    int index = print_records_->Count();
    // Searching from the end finds the last match. In SetMargins each new margin so lands behind
    // the one before, giving left, right, top, bottom.
    for (int i = print_records_->Count() - 1; i >= 0; --i) {
      const biff::BaseRecord* record = (*print_records_)[i];
      if (record == nullptr) continue;
      const uint16_t rid = record->Id();
      // The range test works because the four margin ids are consecutive.
      if ((rid >= biff::kIdLeftMargin && rid <= biff::kIdBottomMargin) || rid == biff::kIdVCenter ||
          rid == biff::kIdDefaultRowHeight) {
        index = i + 1;
        break;
      }
    }
    print_records_->Insert(index, std::move(margin));
  }
  field->SetValue(value);
}

// Print settings kept in SETUP, WSBOOL, HCENTER and VCENTER.

namespace {
// Refuses values that would wrap in a 16-bit field: 70000 would otherwise be stored as 4464. The
// property name goes into the message.
uint16_t CheckedU16(int value, const char* property) {
  if (value < 0 || value > 65535) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(value), property, "0", "65535"}));
  }
  return static_cast<uint16_t>(value);
}
}  // namespace

int WorkSheet::PrintScale() const { return setup_ != nullptr ? setup_->Scale() : 100; }
void WorkSheet::SetPrintScale(int value) {
  // The range is checked before setup_, here and in the setters below, so a bad value throws even
  // on a sheet without SETUP.
  const uint16_t v = CheckedU16(value, "PrintScale");
  if (setup_ != nullptr) setup_->SetScale(v);
}
int WorkSheet::PrintCopies() const { return setup_ != nullptr ? setup_->Copies() : 1; }
void WorkSheet::SetPrintCopies(int value) {
  const uint16_t v = CheckedU16(value, "PrintCopies");
  if (setup_ != nullptr) setup_->SetCopies(v);
}
int WorkSheet::PrintPaperSize() const { return setup_ != nullptr ? setup_->PaperSize() : 1; }
void WorkSheet::SetPrintPaperSize(int value) {
  const uint16_t v = CheckedU16(value, "PrintPaperSize");
  if (setup_ != nullptr) setup_->SetPaperSize(v);
}
int WorkSheet::PrintXResolution() const { return setup_ != nullptr ? setup_->HPrintRes() : 600; }
void WorkSheet::SetPrintXResolution(int value) {
  const uint16_t v = CheckedU16(value, "PrintXResolution");
  if (setup_ != nullptr) setup_->SetHPrintRes(v);
}
int WorkSheet::PrintYResolution() const { return setup_ != nullptr ? setup_->VPrintRes() : 600; }
void WorkSheet::SetPrintYResolution(int value) {
  const uint16_t v = CheckedU16(value, "PrintYResolution");
  if (setup_ != nullptr) setup_->SetVPrintRes(v);
}
// Excel uses the two page counts only while the fit-to-page flag is on; that flag is in WSBOOL and
// is set separately by SetPrintToFit.
int WorkSheet::PrintNumberOfHorizontalPages() const { return setup_ != nullptr ? setup_->FitWidth() : 1; }
void WorkSheet::SetPrintNumberOfHorizontalPages(int value) {
  const uint16_t v = CheckedU16(value, "PrintNumberOfHorizontalPages");
  if (setup_ != nullptr) setup_->SetFitWidth(v);
}
int WorkSheet::PrintNumberOfVerticalPages() const { return setup_ != nullptr ? setup_->FitHeight() : 1; }
void WorkSheet::SetPrintNumberOfVerticalPages(int value) {
  const uint16_t v = CheckedU16(value, "PrintNumberOfVerticalPages");
  if (setup_ != nullptr) setup_->SetFitHeight(v);
}
int WorkSheet::PrintOptions() const { return setup_ != nullptr ? setup_->PrintOptions() : 0; }
// Replaces the whole option word, so a caller changing one bit has to start from PrintOptions.
void WorkSheet::SetPrintOptions(int value) {
  const uint16_t v = CheckedU16(value, "PrintOptions");
  if (setup_ != nullptr) setup_->SetPrintOptions(v);
}
bool WorkSheet::PrintToFit() const { return ws_bool_ != nullptr && ws_bool_->FitToPage(); }
void WorkSheet::SetPrintToFit(bool value) {
  if (ws_bool_ != nullptr) ws_bool_->SetFitToPage(value);
}
bool WorkSheet::PrintHCentered() const { return h_center_ != nullptr && h_center_->Value(); }
void WorkSheet::SetPrintHCentered(bool value) {
  if (h_center_ != nullptr) h_center_->SetValue(value);
}
bool WorkSheet::PrintVCentered() const { return v_center_ != nullptr && v_center_->Value(); }
void WorkSheet::SetPrintVCentered(bool value) {
  if (v_center_ != nullptr) v_center_->SetValue(value);
}
bool WorkSheet::OutlineSummaryRowsBelowDetail() const {
  // True without a WSBOOL record, unlike PrintToFit and OutlineAutomaticStyles, which are then
  // false.
  return ws_bool_ == nullptr || ws_bool_->OutlineSummaryRowsBelowDetail();
}
void WorkSheet::SetOutlineSummaryRowsBelowDetail(bool value) {
  if (ws_bool_ != nullptr) ws_bool_->SetOutlineSummaryRowsBelowDetail(value);
}
bool WorkSheet::OutlineSummaryColsRightOfDetail() const {
  return ws_bool_ == nullptr || ws_bool_->OutlineSummaryColsRightOfDetail();
}
void WorkSheet::SetOutlineSummaryColsRightOfDetail(bool value) {
  if (ws_bool_ != nullptr) ws_bool_->SetOutlineSummaryColsRightOfDetail(value);
}
bool WorkSheet::OutlineAutomaticStyles() const { return ws_bool_ != nullptr && ws_bool_->OutlineAutomaticStyles(); }
void WorkSheet::SetOutlineAutomaticStyles(bool value) {
  if (ws_bool_ != nullptr) ws_bool_->SetOutlineAutomaticStyles(value);
}

}  // namespace xls::model
