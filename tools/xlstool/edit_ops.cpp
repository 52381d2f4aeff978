/*
 * Applies one textual edit op, such as "width:B=20", to an open workbook. ApplyEditOp cuts the
 * text at its first ':' or '=', looks the name up in kEditOps, checks the separator and passes the
 * rest to the handler, which reads it with the edit_args parsers and calls the document. Handlers
 * parse their argument before they edit, so malformed text raises EditOpError with no edit made.
 * The document's active sheet is the state that ops share: many handlers pass no sheet number, so
 * the order of ops matters. The usage text is built from the same table.
 */
#include "tools/xlstool/edit_ops.h"

#include <cmath>
#include <string>

#include "tools/xlstool/edit_args.h"
#include "xls/common/variant.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

using xls::facade::XlsDocument;

// The upper bound is taken from the document at the time of the call, so a number is judged
// against the sheets present after earlier inserts and deletes.
int ParseSheet(XlsDocument& document, std::string_view text) { return ParseInt(text, 1, document.SheetCount()); }

// A boolean written 1/0, true/false, yes/no or on/off.
bool ParseFlag(std::string_view text) {
  // The match is exact and in lower case: "True" or an empty text falls through to the error.
  if (text == "1" || text == "true" || text == "yes" || text == "on") return true;
  if (text == "0" || text == "false" || text == "no" || text == "off") return false;
  throw EditOpError("1 or 0 expected");
}

// The choice outlasts this op. `set`, `width`, `freeze` and others then act on this sheet until
// the active sheet changes again.
void OpSheet(XlsDocument& document, const std::string& arg) { document.SetActiveSheet(ParseSheet(document, arg)); }

void OpSet(XlsDocument& document, const std::string& arg) {
  // The split is at the first '=', so the text may hold more of them: "A1=x=y" stores "x=y" in A1.
  const auto [cell_text, text] = SplitAssignment(arg);
  const CellRef cell = ParseCell(cell_text);
  document.SetCellString(cell.row, cell.col, text, "", "");
}

void OpValue(XlsDocument& document, const std::string& arg) {
  const auto [cell_text, number] = SplitAssignment(arg);
  const CellRef cell = ParseCell(cell_text);
  // Unlike `set`, a text that is not a number fails in ParseNumber instead of being stored as
  // text.
  document.SetCellValue(cell.row, cell.col, xls::Variant::Number(ParseNumber(number)));
}

void OpMerge(XlsDocument& document, const std::string& arg) {
  // ParseRange orders the corners, so "B2:A1" merges the same cells as "A1:B2".
  const RangeRef range = ParseRange(arg);
  document.MergeCells(range.first.row, range.first.col, range.last.row, range.last.col);
}

void OpUnmerge(XlsDocument& document, const std::string& arg) {
  const RangeRef range = ParseRange(arg);
  document.UnMergeCells(range.first.row, range.first.col, range.last.row, range.last.col);
}

// Characters of the default font, in 1/256 as the file keeps them.
void OpWidth(XlsDocument& document, const std::string& arg) {
  const auto [col_text, width] = SplitAssignment(arg);
  const int col = ParseColumn(col_text);
  const double characters = ParseNumber(width);
  // Checked in characters, before scaling, so the message speaks the user's unit. The largest
  // value passed on is 255 * 256 = 65280.
  if (characters < 0 || characters > 255) throw EditOpError("a width from 0 to 255 characters expected");
  // Rounded to the nearest unit, not cut off: 20 becomes 5120, and 8.43 (2158.08) becomes 2158.
  document.SetColumnWidth(col, static_cast<int>(std::lround(characters * 256)));
}

// Points, in twips as the file keeps them.
void OpHeight(XlsDocument& document, const std::string& arg) {
  const auto [row_text, height] = SplitAssignment(arg);
  const int row = ParseRow(row_text);
  const double points = ParseNumber(height);
  if (points < 0 || points > 409.5) throw EditOpError("a height from 0 to 409.5 points expected");
  // A twip is 1/20 point: 30 points become 600, 12.75 become 255, and the limit of 409.5 becomes
  // 8190.
  document.SetRowHeight(row, static_cast<int>(std::lround(points * 20)));
}

void OpHideCol(XlsDocument& document, const std::string& arg) { document.SetColumnHidden(ParseColumn(arg), true); }

void OpHideRow(XlsDocument& document, const std::string& arg) { document.SetRowHidden(ParseRow(arg), true); }

// The named cell is the first one that scrolls: B2 freezes one row and one column.
void OpFreeze(XlsDocument& document, const std::string& arg) {
  const CellRef cell = ParseCell(arg);
  // The document wants counts of frozen rows and columns, one less than the cell's 1-based
  // position. C1 gives 0 rows and 2 columns, and A1 gives 0 and 0.
  document.FreezePanes(cell.row - 1, cell.col - 1);
}

void OpPageBreak(XlsDocument& document, const std::string& arg) { document.InsertHPageBreak(ParseRow(arg)); }

void OpZoom(XlsDocument& document, const std::string& arg) { document.SetSheetZoom(ParseInt(arg, 10, 400)); }

void OpGridlines(XlsDocument& document, const std::string& arg) { document.SetShowGridLines(ParseFlag(arg)); }

void OpInsertSheet(XlsDocument& document, const std::string& arg) {
  // The -1 stands where OpCopySheet passes its source sheet, and here means that a new empty one
  // is wanted. A position of SheetCount() + 1 is allowed so that a sheet can go after the last:
  // with 3 sheets, 4 appends.
  document.InsertAndCopySheets(-1, ParseInt(arg, 1, document.SheetCount() + 1), 1);
}

void OpCopySheet(XlsDocument& document, const std::string& arg) {
  const size_t arrow = arg.find('>');
  if (arrow == std::string::npos) throw EditOpError("FROM>BEFORE expected");
  // The source must be an existing sheet, while the place to insert may be one past the last. Both
  // numbers are read before the copy is made, so they refer to the numbering without it.
  const int from = ParseSheet(document, std::string_view(arg).substr(0, arrow));
  const int before = ParseInt(std::string_view(arg).substr(arrow + 1), 1, document.SheetCount() + 1);
  document.InsertAndCopySheets(from, before, 1);
}

void OpDeleteSheet(XlsDocument& document, const std::string& arg) { document.DeleteSheet(ParseSheet(document, arg)); }

void OpRename(XlsDocument& document, const std::string& arg) {
  // The whole argument is the name, so it may itself contain ':' or '=': "rename:a=b" gives "a=b".
  if (arg.empty()) throw EditOpError("a sheet name expected");
  document.SetActiveSheetName(arg);
}

// The argument is always empty, because ApplyEditOp refuses a separator after this op's name.
void OpHideSheet(XlsDocument& document, const std::string& /*arg*/) { document.SetActiveSheetVisible(false); }

void OpSelect(XlsDocument& document, const std::string& arg) { document.SelectSheet(ParseSheet(document, arg)); }

void OpOption(XlsDocument& document, const std::string& arg) {
  const auto [name, value] = SplitAssignment(arg);
  // The value is read before the name is checked, so an unknown option with a bad value is
  // reported as "1 or 0 expected".
  const bool flag = ParseFlag(value);
  if (name == "1904") {
    document.SetOptions1904Dates(flag);
  } else {
    throw EditOpError("unknown option '" + name + "' (1904)");
  }
}

// A formula, with or without its "=": formula:A1=SUM(B1:B3).
void OpFormula(XlsDocument& document, const std::string& arg) {
  // Splitting at the first '=' is what allows both forms: "A1=SUM(B1:B3)" yields "SUM(B1:B3)", and
  // "A1==SUM(B1:B3)" yields "=SUM(B1:B3)".
  const auto [cell_text, text] = SplitAssignment(arg);
  const CellRef cell = ParseCell(cell_text);
  document.SetCellFormula(cell.row, cell.col, text);
}

// "3+2": the first row or column (parsed by `parse_first`) and a count, at least 1.
template <typename ParseFirst>
std::pair<int, int> ParseBlock(const std::string& arg, ParseFirst parse_first) {
  const size_t plus = arg.find('+');
  if (plus == std::string::npos) throw EditOpError("FIRST+COUNT expected");
  // With ParseRow "3+2" gives {3, 2}, and with ParseColumn "C+1" gives {3, 1}. The braces fix the
  // order of evaluation, so a bad first part is reported before a bad count.
  return {parse_first(std::string_view(arg).substr(0, plus)), ParseInt(std::string_view(arg).substr(plus + 1), 1, 65536)};
}

void OpInsertRows(XlsDocument& document, const std::string& arg) {
  const auto [row, count] = ParseBlock(arg, ParseRow);
  // The leading zeros take the place of a source block, so nothing is copied and the new rows come
  // out empty. "3+2" puts two of them before row 3.
  document.InsertAndCopyRows(0, 0, row, count);
}

void OpDeleteRows(XlsDocument& document, const std::string& arg) {
  const auto [row, count] = ParseBlock(arg, ParseRow);
  document.DeleteRows(row, count);
}

void OpInsertCols(XlsDocument& document, const std::string& arg) {
  const auto [col, count] = ParseBlock(arg, ParseColumn);
  document.InsertAndCopyCols(0, 0, col, count);
}

void OpDeleteCols(XlsDocument& document, const std::string& arg) {
  const auto [col, count] = ParseBlock(arg, ParseColumn);
  document.DeleteCols(col, count);
}

// Names, links, comments and auto-filters.

// The sheet a reference names ("Sheet1" or "'My sheet'"); the addressed sheet without one.
int SheetByName(XlsDocument& document, std::string name) {
  // Quotes are removed as a pair. The length check keeps a lone quote, which is both front and
  // back, from being taken for one.
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  // A sheet's name is read through the active sheet, so the search has to move it and remember
  // where it was.
  const int active = document.ActiveSheet();
  int found = 0;
  // Sheets count from 1, which leaves 0 free to mean "not found". The loop ends at the first
  // match.
  for (int sheet = 1; sheet <= document.SheetCount() && found == 0; ++sheet) {
    document.SetActiveSheet(sheet);
    if (document.ActiveSheetName() == name) found = sheet;
  }
  // Restored before the throw, so a failed search too leaves the addressed sheet as it was.
  document.SetActiveSheet(active);
  if (found == 0) throw EditOpError("no sheet named '" + name + "'");
  return found;
}

// name:Total=Sheet1!$B$1:$B$3 (or a single cell, or no sheet for the addressed one).
void OpName(XlsDocument& document, const std::string& arg) {
  const auto [name, reference] = SplitAssignment(arg);
  // The last '!' is the divider, because a quoted sheet name may contain one while a cell name
  // cannot: "'a!b'!A1" splits into "'a!b'" and "A1".
  const size_t bang = reference.rfind('!');
  const int sheet = bang == std::string::npos ? document.ActiveSheet() : SheetByName(document, reference.substr(0, bang));
  const std::string block = bang == std::string::npos ? reference : reference.substr(bang + 1);
  RangeRef range;
  if (block.find(':') == std::string::npos) {
    // A single cell becomes a range whose two corners are equal, so AddRange is called the same
    // way for both forms.
    range.first = range.last = ParseCell(block);
  } else {
    range = ParseRange(block);
  }
  document.AddRange(name, range.first.row, range.first.col, range.last.row, range.last.col, sheet);
}

// link:A1=URL; a target starting with '#' is a place in this workbook (#Sheet2!A1).
void OpLink(XlsDocument& document, const std::string& arg) {
  const auto [cell_text, target] = SplitAssignment(arg);
  const CellRef cell = ParseCell(cell_text);
  xls::facade::HyperLink link;
  // Here "#Sheet2!A1" sets the mark to "Sheet2!A1" and leaves `target` unset. Otherwise `kind`
  // keeps its default. A target may contain '=' itself, since the split was at the first one.
  if (!target.empty() && target[0] == '#') {
    link.kind = xls::facade::HyperLinkKind::kLocal;
    link.text_mark = target.substr(1);
  } else {
    link.target = target;
  }
  // CellRange takes the column before the row, the reverse of the document's row, col calls. B3 is
  // {2, 3, 2, 3}; swapped, the link would land on C2.
  document.AddHyperLink(link, xls::facade::CellRange{cell.col, cell.row, cell.col, cell.row});
}

void OpComment(XlsDocument& document, const std::string& arg) {
  const auto [cell_text, text] = SplitAssignment(arg);
  const CellRef cell = ParseCell(cell_text);
  document.SetCellComment(cell.row, cell.col, text);
}

// The first row of the range carries the drop-downs.
void OpAutoFilter(XlsDocument& document, const std::string& arg) {
  const RangeRef range = ParseRange(arg);
  document.SetAutoFilter(range.first.row, range.first.col, range.last.row, range.last.col);
}

// "A:I" or "C" (a single column or row: "3").
std::pair<std::string_view, std::string_view> SplitSpan(std::string_view text) {
  const size_t colon = text.find(':');
  // Without a colon both ends are the same text, so "C" becomes the span from C to C. The views
  // point into the caller's string, which must outlive them.
  if (colon == std::string_view::npos) return {text, text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

void OpAutofit(XlsDocument& document, const std::string& arg) {
  const auto [first, last] = SplitSpan(arg);
  document.AutofitCol(ParseColumn(first), ParseColumn(last));
}

void OpAutofitRows(XlsDocument& document, const std::string& arg) {
  const auto [first, last] = SplitSpan(arg);
  document.AutofitRow(ParseRow(first), ParseRow(last));
}

// One row per op. Keep the names unique; the usage lists them in this order.
const std::vector<EditOp> kEditOps = {
    {"sheet", '=', "N", "address sheet N (1-based) with the ops that follow", OpSheet},
    {"set", ':', "A1=TEXT", "store TEXT as the number, date, Boolean or text it reads as", OpSet},
    {"value", ':', "A1=NUMBER", "store a number", OpValue},
    {"merge", ':', "A1:B2", "merge the cells of the range", OpMerge},
    {"unmerge", ':', "A1:B2", "unmerge every merged range that meets the range", OpUnmerge},
    {"width", ':', "B=20", "column width in characters", OpWidth},
    {"height", ':', "3=30", "row height in points", OpHeight},
    {"autofit", ':', "A:I", "fit the widths of columns A to I to what their cells show", OpAutofit},
    {"autofit-rows", ':', "1:20", "fit the heights of rows 1 to 20 to their cells' fonts and lines", OpAutofitRows},
    {"hide-col", ':', "C", "hide a column", OpHideCol},
    {"hide-row", ':', "4", "hide a row", OpHideRow},
    {"freeze", ':', "B2", "freeze the rows above and the columns left of the cell", OpFreeze},
    {"page-break", ':', "10", "a page break below row 10", OpPageBreak},
    {"zoom", ':', "150", "the addressed sheet's zoom in percent (10 to 400)", OpZoom},
    {"gridlines", ':', "0", "show (1) or hide (0) the addressed sheet's grid lines", OpGridlines},
    {"insert-sheet", ':', "2", "insert a new empty worksheet before sheet 2", OpInsertSheet},
    {"copy-sheet", ':', "1>3", "copy sheet 1 before sheet 3", OpCopySheet},
    {"delete-sheet", ':', "2", "delete sheet 2", OpDeleteSheet},
    {"rename", ':', "NAME", "rename the addressed sheet", OpRename},
    {"hide-sheet", '\0', "", "hide the addressed sheet", OpHideSheet},
    {"select", ':', "N", "make sheet N the one the workbook opens on", OpSelect},
    {"name", ':', "Total=Sheet1!$B$1:$B$3", "a workbook-wide defined name", OpName},
    {"link", ':', "A1=URL", "a hyperlink (#Sheet2!A1 for a place in the workbook)", OpLink},
    {"comment", ':', "A1=TEXT", "set the cell's comment", OpComment},
    {"autofilter", ':', "A1:C10", "an auto-filter with drop-downs on the first row", OpAutoFilter},
    {"option", ':', "1904=1", "set a workbook option", OpOption},
    {"formula", ':', "A1=SUM(B1:B3)", "set a formula (calculated when the workbook is opened)", OpFormula},
    {"insert-rows", ':', "3+2", "insert 2 empty rows before row 3", OpInsertRows},
    {"delete-rows", ':', "3+2", "delete rows 3 and 4", OpDeleteRows},
    {"insert-cols", ':', "C+1", "insert 1 empty column before column C", OpInsertCols},
    {"delete-cols", ':', "C+1", "delete column C", OpDeleteCols},
};

}  // namespace

// The table has static storage, so the reference stays valid while the program runs. It is filled
// during start-up, so static initialisers in other source files should not count on it.
const std::vector<EditOp>& EditOps() { return kEditOps; }

void ApplyEditOp(XlsDocument& document, const std::string& op) {
  // Either character ends the name, whichever comes first: "sheet=2" is cut at '=', and "set:A1=x"
  // at ':', which leaves "A1=x" for the handler.
  const size_t end = op.find_first_of(":=");
  const std::string name = op.substr(0, end);
  for (const EditOp& entry : kEditOps) {
    if (name != entry.name) continue;
    // '\0' stands for "no separator", matching the mark that `hide-sheet` carries in the table.
    const char separator = end == std::string::npos ? '\0' : op[end];
    if (separator != entry.separator) {
      // The message is built from the row itself: "sheet:2" gets "expected sheet=N", and
      // "hide-sheet:1" gets "takes no argument".
      throw EditOpError(entry.separator == '\0' ? std::string("takes no argument")
                                                : std::string("expected ") + entry.name + entry.separator +
                                                      entry.argument);
    }
    // The test for npos is needed because npos + 1 wraps to 0, and substr(0) would hand the
    // handler the whole op as its argument.
    entry.apply(document, end == std::string::npos ? std::string() : op.substr(end + 1));
    return;
  }
  throw EditOpError("unknown op");
}

std::string EditOpsUsage() {
  std::string usage;
  for (const EditOp& entry : kEditOps) {
    // The separator is left out when it is '\0', which would otherwise put a null character into
    // the usage text.
    std::string form = std::string(entry.name) + (entry.separator != '\0' ? std::string(1, entry.separator) : "") +
                       entry.argument;
    // Pads the form to 18 characters so that summaries line up: "zoom:150" has 8 and gets 10
    // spaces. Longer forms get a single space, and the comparison also keeps the unsigned
    // subtraction from wrapping.
    usage += "      " + form + std::string(form.size() < 18 ? 18 - form.size() : 1, ' ') + entry.summary + "\n";
  }
  return usage;
}

}  // namespace xlstool
