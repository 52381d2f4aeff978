/*
 * Reads, builds and edits a defined name directly in its body bytes; no parsed copy is kept, so
 * each accessor decodes them again. Where the formula starts depends on the length and character
 * width of the name, so Formula, Area and SetArea all rely on FormulaOffset. Area turns a formula
 * of one 3-D token into a NameArea, and AreaTokens goes the other way for Create and SetArea. The
 * length byte at 3 and the size word at 4 must agree with the bytes that follow, since nothing
 * else marks where those parts end.
 */
#include "xls/biff/name_record.h"

#include <array>

#include "xls/common/little_endian.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

constexpr size_t kNameOffset = 14;
// Token ids of a 3-D reference and a 3-D area, in their reference, value and array classes.
constexpr uint8_t kPtgRef3d = 0x3A;
constexpr uint8_t kPtgArea3d = 0x3B;
// Token id, sheet entry, row and column: 1 + 3 * 2 bytes. An area has two rows and two columns,
// hence 1 + 5 * 2.
constexpr size_t kRef3dSize = 7;
constexpr size_t kArea3dSize = 11;
// The column word of an area token carries the relative-row/column flags in bits 14-15.
constexpr uint16_t kColumnMask = 0x00FF;

constexpr std::array<const char*, 14> kBuiltInNames = {
    "Consolidate_Area", "Auto_Open",     "Auto_Close",     "Extract",      "Database",
    "Criteria",         "Print_Area",    "Print_Titles",   "Recorder",     "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};

// Folds the value and array classes onto the reference class, so one comparison covers all three:
// 0x5B and 0x7B both become 0x3B.
uint8_t BaseToken(uint8_t token) { return static_cast<uint8_t>((token & 0x1F) | 0x20); }

}  // namespace

void NameRecord::SetSheetScope(uint16_t scope) {
  if (DataSize() >= kScopeOffset + 2) SetU16At(kScopeOffset, scope);
}

std::unique_ptr<BaseRecord> NameRecord::DoCopyTo() const { return std::make_unique<NameRecord>(*this); }

// Appends the name and then the formula to a zeroed 14-byte head. The text lengths at 10 to 13
// stay 0, so nothing follows the formula. The name "Ab" gives 14 + 1 + 4 + 11 = 30 bytes.
std::unique_ptr<NameRecord> NameRecord::Create(uint16_t options, const std::string& name, uint8_t builtin_code,
                                               uint16_t sheet_scope, const NameArea& area) {
  const std::vector<uint8_t> tokens = AreaTokens(area);
  std::vector<uint8_t> body(kNameOffset, 0);
  PutU16(&body[0], options);
  PutU16(&body[8], sheet_scope);
  if ((options & kBuiltIn) != 0) {
    body[3] = 1;
    body.push_back(0);  // 8-bit characters
    body.push_back(builtin_code);
  } else {
    const std::u16string text = Utf8ToUtf16(name);
    // Counts UTF-16 units, not bytes; FormulaOffset doubles the count for wide text.
    body[3] = static_cast<uint8_t>(text.size());
    body.push_back(1);  // 16-bit characters, so any name is kept as given
    for (const char16_t unit : text) {
      body.push_back(static_cast<uint8_t>(unit & 0xFF));
      body.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  PutU16(&body[4], static_cast<uint16_t>(tokens.size()));
  body.insert(body.end(), tokens.begin(), tokens.end());
  return std::make_unique<NameRecord>(kId, body);
}

uint8_t NameRecord::BuiltInCode() const {
  CheckRange(DataSize(), kNameOffset + 1, 1);
  return Body()[kNameOffset + 1];
}

std::string NameRecord::BuiltInName(uint8_t code) {
  return code < kBuiltInNames.size() ? kBuiltInNames[code] : std::string(1, static_cast<char>(code));
}

std::string NameRecord::Name() const {
  if (IsBuiltIn()) return BuiltInName(BuiltInCode());
  const size_t length = Body().size() > 3 ? Body()[3] : 0;
  CheckRange(DataSize(), kNameOffset, 1);
  const bool wide = (Body()[kNameOffset] & 0x01) != 0;
  CheckRange(DataSize(), kNameOffset + 1, length * (wide ? 2 : 1));
  std::u16string text;
  const uint8_t* chars = Body().data() + kNameOffset + 1;
  // An 8-bit character is the low byte of its UTF-16 unit, so it widens without a code page.
  for (size_t i = 0; i < length; ++i) text.push_back(wide ? GetU16(chars + 2 * i) : chars[i]);
  return Utf16ToUtf8(text);
}

size_t NameRecord::FormulaOffset() const {
  CheckRange(DataSize(), 0, kNameOffset + 1);
  const size_t length = Body()[3];
  const bool wide = (Body()[kNameOffset] & 0x01) != 0;
  return kNameOffset + 1 + length * (wide ? 2 : 1);
}

std::span<const uint8_t> NameRecord::Formula() const {
  const size_t offset = FormulaOffset();
  const size_t size = GetU16At(4);
  CheckRange(DataSize(), offset, size);
  return Body().subspan(offset, size);
}

std::optional<NameArea> NameRecord::Area() const {
  const std::span<const uint8_t> tokens = Formula();
  // The token id is read from the first byte, so an empty formula has to leave before that.
  if (tokens.empty()) return std::nullopt;
  const uint8_t token = BaseToken(tokens[0]);
  NameArea area;
  // The size must match exactly: a longer formula has more tokens after the area and is not a
  // plain block.
  if (token == kPtgArea3d && tokens.size() == kArea3dSize) {
    area.extern_sheet = GetU16(tokens.data() + 1);
    area.first_row = GetU16(tokens.data() + 3);
    area.last_row = GetU16(tokens.data() + 5);
    area.first_col = GetU16(tokens.data() + 7) & kColumnMask;
    area.last_col = GetU16(tokens.data() + 9) & kColumnMask;
    return area;
  }
  if (token == kPtgRef3d && tokens.size() == kRef3dSize) {
    area.extern_sheet = GetU16(tokens.data() + 1);
    // A single cell is a block whose first and last row and column coincide.
    area.first_row = area.last_row = GetU16(tokens.data() + 3);
    area.first_col = area.last_col = GetU16(tokens.data() + 5) & kColumnMask;
    return area;
  }
  return std::nullopt;
}

std::vector<uint8_t> NameRecord::AreaTokens(const NameArea& area) {
  // Absolute rows and columns: the flags bits stay 0.
  std::vector<uint8_t> tokens(kArea3dSize, 0);
  tokens[0] = kPtgArea3d;
  PutU16(&tokens[1], area.extern_sheet);
  PutU16(&tokens[3], area.first_row);
  PutU16(&tokens[5], area.last_row);
  PutU16(&tokens[7], area.first_col);
  PutU16(&tokens[9], area.last_col);
  return tokens;
}

void NameRecord::SetArea(const NameArea& area) {
  const size_t offset = FormulaOffset();
  // Measured before the size word changes, because it tells how many old bytes to cut. Replacing a
  // 7-byte reference by an 11-byte area moves the texts behind it up by 4.
  const size_t old_size = Formula().size();
  const std::vector<uint8_t> tokens = AreaTokens(area);
  std::vector<uint8_t> body(Body().begin(), Body().end());
  body.erase(body.begin() + static_cast<std::ptrdiff_t>(offset),
             body.begin() + static_cast<std::ptrdiff_t>(offset + old_size));
  body.insert(body.begin() + static_cast<std::ptrdiff_t>(offset), tokens.begin(), tokens.end());
  PutU16(&body[4], static_cast<uint16_t>(tokens.size()));
  SetData(body);
}

}  // namespace xls::biff
