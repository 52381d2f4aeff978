#pragma once
// BOOLERR (0x0205), 8-byte body: row, column, XF (u16 each), value (u8: 0/1
// for a Boolean, else the error code), kind (u8: 0 Boolean, 1 error).
// Error codes read as: 0x00 "#NULL!", 0x07 "#DIV/0!", 0x0F "#VALUE!",
// 0x17 "#REF!", 0x1D "#NAME?", 0x24 "#NUM!", 0x2A "#N/A"; any other code as "#NULL!".

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

// The text of a BOOLERR error code.
std::string_view BoolErrText(uint8_t code);
// The code whose text is `text`; false for any other text.
bool BoolErrCode(std::string_view text, uint8_t& code);

class BoolErrRecord : public CellRecord {
 public:
  static constexpr uint16_t kId = kIdBoolErr;
  static constexpr uint16_t kBodySize = 8;

  // From file data; a body under 8 bytes fails with "Record with ID 0x%x is invalid".
  BoolErrRecord(uint16_t id, RecordBody data);
  static std::unique_ptr<BoolErrRecord> CreateFromData(int row, int col, int xf);

  bool IsError() const { return Data()[kIsErrorOffset] == 1; }
  // The error text for an error, else a Boolean (true for any value but 0).
  Variant GetValue() const override;
  // A Boolean stores kind 0; a text stores the error code of that text
  // ("Invalid cell error code: \"%s\"" for others); any other kind fails
  // with "Invalid cell value: \"%s\"".
  void SetValue(const Variant& value) override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  // The value (Boolean or error code) is at kValueOffset, then this flag.
  static constexpr size_t kIsErrorOffset = 7;
};

}  // namespace xls::biff
