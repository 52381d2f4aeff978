/*
 * Maps error codes to texts and back, and uses that mapping to read and write cells holding a
 * Boolean or an error. One value byte serves both, and the flag byte after it decides how GetValue
 * reads it, so SetValue sets the two together.
 */
#include "xls/biff/bool_err_record.h"

#include <array>
#include <string>
#include <utility>

#include "xls/biff/cell_record_checks.h"
#include "xls/biff/cell_value_text.h"

namespace xls::biff {

namespace {
constexpr std::array<std::pair<uint8_t, std::string_view>, 7> kErrorTexts = {{
    {0x00, "#NULL!"},
    {0x07, "#DIV/0!"},
    {0x0F, "#VALUE!"},
    {0x17, "#REF!"},
    {0x1D, "#NAME?"},
    {0x24, "#NUM!"},
    {0x2A, "#N/A"},
}};
}  // namespace

std::string_view BoolErrText(uint8_t code) {
  for (const auto& [c, text] : kErrorTexts) {
    if (c == code) return text;
  }
  return kErrorTexts[0].second;
}

bool BoolErrCode(std::string_view text, uint8_t& code) {
  // The match is exact, case included; without one, code keeps its old value.
  for (const auto& [c, t] : kErrorTexts) {
    if (t == text) {
      code = c;
      return true;
    }
  }
  return false;
}

// The size is checked before the base class takes the body, so the other methods can index the
// value and flag bytes directly.
BoolErrRecord::BoolErrRecord(uint16_t id, RecordBody data)
    : CellRecord(id, CheckedBody(id, std::move(data), kBodySize)) {}

std::unique_ptr<BoolErrRecord> BoolErrRecord::CreateFromData(int row, int col, int xf) {
  return std::make_unique<BoolErrRecord>(
      kId, NewCellData(kBodySize, static_cast<uint16_t>(row), static_cast<uint16_t>(col), static_cast<uint16_t>(xf)));
}

Variant BoolErrRecord::GetValue() const {
  const uint8_t value = Data()[kValueOffset];
  if (IsError()) return Variant::Text(std::string(BoolErrText(value)));
  return Variant::Boolean(value != 0);
}

void BoolErrRecord::SetValue(const Variant& value) {
  // Changes are made to a local body and stored at the end, so a refused value throws before
  // SetData.
  RecordBody body = Data();
  if (value.kind() == Variant::Kind::kBoolean) {
    body[kValueOffset] = value.AsBoolean() ? 1 : 0;
    body[kIsErrorOffset] = 0;
  } else if (value.kind() == Variant::Kind::kText) {
    uint8_t code = 0;
    if (!BoolErrCode(value.AsText(), code)) {
      throw XlsError(messages::Format(messages::kInvalidCellErrorCode, {value.AsText()}));
    }
    // "#N/A" is stored as value 0x2A with flag 1.
    body[kValueOffset] = code;
    body[kIsErrorOffset] = 1;
  } else {
    throw XlsError(messages::Format(messages::kInvalidCellValue, {VariantText(value)}));
  }
  SetData(std::move(body));
}

std::unique_ptr<BaseRecord> BoolErrRecord::DoCopyTo() const { return std::make_unique<BoolErrRecord>(*this); }

}  // namespace xls::biff
