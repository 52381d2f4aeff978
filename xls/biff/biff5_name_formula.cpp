#include "xls/biff/biff5_name_formula.h"

#include <map>
#include <optional>

#include "xls/common/little_endian.h"

namespace xls::biff {
namespace {

// Token ids, spelled here because the formula layer sits above the records.
constexpr uint8_t kTokenStr = 0x17;
constexpr uint8_t kTokenExtended = 0x18;
constexpr uint8_t kTokenAttr = 0x19;
constexpr uint8_t kTokenErr = 0x1C;
constexpr uint8_t kTokenBool = 0x1D;
constexpr uint8_t kTokenInt = 0x1E;
constexpr uint8_t kTokenNum = 0x1F;
constexpr uint8_t kTokenFunc = 0x21;
constexpr uint8_t kTokenFuncVar = 0x22;
constexpr uint8_t kTokenName = 0x23;
constexpr uint8_t kTokenRef = 0x24;
constexpr uint8_t kTokenArea = 0x25;
constexpr uint8_t kTokenMemErr = 0x27;
constexpr uint8_t kTokenMemNoMem = 0x28;
constexpr uint8_t kTokenMemFunc = 0x29;
constexpr uint8_t kTokenRefErr = 0x2A;
constexpr uint8_t kTokenAreaErr = 0x2B;
constexpr uint8_t kTokenMemAreaN = 0x2E;
constexpr uint8_t kTokenMemNoMemN = 0x2F;
constexpr uint8_t kTokenNameX = 0x39;
constexpr uint8_t kTokenRef3d = 0x3A;
constexpr uint8_t kTokenArea3d = 0x3B;
constexpr uint8_t kTokenRefErr3d = 0x3C;
constexpr uint8_t kTokenAreaErr3d = 0x3D;

// tAttr kinds that hold offsets into the token array.
constexpr uint8_t kAttrJumps = 0x02 | 0x04 | 0x08;  // IF, CHOOSE, GOTO

// BIFF5 sizes after the id.
constexpr size_t kName5Size = 14;        // u16 name number, 12 unused bytes
constexpr size_t kRef5Size = 3;          // u16 row and flags, u8 column
constexpr size_t kArea5Size = 6;         // u16 rows, u8 columns
constexpr size_t kMem5Size = 6;          // 4 unused bytes, u16 size of the subexpression
constexpr size_t kMemShort5Size = 2;     // u16 size of the subexpression
constexpr size_t k3dHead5Size = 14;      // s16 EXTERNSHEET, 8 unused bytes, s16 first and last sheet
constexpr size_t k3dSheetsOffset = 10;   // of the first sheet in that head
constexpr uint16_t kRelativeFlags = 0xC000;  // of a BIFF5 row field; BIFF8 keeps them in the column field
constexpr uint16_t kNoSheet = 0xFFFF;

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void PutZeros(std::vector<uint8_t>& out, size_t count) { out.insert(out.end(), count, 0); }

// Walks the BIFF5 tokens once, writing the BIFF8 ones; the first problem met stops it.
class NameFormulaConverter {
 public:
  NameFormulaConverter(std::span<const uint8_t> in, const CodePageText& text) : in_(in), text_(text) {}

  Biff8NameFormula Run() {
    while (pos_ < in_.size() && out_.problem.empty()) {
      starts_[pos_] = out_.tokens.size();
      Token(in_[pos_++]);
    }
    starts_[in_.size()] = out_.tokens.size();
    if (out_.problem.empty()) FixSubexpressionSizes();
    return std::move(out_);
  }

 private:
  void Fail(const char* problem) {
    if (out_.problem.empty()) out_.problem = problem;
  }
  // The next `size` bytes, or none (and a problem) when the formula ends first.
  std::optional<std::span<const uint8_t>> Take(size_t size) {
    if (in_.size() - pos_ < size) {
      Fail("its formula is cut short");
      return std::nullopt;
    }
    const std::span<const uint8_t> bytes = in_.subspan(pos_, size);
    pos_ += size;
    return bytes;
  }
  void Copy(uint8_t id, size_t size) {
    const auto bytes = Take(size);
    if (!bytes) return;
    Put8(out_.tokens, id);
    out_.tokens.insert(out_.tokens.end(), bytes->begin(), bytes->end());
  }

  void Token(uint8_t id) {
    if (id < 0x20) return PlainToken(id);
    if (id > 0x7F) return Fail("its formula holds an unknown token");
    const uint8_t base = static_cast<uint8_t>((id & 0x1F) | 0x20);
    switch (base) {
      case kTokenFunc: return Copy(id, 2);
      case kTokenFuncVar: return Copy(id, 3);
      case kTokenName: return Name(id);
      case kTokenRef: return Reference(id);
      case kTokenArea: return Area(id);
      case kTokenMemErr:
      case kTokenMemNoMem: return Subexpression(id, kMem5Size);
      case kTokenMemFunc:
      case kTokenMemAreaN:
      case kTokenMemNoMemN: return Subexpression(id, kMemShort5Size);
      case kTokenRefErr: return ReferenceError(id, kRef5Size, 4);
      case kTokenAreaErr: return ReferenceError(id, kArea5Size, 8);
      case kTokenNameX: return Fail("its formula refers to a name of another workbook or an add-in");
      case kTokenRef3d:
      case kTokenArea3d:
      case kTokenRefErr3d:
      case kTokenAreaErr3d: return Reference3d(id, base);
      default: return Fail("its formula holds a constant array, a memory area or a token of cell formulas");
    }
  }

  // Operators, constants and tAttr: the same in both versions, apart from tStr.
  void PlainToken(uint8_t id) {
    if (id >= 0x03 && id <= 0x16) return Put8(out_.tokens, id);
    switch (id) {
      case kTokenStr: return String();
      case kTokenAttr: return Attr();
      case kTokenErr:
      case kTokenBool: return Copy(id, 1);
      case kTokenInt: return Copy(id, 2);
      case kTokenNum: return Copy(id, 8);
      case kTokenExtended:
      default: return Fail("its formula holds a token of cell formulas");
    }
  }

  void String() {
    const auto length = Take(1);
    if (!length) return;
    const auto bytes = Take((*length)[0]);
    if (!bytes) return;
    const std::u16string chars = text_.Decode(*bytes);  // never more characters than bytes
    Put8(out_.tokens, kTokenStr);
    Put8(out_.tokens, static_cast<uint8_t>(chars.size()));
    Put8(out_.tokens, 0x01);  // 16-bit characters
    for (char16_t c : chars) AppendU16(out_.tokens, static_cast<uint16_t>(c));
  }

  void Attr() {
    const auto kind = Take(1);
    if (!kind) return;
    if (((*kind)[0] & kAttrJumps) != 0) return Fail("its formula uses the jumps of IF or CHOOSE");
    const auto data = Take(2);
    if (!data) return;
    Put8(out_.tokens, kTokenAttr);
    Put8(out_.tokens, (*kind)[0]);
    out_.tokens.insert(out_.tokens.end(), data->begin(), data->end());
  }

  void Name(uint8_t id) {
    const auto body = Take(kName5Size);
    if (!body) return;
    Put8(out_.tokens, id);
    out_.name_fields.emplace_back(out_.tokens.size(), GetU16(body->data()));
    PutZeros(out_.tokens, 4);  // the name's number, filled in later; an unused u16
  }

  // Row and flags, then column, in BIFF8's order: row, column with flags.
  void PutCell(uint16_t row_field, uint8_t col) {
    AppendU16(out_.tokens, static_cast<uint16_t>(row_field & ~kRelativeFlags));
    AppendU16(out_.tokens, static_cast<uint16_t>(col | (row_field & kRelativeFlags)));
  }
  void PutArea(std::span<const uint8_t> area) {
    const uint16_t row1 = GetU16(area.data());
    const uint16_t row2 = GetU16(area.data() + 2);
    AppendU16(out_.tokens, static_cast<uint16_t>(row1 & ~kRelativeFlags));
    AppendU16(out_.tokens, static_cast<uint16_t>(row2 & ~kRelativeFlags));
    AppendU16(out_.tokens, static_cast<uint16_t>(area[4] | (row1 & kRelativeFlags)));
    AppendU16(out_.tokens, static_cast<uint16_t>(area[5] | (row2 & kRelativeFlags)));
  }

  void Reference(uint8_t id) {
    const auto ref = Take(kRef5Size);
    if (!ref) return;
    Put8(out_.tokens, id);
    PutCell(GetU16(ref->data()), (*ref)[2]);
  }

  void Area(uint8_t id) {
    const auto area = Take(kArea5Size);
    if (!area) return;
    Put8(out_.tokens, id);
    PutArea(*area);
  }

  void ReferenceError(uint8_t id, size_t size5, size_t size8) {
    if (!Take(size5)) return;
    Put8(out_.tokens, id);
    PutZeros(out_.tokens, size8);
  }

  // Only the size of the subexpression that follows, fixed once all tokens are written.
  void Subexpression(uint8_t id, size_t size5) {
    const auto body = Take(size5);
    if (!body) return;
    Put8(out_.tokens, id);
    out_.tokens.insert(out_.tokens.end(), body->begin(), body->end() - 2);
    subexpressions_.push_back({out_.tokens.size(), pos_, GetU16(body->data() + size5 - 2)});
    AppendU16(out_.tokens, 0);
  }

  // A 3-D reference of this workbook (a negative or zero EXTERNSHEET
  // number; a positive one is another workbook), with its sheets.
  void Reference3d(uint8_t id, uint8_t base) {
    const auto head = Take(k3dHead5Size);
    if (!head) return;
    const auto extern_sheet = static_cast<int16_t>(GetU16(head->data()));
    const Biff5SheetSpan sheets{GetU16(head->data() + k3dSheetsOffset), GetU16(head->data() + k3dSheetsOffset + 2)};
    if (extern_sheet > 0) return Fail("its formula refers to another workbook");
    // No sheet: the sheet the formula is used on, which BIFF8 names cannot say.
    if (sheets.first == kNoSheet || sheets.last == kNoSheet) {
      return Fail("its formula refers to no sheet in particular");
    }
    if (sheets.first > sheets.last) return Fail("its formula is damaged");
    const bool is_area = base == kTokenArea3d || base == kTokenAreaErr3d;
    const auto ref = Take(is_area ? kArea5Size : kRef5Size);
    if (!ref) return;
    Put8(out_.tokens, id);
    out_.sheet_fields.emplace_back(out_.tokens.size(), sheets);
    AppendU16(out_.tokens, 0);  // the EXTERNSHEET entry, filled in later
    if (base == kTokenRefErr3d || base == kTokenAreaErr3d) return PutZeros(out_.tokens, is_area ? 8 : 4);
    if (is_area) return PutArea(*ref);
    PutCell(GetU16(ref->data()), (*ref)[2]);
  }

  // The tMem* sizes count bytes of the tokens that follow, whose sizes changed.
  void FixSubexpressionSizes() {
    for (const Subexpression5& sub : subexpressions_) {
      const auto end = starts_.find(sub.in_end + sub.size);
      if (end == starts_.end()) return Fail("its formula is damaged");
      const size_t size = end->second - (sub.out_field + 2);
      PutU16(out_.tokens.data() + sub.out_field, static_cast<uint16_t>(size));
    }
  }

  struct Subexpression5 {
    size_t out_field;  // offset of the size in the BIFF8 tokens
    size_t in_end;     // end of the token in the BIFF5 ones
    uint16_t size;     // BIFF5 bytes of the subexpression
  };

  std::span<const uint8_t> in_;
  const CodePageText& text_;
  size_t pos_ = 0;
  Biff8NameFormula out_;
  std::map<size_t, size_t> starts_;  // BIFF5 offset of each token -> its BIFF8 offset
  std::vector<Subexpression5> subexpressions_;
};

}  // namespace

Biff8NameFormula ConvertBiff5NameFormula(std::span<const uint8_t> tokens, const CodePageText& text) {
  return NameFormulaConverter(tokens, text).Run();
}

}  // namespace xls::biff
