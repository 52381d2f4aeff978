#pragma once
// TEMPLATE (0x0060), empty body: the workbook is a template. Never kept; the
// globals write a new one when the workbook is a template.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class TemplateRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdTemplate;

  using BaseRecord::BaseRecord;
  // 4 when the workbook is a template, else 0.
  static int64_t GetSize(bool has_template) { return has_template ? 4 : 0; }
  // Writes id 0x0060 with an empty body.
  static void SaveNewRecord(ByteWriter& workbook);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
