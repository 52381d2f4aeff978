#include "xls/model/base_section.h"

#include "xls/biff/records.h"

namespace xls::model {

BaseSection::BaseSection() = default;
BaseSection::~BaseSection() = default;

void BaseSection::Clear() {
  bof_.reset();
  eof_.reset();
}

int64_t BaseSection::TotalSize() const {
  return (bof_ ? bof_->TotalSize() : 0) + (eof_ ? eof_->TotalSize() : 0);
}

}  // namespace xls::model
