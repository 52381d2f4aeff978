// Rows and columns of the active sheet: sizes, formats, outline levels and
// page breaks.
#include <algorithm>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/biff/row_record.h"
#include "xls/model/row_record_list.h"
#include "xls/model/page_breaks.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// Serves sizes, formats, automatic heights, outline levels and page breaks of the active sheet's
// rows and columns. Setters demand a worksheet, check their arguments, change the sheet and then
// mark the document as modified; getters answer 0, true or false when there is no worksheet. Rows
// and columns count from 1 and are lowered by one for the sheet, but a break number is passed on
// unchanged. Breaks are edited as a whole list, which is read from the records, changed and
// written back.
constexpr int kMaxOutlineLevel = 7;

void CheckLevel(int level, const char* property) {
  if (level < 0 || level > kMaxOutlineLevel) {
    // The upper limit is spelled out as text here, so a change of kMaxOutlineLevel has to be
    // repeated in this message.
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(level), property, "0", "7"}));
  }
}

// A break sits between two rows (columns): after the last one there is none.
void CheckBreak(int number, int limit, const char* property) {
  // The limit itself is refused: with a limit of 256, the numbers 1 to 255 pass.
  if (number < 1 || number >= limit) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(number), property, "1", std::to_string(limit - 1)}));
  }
}

// Adds (or removes) the break at 0-based `position` in one of the sheet's lists.
void ChangeBreak(biff::BaseRecordList& list, uint16_t id, int position, uint16_t span_last, bool add) {
  // Works on a decoded copy; the sheet's records change only in WritePageBreaks at the end, so a
  // throw on the way leaves them as they were.
  std::vector<model::PageBreak> breaks = model::ReadPageBreaks(list);
  const auto at = std::find_if(breaks.begin(), breaks.end(),
                               [&](const model::PageBreak& b) { return b.position == position; });
  // The two flags are equal in both idle cases: adding a break that was found, and removing one
  // that was not.
  if (add == (at != breaks.end())) return;  // already as asked: the records keep their bytes
  if (add) {
    if (breaks.size() >= static_cast<size_t>(model::kMaxPageBreaks)) {
      throw XlsError(messages::Format(messages::kTooManyEntries,
                                      {std::to_string(breaks.size() + 1), std::to_string(model::kMaxPageBreaks)}));
    }
    // The break runs across the whole sheet, from 0 to span_last.
    breaks.push_back({static_cast<uint16_t>(position), 0, span_last});
  } else {
    breaks.erase(at);
  }
  model::WritePageBreaks(list, id, std::move(breaks));
}

bool FindBreak(const biff::BaseRecordList& list, int position) {
  for (const model::PageBreak& b : model::ReadPageBreaks(list)) {
    if (b.position == position) return true;
  }
  return false;
}

}  // namespace

int XlsDocument::ColumnWidthHiddenIsZero(int column) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  checks::Col(column);
  return sheet->GetColWidth(column - 1, true);
}

int XlsDocument::RowHeightHiddenIsZero(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  checks::Row(row);
  return sheet->GetRowHeight(row - 1, true);
}

void XlsDocument::SetColumnFormat(int column, int xf) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Col(column);
  // The format must be an entry of the workbook's XF table: with 21 entries, 0 to 20 pass. An
  // empty table refuses every index.
  const int count = LoadedWorkbook().Globals().XF().Count();
  if (xf < 0 || xf >= count) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(xf), "ColumnFormat", "0", std::to_string(count - 1)}));
  }
  sheet.SetColFormat(column - 1, xf);
  MarkModified();
}

void XlsDocument::SetRowFormat(int row, int xf) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Row(row);
  // The same limits as in SetColumnFormat, under another property name in the message.
  const int count = LoadedWorkbook().Globals().XF().Count();
  if (xf < 0 || xf >= count) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(xf), "RowFormat", "0", std::to_string(count - 1)}));
  }
  sheet.SetRowFormat(row - 1, xf);
  MarkModified();
}

bool XlsDocument::AutoRowHeight(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return true;
  checks::Row(row);
  const biff::RowRecord* record = sheet->cells().row_list().Find(row - 1);
  // A row without a record has no height set by hand and counts as automatic.
  return record == nullptr || record->IsAutoHeight();
}

void XlsDocument::SetAutoRowHeight(int row, bool value) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Row(row);
  model::RowRecordList& rows = sheet.cells().row_list();
  // Must come before Items, which needs a record to change; the row may have none yet, as
  // AutoRowHeight allows for.
  rows.AddRow(row - 1);
  if (value) {
    rows.Items(row - 1).AutoHeight();
  } else {
    rows.Items(row - 1).ManualHeight();
  }
  MarkModified();
}

int XlsDocument::GetRowOutlineLevel(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  checks::Row(row);
  return sheet->GetRowOutlineLevel(row - 1);
}

void XlsDocument::SetRowOutlineLevel(int row, int level) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Row(row);
  // Checked before the sheet is touched, so a refused level changes nothing.
  CheckLevel(level, "RowOutlineLevel");
  sheet.SetRowOutlineLevel(row - 1, level);
  MarkModified();
}

int XlsDocument::GetColOutlineLevel(int column) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  checks::Col(column);
  return sheet->GetColOutlineLevel(column - 1);
}

void XlsDocument::SetColOutlineLevel(int column, int level) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Col(column);
  CheckLevel(level, "ColOutlineLevel");
  sheet.SetColOutlineLevel(column - 1, level);
  MarkModified();
}

void XlsDocument::InsertHPageBreak(int row) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckBreak(row, kRowCount, "HPageBreak");
  // The 1-based number of the row above the break equals the 0-based position of the row below it,
  // so nothing is subtracted: InsertHPageBreak(10) breaks between rows 10 and 11. The break spans
  // the columns, hence kColCount - 1.
  ChangeBreak(sheet.h_page_breaks(), biff::kIdHorizontalPageBreaks, row, kColCount - 1, true);
  MarkModified();
}

void XlsDocument::InsertVPageBreak(int column) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckBreak(column, kColCount, "VPageBreak");
  // The axes swap here: a vertical break lies between columns and spans the rows, so its last
  // position is kRowCount - 1.
  ChangeBreak(sheet.v_page_breaks(), biff::kIdVerticalPageBreaks, column, kRowCount - 1, true);
  MarkModified();
}

void XlsDocument::DeleteHPageBreak(int row) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckBreak(row, kRowCount, "HPageBreak");
  // On removal only the position decides which break goes; the span is not compared.
  ChangeBreak(sheet.h_page_breaks(), biff::kIdHorizontalPageBreaks, row, kColCount - 1, false);
  MarkModified();
}

void XlsDocument::DeleteVPageBreak(int column) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckBreak(column, kColCount, "VPageBreak");
  ChangeBreak(sheet.v_page_breaks(), biff::kIdVerticalPageBreaks, column, kRowCount - 1, false);
  MarkModified();
}

bool XlsDocument::HasHPageBreak(int row) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  // Unlike the other getters, this one checks its argument before it considers the sheet, so row 0
  // throws even without a worksheet.
  CheckBreak(row, kRowCount, "HPageBreak");
  return sheet != nullptr && FindBreak(sheet->h_page_breaks(), row);
}

bool XlsDocument::HasVPageBreak(int column) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  CheckBreak(column, kColCount, "VPageBreak");
  return sheet != nullptr && FindBreak(sheet->v_page_breaks(), column);
}

// Fills pages from the top and starts a new one before the row that would no longer fit. With a
// page height of 100 and rows of 40 each, positions 0 and 1 use 80, position 2 would make 120, so
// breaks fall at 2, 4, 6 and so on.
void XlsDocument::MakePageBreaks(int page_height) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  if (page_height < 1) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(page_height), "MakePageBreaks", "1", "2147483647"}));
  }
  std::vector<model::PageBreak> breaks;
  // MaxRow is 1-based and the loop 0-based, so the strict comparison still takes in the last row.
  const int last = MaxRow();
  // Wider than int because page_height may be as large as 2147483647, and used + height could then
  // pass that limit.
  long long used = 0;
  for (int row = 0; row < last; ++row) {
    // Heights are read with the same flag as in RowHeightHiddenIsZero.
    const int height = sheet.GetRowHeight(row, true);
    // A row taller than a page gets a page of its own.
    if (used > 0 && used + height > page_height) {
      // Throws before anything is written, so the sheet keeps its former breaks.
      if (breaks.size() >= static_cast<size_t>(model::kMaxPageBreaks)) {
        throw XlsError(messages::Format(messages::kTooManyEntries, {std::to_string(breaks.size() + 1),
                                                                    std::to_string(model::kMaxPageBreaks)}));
      }
      breaks.push_back({static_cast<uint16_t>(row), 0, static_cast<uint16_t>(kColCount - 1)});
      // Reset before the row's own height is added below, because that row is the first of the new
      // page.
      used = 0;
    }
    used += height;
  }
  // Replaces the whole list of horizontal breaks, including those set with InsertHPageBreak.
  // Vertical breaks are untouched.
  model::WritePageBreaks(sheet.h_page_breaks(), biff::kIdHorizontalPageBreaks, std::move(breaks));
  MarkModified();
}

}  // namespace xls::facade
