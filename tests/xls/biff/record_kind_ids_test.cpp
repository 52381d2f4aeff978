// Each record class's own id constants name the ids the record factory
// builds that class for.

#include <gtest/gtest.h>

#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tests/xls/biff/record_test_util.h"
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
#include "xls/biff/record_factory.h"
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

namespace xls::biff {
namespace {

using testing::AcceptedBody;

// Holds a type_index because a type_info cannot be copied into a vector; two of them compare equal
// only for the same class.
struct IdAndClass {
  uint16_t id;
  std::type_index type;
};

// Builds one entry for each class given, in the order given. The classes are named at the call, as
// there are no arguments to deduce them from, and one without a kId does not compile. Classes that
// answer to several ids are therefore added by hand in the test.
template <typename... Record>
std::vector<IdAndClass> SingleIdClasses() {
  // Here typeid is applied to the class itself, so no record is constructed to learn the expected
  // type.
  return {IdAndClass{Record::kId, typeid(Record)}...};
}

// Goes from the classes to the factory: for each id a class names, CreateRecord must return
// exactly that class. Two classes that name the same id cannot both pass, since the factory's
// answer for that id can match only one of them.
TEST(RecordFactory, EveryRecordClassIsMadeForTheIdsItNames) {
  // The list is kept by hand, so a new record class is covered only once it is added here, or
  // below if it has more than one id.
  std::vector<IdAndClass> cases = SingleIdClasses<
      ArrayRecord, AutoFilterInfoRecord, BeginRecord, BlankRecord, BOFRecord, BookBoolRecord, BoolErrRecord,
      BoundSheetRecord, CellMergingRecord, CFRecord, ChartAIRecord, CodeNameRecord, ColInfoRecord, CondFmtRecord,
      DefColWidthRecord, DefRowHeightRecord, DimensionsRecord, DrawingGroupRecord, DrawingRecord, DValRecord, EndRecord,
      EOFRecord, ExternNameRecord, ExternSheetRecord, FontRecord, FormatRecord, FormulaRecord, GutsRecord,
      HPageBreakRecord, HLinkRecord, MulBlankRecord, MulRKRecord, NameRecord, NoteRecord, NumberRecord, ObProjRecord,
      ObjRecord, PageFooterRecord, PageHeaderRecord, PaletteRecord, PaneRecord, PlsRecord, PrecisionRecord,
      PrintGridLinesRecord, Record1904, RefModeRecord, RKRecord, RowRecord, SCLRecord, ScreenTipRecord, SetupRecord,
      ShrFmlaRecord, StandardWidthRecord, StringRecord, StyleRecord, SupBookRecord, TableRecord, TemplateRecord,
      TXORecord, VPageBreakRecord, Window1Record, Window2Record, WsBoolRecord, XFRecord>();
  // One class serves all four margins, so each id gets its own entry with the same expected type.
  for (uint16_t id : {MarginRecord::kLeftId, MarginRecord::kRightId, MarginRecord::kTopId, MarginRecord::kBottomId}) {
    cases.push_back({id, typeid(MarginRecord)});
  }
  for (uint16_t id : {PrintCenteredRecord::kHorizontalId, PrintCenteredRecord::kVerticalId}) {
    cases.push_back({id, typeid(PrintCenteredRecord)});
  }
  // A wrong class is reported and the loop goes on, so one run can show several mismatches. A
  // missing body ends the test at once.
  for (const IdAndClass& expected : cases) {
    // The id is printed in hex, so 516 reads as 0x204, the way record ids are usually written. The
    // text of type.name() depends on the compiler and serves only the message.
    SCOPED_TRACE(::testing::Message() << "record id 0x" << std::hex << expected.id << " " << expected.type.name());
    // The body has to suit the id, since a record class may refuse bytes it cannot read, and then
    // no object would be there to compare.
    const testing::Bytes body = AcceptedBody(expected.id);
    ASSERT_FALSE(body.empty());
    const auto record = CreateRecord(expected.id, body);
    // Dereferencing the pointer makes typeid report the class of the object itself and not the
    // pointer's declared type. The match is exact: a base class, or a class derived from the
    // expected one, fails.
    EXPECT_EQ(std::type_index(typeid(*record)), expected.type);
  }
}

}  // namespace
}  // namespace xls::biff
