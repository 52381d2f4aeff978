#pragma once
// FOOTER (0x0015): the page footer text of a sheet.

#include <cstdint>
#include <memory>

#include "xls/biff/page_header_footer_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class PageFooterRecord : public PageHeaderFooterRecord {
 public:
  static constexpr uint16_t kId = kIdFooter;

  using PageHeaderFooterRecord::PageHeaderFooterRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
