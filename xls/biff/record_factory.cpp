/*
 * Turns a record id and its body bytes into an object of the class that handles that id. The pairs
 * are listed in kFactoryTable, which CreatorsById spreads once into an array indexed by id;
 * FindRecordCreator reads that array, and CreateRecord calls what it finds. An id without an entry
 * still gives a record, a plain BaseRecord holding the bytes, so an unfamiliar id does not stop a
 * load. The one id refused outright is the password marker. To support a new record type, add its
 * line to the table; the lookup needs no change.
 */
#include "xls/biff/record_factory.h"

#include <array>
#include <string>

#include "xls/biff/array_record.h"
#include "xls/biff/auto_filter_info_record.h"
#include "xls/biff/begin_record.h"
#include "xls/biff/blank_record.h"
#include "xls/biff/bof_record.h"
#include "xls/biff/book_bool_record.h"
#include "xls/biff/bool_err_record.h"
#include "xls/biff/bound_sheet_record.h"
#include "xls/biff/cell_merging_record.h"
#include "xls/biff/cf_record.h"
#include "xls/biff/chart_ai_record.h"
#include "xls/biff/code_name_record.h"
#include "xls/biff/col_info_record.h"
#include "xls/biff/cond_fmt_record.h"
#include "xls/biff/def_col_width_record.h"
#include "xls/biff/def_row_height_record.h"
#include "xls/biff/dimensions_record.h"
#include "xls/biff/drawing_group_record.h"
#include "xls/biff/drawing_record.h"
#include "xls/biff/dval_record.h"
#include "xls/biff/end_record.h"
#include "xls/biff/eof_record.h"
#include "xls/biff/extern_name_record.h"
#include "xls/biff/extern_sheet_record.h"
#include "xls/biff/font_record.h"
#include "xls/biff/format_record.h"
#include "xls/biff/formula_record.h"
#include "xls/biff/guts_record.h"
#include "xls/biff/h_page_break_record.h"
#include "xls/biff/hlink_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/margin_record.h"
#include "xls/biff/mul_blank_record.h"
#include "xls/biff/mul_rk_record.h"
#include "xls/biff/name_record.h"
#include "xls/biff/note_record.h"
#include "xls/biff/number_record.h"
#include "xls/biff/ob_proj_record.h"
#include "xls/biff/obj_record.h"
#include "xls/biff/page_footer_record.h"
#include "xls/biff/page_header_record.h"
#include "xls/biff/palette_record.h"
#include "xls/biff/pane_record.h"
#include "xls/biff/pls_record.h"
#include "xls/biff/precision_record.h"
#include "xls/biff/print_centered_record.h"
#include "xls/biff/print_grid_lines_record.h"
#include "xls/biff/record_1904.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/ref_mode_record.h"
#include "xls/biff/rk_record.h"
#include "xls/biff/row_record.h"
#include "xls/biff/scl_record.h"
#include "xls/biff/screen_tip_record.h"
#include "xls/biff/setup_record.h"
#include "xls/biff/shr_fmla_record.h"
#include "xls/biff/standard_width_record.h"
#include "xls/biff/string_record.h"
#include "xls/biff/style_record.h"
#include "xls/biff/sup_book_record.h"
#include "xls/biff/table_record.h"
#include "xls/biff/template_record.h"
#include "xls/biff/txo_record.h"
#include "xls/biff/v_page_break_record.h"
#include "xls/biff/window1_record.h"
#include "xls/biff/window2_record.h"
#include "xls/biff/ws_bool_record.h"
#include "xls/biff/xf_record.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

// Pairs an id with the function that builds its record. Several ids may share one class, as the
// four margins do, which is why the creator is given the id as well as the body.
struct FactoryEntry {
  uint16_t id;
  RecordCreator create;
};

// One line per id. Records kept opaque here until their owners' classes take
// over are mapped to BaseRecord (written back byte for byte either way).
constexpr FactoryEntry kFactoryTable[] = {
    {kIdFormula, &MakeRecord<FormulaRecord>},
    {kIdEof, &MakeRecord<EOFRecord>},
    {kIdPrecision, &MakeRecord<PrecisionRecord>},
    {kIdRefMode, &MakeRecord<RefModeRecord>},
    {kIdHeader, &MakeRecord<PageHeaderRecord>},
    {kIdFooter, &MakeRecord<PageFooterRecord>},
    {kIdExternSheet, &MakeRecord<ExternSheetRecord>},
    {kIdName, &MakeRecord<NameRecord>},
    {kIdVerticalPageBreaks, &MakeRecord<VPageBreakRecord>},
    {kIdHorizontalPageBreaks, &MakeRecord<HPageBreakRecord>},
    {kIdNote, &MakeRecord<NoteRecord>},
    {kId1904, &MakeRecord<Record1904>},
    {kIdExternName, &MakeRecord<ExternNameRecord>},
    {kIdExternName2, &MakeRecord<ExternNameRecord>},
    {kIdLeftMargin, &MakeRecord<MarginRecord>},
    {kIdRightMargin, &MakeRecord<MarginRecord>},
    {kIdTopMargin, &MakeRecord<MarginRecord>},
    {kIdBottomMargin, &MakeRecord<MarginRecord>},
    {kIdPrintGridLines, &MakeRecord<PrintGridLinesRecord>},
    {kIdFont, &MakeRecord<FontRecord>},
    {kIdContinue, &MakeRecord<ContinueRecord>},
    {kIdWindow1, &MakeRecord<Window1Record>},
    {kIdPane, &MakeRecord<PaneRecord>},
    {kIdPls, &MakeRecord<PlsRecord>},
    {kIdDefColWidth, &MakeRecord<DefColWidthRecord>},
    {kIdXct, &MakeRecord<IgnoreRecord>},
    {kIdCrn, &MakeRecord<IgnoreRecord>},
    {kIdObj, &MakeRecord<ObjRecord>},
    {kIdTemplate, &MakeRecord<TemplateRecord>},
    {kIdColInfo, &MakeRecord<ColInfoRecord>},
    {kIdGuts, &MakeRecord<GutsRecord>},
    {kIdWsBool, &MakeRecord<WsBoolRecord>},
    {kIdHCenter, &MakeRecord<PrintCenteredRecord>},
    {kIdVCenter, &MakeRecord<PrintCenteredRecord>},
    {kIdBoundSheet, &MakeRecord<BoundSheetRecord>},
    {kIdPalette, &MakeRecord<PaletteRecord>},
    {kIdStandardWidth, &MakeRecord<StandardWidthRecord>},
    {kIdAutoFilterInfo, &MakeRecord<AutoFilterInfoRecord>},
    {kIdScl, &MakeRecord<SCLRecord>},
    {kIdSetup, &MakeRecord<SetupRecord>},
    {kIdMulRk, &MakeRecord<MulRKRecord>},
    {kIdMulBlank, &MakeRecord<MulBlankRecord>},
    {kIdObProj, &MakeRecord<ObProjRecord>},
    {kIdRString, &MakeRecord<RStringRecord>},
    {kIdDbCell, &MakeRecord<IgnoreRecord>},
    {kIdBookBool, &MakeRecord<BookBoolRecord>},
    {kIdXf, &MakeRecord<XFRecord>},
    {kIdMergeCells, &MakeRecord<CellMergingRecord>},
    {kIdMsoDrawingGroup, &MakeRecord<DrawingGroupRecord>},
    {kIdMsoDrawing, &MakeRecord<DrawingRecord>},
    {kIdMsoDrawingSelection, &MakeRecord<IgnoreRecord>},
    {kIdSst, &MakeRecord<SSTRecord>},
    {kIdLabelSst, &MakeRecord<LabelSSTRecord>},
    {kIdExtSst, &MakeRecord<IgnoreRecord>},
    {kIdTabId, &MakeRecord<IgnoreRecord>},
    {kIdSupBook, &MakeRecord<SupBookRecord>},
    {kIdCondFmt, &MakeRecord<CondFmtRecord>},
    {kIdCf, &MakeRecord<CFRecord>},
    {kIdDVal, &MakeRecord<DValRecord>},
    {kIdTxo, &MakeRecord<TXORecord>},
    {kIdHLink, &MakeRecord<HLinkRecord>},
    {kIdCodeName, &MakeRecord<CodeNameRecord>},
    {kIdRecalcId, &MakeRecord<IgnoreRecord>},
    {kIdDimensions, &MakeRecord<DimensionsRecord>},
    {kIdBlank, &MakeRecord<BlankRecord>},
    {kIdNumber, &MakeRecord<NumberRecord>},
    {kIdLabel, &MakeRecord<LabelRecord>},
    {kIdBoolErr, &MakeRecord<BoolErrRecord>},
    {kIdString, &MakeRecord<StringRecord>},
    {kIdRow, &MakeRecord<RowRecord>},
    {kIdIndex, &MakeRecord<IgnoreRecord>},
    {kIdArray, &MakeRecord<ArrayRecord>},
    {kIdDefaultRowHeight, &MakeRecord<DefRowHeightRecord>},
    {kIdTable, &MakeRecord<TableRecord>},
    {kIdWindow2, &MakeRecord<Window2Record>},
    {kIdRk, &MakeRecord<RKRecord>},
    {kIdStyle, &MakeRecord<StyleRecord>},
    {kIdFormat, &MakeRecord<FormatRecord>},
    {kIdShrFmla, &MakeRecord<ShrFmlaRecord>},
    {kIdHLinkTooltip, &MakeRecord<ScreenTipRecord>},
    {kIdBof, &MakeRecord<BOFRecord>},
    {kIdChartBegin, &MakeRecord<BeginRecord>},
    {kIdChartEnd, &MakeRecord<EndRecord>},
    {kIdChartAi, &MakeRecord<ChartAIRecord>},
    {kIdFbi, &MakeRecord<IgnoreRecord>},
};

// Gives the creators as a direct index, so finding one costs a single array read instead of a
// search through the table for each record loaded. The array has 65536 slots, one for each value a
// uint16_t can take, so no id can fall outside it and the lookup needs no range check. The price
// is memory: with 8-byte pointers it takes 512 KiB.
const std::array<RecordCreator, 65536>& CreatorsById() {
  // Filled on the first call and shared by all later ones. The initialisation of a local static
  // runs once even when several threads arrive together, and after it the array is only read, so
  // lookups need no lock.
  static const auto* table = [] {
    // Held through a pointer and not deleted, so no destructor runs at exit and a lookup made from
    // another static object's destructor still finds the array intact.
    auto* t = new std::array<RecordCreator, 65536>();
    // Null marks an id without a class. CreateRecord tests for it, so the slots must be cleared
    // before the table is spread over them.
    t->fill(nullptr);
    // If an id were listed twice, the later line would win without any error; keep the ids in the
    // table unique.
    for (const FactoryEntry& entry : kFactoryTable) (*t)[entry.id] = entry.create;
    return t;
  }();
  return *table;
}

}  // namespace

// Null when the id has no entry; callers must test the result before calling it.
RecordCreator FindRecordCreator(uint16_t id) { return CreatorsById()[id]; }

std::unique_ptr<BaseRecord> CreateRecord(uint16_t id, RecordBody data) {
  // Comes before the lookup because this id has no table entry: without the test it would become a
  // plain BaseRecord and loading would go on into encrypted records.
  if (id == kIdFilePass) throw XlsError(std::string(messages::kPasswordProtected));
  RecordCreator create = FindRecordCreator(id);
  // Keeps the id and the bytes without interpreting them.
  if (create == nullptr) return std::make_unique<BaseRecord>(id, std::move(data));
  // Only one of the two moves can run, so the body is still whole here. There is no catch around
  // the call: what a creator throws over a damaged body reaches the caller of CreateRecord.
  return create(id, std::move(data));
}

}  // namespace xls::biff
