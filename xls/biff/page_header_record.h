#pragma once
// HEADER (0x0014): the page header text of a sheet.

#include <cstdint>
#include <memory>

#include "xls/biff/page_header_footer_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class PageHeaderRecord : public PageHeaderFooterRecord {
 public:
  static constexpr uint16_t kId = kIdHeader;

  using PageHeaderFooterRecord::PageHeaderFooterRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
