#pragma once
// FORMAT (0x041E): a number format string with its id.
//
// Body:
//   0  u16  format id
//   2       format string: BIFF8 string with a 2-byte length (8-bit unless a
//           character is above 255); may run on into CONTINUE records

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class FormatRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdFormat;

  FormatRecord(uint16_t id, RecordBody data);
  FormatRecord(const FormatRecord& other);

  // A new FORMAT record for `fmt` (UTF-8) with id `new_id`.
  static std::unique_ptr<FormatRecord> CreateFromData(const std::string& fmt, uint16_t new_id);

  uint16_t FormatId() const { return GetU16At(kFormatIdOffset); }
  // The format string (UTF-8), read across CONTINUE records.
  std::string Value() const;
  // The format string as stored (UTF-16), read once and kept.
  const std::u16string& WideValue() const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kFormatIdOffset = 0;
  static constexpr size_t kTextOffset = 2;

  mutable std::optional<std::u16string> value_;
};

}  // namespace xls::biff
