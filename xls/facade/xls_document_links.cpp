// Hyperlinks of the active sheet.
#include "xls/biff/hyperlink.h"
#include "xls/facade/api_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/work_sheet.h"

namespace xls::facade {

namespace {

// Counts, reads, changes and deletes the hyperlinks of the active sheet. Callers use 1-based link
// indexes and cell ranges, which are converted on the way to and from the 0-based records. A link
// is not edited in place: a new record is built from the new part and the kept part, then the old
// one is deleted and the new one added.
CellRange ToZeroBased(const CellRange& range) {
  return CellRange{range.left - 1, range.top - 1, range.right - 1, range.bottom - 1};
}

CellRange ToOneBased(const CellRange& range) {
  return CellRange{range.left + 1, range.top + 1, range.right + 1, range.bottom + 1};
}

// A missing worksheet counts as one with no links, so the index check has to refuse every index
// before the pointer is dereferenced.
model::WorkSheet& LinkSheet(model::WorkSheet* sheet, int index) {
  checks::Index(index, sheet != nullptr ? sheet->HyperLinkCount() : 0, "HyperLink");
  return *sheet;
}

}  // namespace

int XlsDocument::HyperLinkCount() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr ? sheet->HyperLinkCount() : 0;
}

HyperLink XlsDocument::GetHyperLink(int index) {
  return biff::ReadHyperLink(LinkSheet(ActiveWorkSheet(), index).HyperLink(index - 1));
}

CellRange XlsDocument::GetHyperLinkCellRange(int index) {
  return ToOneBased(biff::HyperLinkRange(LinkSheet(ActiveWorkSheet(), index).HyperLink(index - 1)));
}

void XlsDocument::SetHyperLink(int index, const HyperLink& link) {
  model::WorkSheet& sheet = LinkSheet(ActiveWorkSheet(), index);
  // Already 0-based, as it comes from the record, so it goes into the new record without
  // conversion.
  const CellRange range = biff::HyperLinkRange(sheet.HyperLink(index - 1));
  // Built first: a refused link leaves the old one in place.
  auto record = biff::MakeHyperLinkRecord(link, range);
  sheet.DeleteHyperLink(index - 1);
  sheet.AddHyperLink(std::move(record));
  MarkModified();
}

void XlsDocument::SetHyperLinkCellRange(int index, const CellRange& range) {
  model::WorkSheet& sheet = LinkSheet(ActiveWorkSheet(), index);
  checks::Block(range);
  // The old link is read before its record is deleted, so its content carries over and only the
  // range is new.
  auto record = biff::MakeHyperLinkRecord(biff::ReadHyperLink(sheet.HyperLink(index - 1)), ToZeroBased(range));
  sheet.DeleteHyperLink(index - 1);
  sheet.AddHyperLink(std::move(record));
  MarkModified();
}

void XlsDocument::AddHyperLink(const HyperLink& link, const CellRange& range) {
  checks::Block(range);
  model::WorkSheet* sheet = ActiveWorkSheet();
  auto record = biff::MakeHyperLinkRecord(link, ToZeroBased(range));
  // Comes after the range check and the building of the record, so a refused range or link is
  // reported before the missing worksheet.
  if (sheet == nullptr) throw XlsError(std::string(messages::kNotAWorksheet));
  sheet->AddHyperLink(std::move(record));
  MarkModified();
}

void XlsDocument::DeleteHyperLink(int index) {
  LinkSheet(ActiveWorkSheet(), index).DeleteHyperLink(index - 1);
  MarkModified();
}

}  // namespace xls::facade
