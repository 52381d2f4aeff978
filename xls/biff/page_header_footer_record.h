#pragma once
// The base of HEADER and FOOTER: the text as a BIFF8 string with a 2-byte
// length at 0; an empty body is an empty text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xls/biff/records.h"

namespace xls::biff {

class PageHeaderFooterRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  // UTF-8 text.
  std::string Text() const;
  // Replaces the body by the encoded text.
  void SetText(std::string_view utf8);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr int32_t kTextOffset = 0;
};

}  // namespace xls::biff
