/*
 * Owns the BOF and EOF records that frame a section, counting an absent one as zero bytes, and
 * refuses range saving by throwing.
 */
#include "xls/model/base_section.h"

#include <string>

#include "xls/biff/records.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::model {

// Defined here because the header only forward-declares BaseRecord, which unique_ptr must see
// complete to delete.
BaseSection::BaseSection() = default;
BaseSection::~BaseSection() = default;

void BaseSection::Clear() {
  bof_.reset();
  eof_.reset();
}

int64_t BaseSection::TotalSize() const {
  return (bof_ ? bof_->TotalSize() : 0) + (eof_ ? eof_->TotalSize() : 0);
}

int64_t BaseSection::TotalRangeSize(int, const biff::CellRange&) const {
  throw XlsError(std::string(messages::kRangeSaveNotSupported));
}

void BaseSection::SaveRangeToStream(ByteWriter&, int, const biff::CellRange&) {
  throw XlsError(std::string(messages::kRangeSaveNotSupported));
}

}  // namespace xls::model
