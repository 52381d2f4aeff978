// Hyperlinks of a worksheet.
#include "xls/biff/record_list.h"
#include "xls/common/little_endian.h"
#include "xls/common/limits.h"
#include "xls/common/xls_error.h"
#include "xls/model/work_sheet.h"

namespace xls::model {

namespace {

// Sort key of a hyperlink: first row, then first column (body offsets 0 and 4).
std::pair<int, int> LinkKey(const biff::BaseRecord& record) {
  // Too short to hold both fields: the key lies past the last row, so the link sorts behind those
  // on valid rows.
  if (record.DataSize() < 8) return {kMaxRow + 1, 0};
  return {GetU16(record.Data().data()), GetU16(record.Data().data() + 4)};
}

}  // namespace

int WorkSheet::HyperLinkCount() const { return hlinks_->Count(); }

biff::HLinkRecord& WorkSheet::HyperLink(int index) const {
  auto* record = dynamic_cast<biff::HLinkRecord*>((*hlinks_)[index]);
  if (record == nullptr) ThrowFileInvalid();
  return *record;
}

int WorkSheet::AddHyperLink(std::unique_ptr<biff::HLinkRecord> record) {
  // Read before the record is moved into the list. Links with an equal key stay in front: among
  // (1,0), (3,1) and (4,0), a new (3,1) goes to index 2.
  const auto key = LinkKey(*record);
  int index = hlinks_->Count();
  while (index > 0 && LinkKey(*(*hlinks_)[index - 1]) > key) --index;
  hlinks_->Insert(index, std::move(record));
  return index;
}

// Links behind it move down by one index.
void WorkSheet::DeleteHyperLink(int index) { hlinks_->Delete(index); }

}  // namespace xls::model
