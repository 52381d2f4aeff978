/*
 * Rebuilds formula text by running postfix tokens over a stack of strings: operands push their
 * text, operators and calls replace their operands with the joined text, and the one string left
 * is the result. Two cursors advance together, one over the tokens and one over the extra data
 * behind them; neither goes back, so a token that owns extra data must consume it in its turn. No
 * precedence is worked out: grouping parentheses appear where a token asks for them. References
 * pass through ReadPart, which resolves offsets, and then through the text helpers, two of which
 * are also public.
 */
#include "xls/formula/formula_decompiler.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/formula/error_codes.h"
#include "xls/formula/function_table.h"
#include "xls/formula/ptg.h"

namespace xls::formula {

namespace {

constexpr int kLastRow = 0xFFFF;
constexpr int kLastCol = 0xFF;

// Reads the token array front to back; any read past its end refuses the data.
class TokenReader {
 public:
  // `end` may lie before the end of `data`: the token cursor spans the whole array but stops where
  // the extra data starts.
  TokenReader(std::span<const uint8_t> data, size_t end) : data_(data), end_(end) {}
  bool AtEnd() const { return pos_ >= end_; }
  uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  uint16_t U16() {
    Need(2);
    const uint16_t value = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }
  double F64() {
    Need(8);
    double value = 0;
    // Copied bytewise because the double can start at any offset; the bytes are taken in the
    // host's order.
    std::memcpy(&value, data_.data() + pos_, 8);
    pos_ += 8;
    return value;
  }
  void Skip(size_t count) {
    Need(count);
    pos_ += count;
  }
  // A string of `length` characters, one byte each or UTF-16 by `wide`.
  std::string Chars(size_t length, bool wide) {
    // `length` counts UTF-16 units, so a surrogate pair uses two. Converting only after the loop
    // keeps both halves together.
    std::u16string text;
    for (size_t i = 0; i < length; ++i) text.push_back(wide ? static_cast<char16_t>(U16()) : U8());
    return Utf16ToUtf8(text);
  }

 private:
  void Need(size_t count) const {
    if (pos_ + count > end_) ThrowFileInvalid();
  }
  std::span<const uint8_t> data_;
  size_t end_;
  size_t pos_ = 0;
};

// Letters of a 0-based column. The mask keeps it within 0..255, so two letters are enough: 27
// gives 27 / 26 - 1 = 0 (A) and 27 % 26 = 1 (B), "AB"; 255 gives "IV".
std::string ColumnText(int col) {
  std::string text;
  col &= kLastCol;
  if (col >= 26) text += static_cast<char>('A' + col / 26 - 1);
  text += static_cast<char>('A' + col % 26);
  return text;
}

std::string NumberText(double value) {
  char buffer[64];
  // Without a format, to_chars writes the shortest text that reads back as the same double, and
  // ignores the locale, so the decimal sign stays a point. 1e+20 becomes "1E+20" below.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string QuotedString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A reference's position: stored row and column field, made absolute against
// `base` for the relative parts of tRefN/tAreaN.
struct RefPart {
  int row;
  int col;
  bool row_relative;
  bool col_relative;
};

// Relative parts of tRefN/tAreaN are signed offsets, 16 bits for the row and 8 for the column. Row
// 0xFFFF is -1, so base row 5 gives row 4; from base row 0 the mask wraps it round to 65535. Parts
// without the relative flag stay as stored, and the flags are kept because they decide the "$"
// signs.
RefPart ReadPart(uint16_t row, uint16_t col_field, bool relative_to_base, CellPosition base) {
  RefPart part{row, col_field & kColMask, (col_field & kRowRelative) != 0, (col_field & kColRelative) != 0};
  if (relative_to_base) {
    if (part.row_relative) part.row = (base.row + static_cast<int16_t>(row)) & kLastRow;
    if (part.col_relative) part.col = (base.col + static_cast<int8_t>(col_field & 0xFF)) & kLastCol;
  }
  return part;
}

std::string PartText(const RefPart& part) {
  return CellRefText(part.row, part.col, part.row_relative, part.col_relative);
}

std::string AreaText(const RefPart& first, const RefPart& last) {
  // Whole columns and whole rows, when the hidden half carries no relative flag.
  if (first.row == 0 && last.row == kLastRow && !first.row_relative && !last.row_relative) {
    // Columns 0 and 2, both relative, give "A:C"; spelled in full it would be "A$1:C$65536".
    // Tested before whole rows, so an area of the entire sheet without relative flags reads
    // "$A:$IV".
    return (first.col_relative ? "" : "$") + ColumnText(first.col) + ":" + (last.col_relative ? "" : "$") +
           ColumnText(last.col);
  }
  if (first.col == 0 && last.col == kLastCol && !first.col_relative && !last.col_relative) {
    // Rows are stored from 0 and written from 1: rows 1 and 3, both relative, give "2:4".
    return (first.row_relative ? "" : "$") + std::to_string(first.row + 1) + ":" + (last.row_relative ? "" : "$") +
           std::to_string(last.row + 1);
  }
  return PartText(first) + ":" + PartText(last);
}

// `known` is separate from the text so that Operand3d can turn the whole reference into "#REF!"
// when the entry names no sheet.
std::string SheetPrefix(const FormulaContext& context, int extern_sheet, bool& known) {
  std::string first, last;
  known = context.ExternSheetNames(extern_sheet, first, last);
  if (!known) return std::string();
  if (first == last) return QuoteSheetName(first) + "!";
  // A span is quoted as a whole when either end needs it.
  const std::string span = first + ":" + last;
  // The ends are tested one by one because the ":" in the span would by itself make QuoteSheetName
  // quote it. Jan and Mar give Jan:Mar!, while Jan and "Mar 2" give 'Jan:Mar 2'!.
  const bool quote = QuoteSheetName(first) != first || QuoteSheetName(last) != last;
  return (quote ? QuoteSheetName(span) : span) + "!";
}

// One constant of an array token's extra data.
std::string ArrayItemText(TokenReader& extra) {
  // A type byte, then the value. Every type but the string fills 8 bytes however few it uses, so
  // the skips are what puts the cursor on the next item's type byte.
  switch (extra.U8()) {
    case 0x00:
      extra.Skip(8);
      return std::string();
    case 0x01:
      return NumberText(extra.F64());
    case 0x02: {
      const uint16_t length = extra.U16();
      const bool wide = (extra.U8() & 0x01) != 0;
      return QuotedString(extra.Chars(length, wide));
    }
    case 0x04: {
      const uint8_t value = extra.U8();
      extra.Skip(7);
      return value != 0 ? "TRUE" : "FALSE";
    }
    case 0x10: {
      const uint8_t code = extra.U8();
      extra.Skip(7);
      return std::string(ErrorCodeText(code));
    }
    default:
      ThrowFileInvalid();
  }
}

std::string ArrayText(TokenReader& extra) {
  // Both counts are stored less one: bytes 02 01 00 mean 3 columns and 2 rows. Items follow row by
  // row, as in {1,2,3;4,5,6}.
  const int cols = extra.U8() + 1;
  const int rows = extra.U16() + 1;
  std::string text = "{";
  for (int r = 0; r < rows; ++r) {
    if (r > 0) text += ";";
    for (int c = 0; c < cols; ++c) {
      if (c > 0) text += ",";
      text += ArrayItemText(extra);
    }
  }
  return text + "}";
}

// Runs one expression once: the cursors and the stack are used up by Run, so each formula needs
// its own object.
class Decompiler {
 public:
  Decompiler(std::span<const uint8_t> tokens, size_t rpn_size, const FormulaContext& context, CellPosition base,
             const ExpResolver& resolve_exp)
      : in_(tokens, rpn_size),
        extra_(tokens.subspan(std::min(rpn_size, tokens.size())), tokens.size() - std::min(rpn_size, tokens.size())),
        context_(context),
        base_(base),
        resolve_exp_(resolve_exp) {
    // The initializers above clamp `rpn_size` because subspan must not start past the end of the
    // array; the oversized value itself is refused here, before anything is read.
    if (rpn_size > tokens.size()) ThrowFileInvalid();
  }

  std::string Run() {
    while (!in_.AtEnd()) Step(in_.U8());
    // An empty array leaves no string and operands without an operator leave several; both are
    // refused.
    if (stack_.size() != 1) ThrowFileInvalid();
    return stack_.back();
  }

 private:
  std::string Pop() {
    if (stack_.empty()) ThrowFileInvalid();
    std::string top = std::move(stack_.back());
    stack_.pop_back();
    return top;
  }
  void Binary(const char* op) {
    // The right operand was pushed last, so it comes off first: 5, 3, tSub must read "5-3".
    std::string right = Pop();
    std::string left = Pop();
    stack_.push_back(left + op + right);
  }
  // Replaces the top `argc` strings with one call. They already lie in argument order, so they are
  // joined from the deepest up; with `argc` 0 the result is "NAME()" and the stack below is
  // untouched.
  void Call(std::string_view name, int argc) {
    if (static_cast<int>(stack_.size()) < argc) ThrowFileInvalid();
    std::string args;
    const size_t first = stack_.size() - static_cast<size_t>(argc);
    for (size_t i = first; i < stack_.size(); ++i) {
      if (i > first) args += ",";
      args += stack_[i];
    }
    stack_.resize(stack_.size() - argc);
    stack_.push_back(std::string(name) + "(" + args + ")");
  }

  void Step(uint8_t id) {
    switch (id) {
      case kPtgExp:
      case kPtgTbl: {
        const int row = in_.U16();
        const int col = in_.U16();
        std::string text;
        // Without a resolver, or when it finds no formula at that cell, the expression has no text
        // and is refused.
        if (!resolve_exp_ || !resolve_exp_(row, col, text)) ThrowFileInvalid();
        stack_.push_back(std::move(text));
        return;
      }
      case kPtgAdd: return Binary("+");
      case kPtgSub: return Binary("-");
      case kPtgMul: return Binary("*");
      case kPtgDiv: return Binary("/");
      case kPtgPower: return Binary("^");
      case kPtgConcat: return Binary("&");
      case kPtgLt: return Binary("<");
      case kPtgLe: return Binary("<=");
      case kPtgEq: return Binary("=");
      case kPtgGe: return Binary(">=");
      case kPtgGt: return Binary(">");
      case kPtgNe: return Binary("<>");
      case kPtgIsect: return Binary(" ");
      case kPtgUnion: return Binary(",");
      case kPtgRange: return Binary(":");
      case kPtgUplus: stack_.push_back("+" + Pop()); return;
      case kPtgUminus: stack_.push_back("-" + Pop()); return;
      case kPtgPercent: stack_.push_back(Pop() + "%"); return;
      case kPtgParen: stack_.push_back("(" + Pop() + ")"); return;
      // An omitted argument is an empty string, not nothing: it keeps its place in the argument
      // count, so Call writes "IF(A1,,2)".
      case kPtgMissArg: stack_.emplace_back(); return;
      case kPtgStr: {
        const uint8_t length = in_.U8();
        const bool wide = (in_.U8() & 0x01) != 0;
        stack_.push_back(QuotedString(in_.Chars(length, wide)));
        return;
      }
      case kPtgAttr: return Attr();
      case kPtgErr: stack_.emplace_back(ErrorCodeText(in_.U8())); return;
      case kPtgBool: stack_.emplace_back(in_.U8() != 0 ? "TRUE" : "FALSE"); return;
      case kPtgInt: stack_.push_back(std::to_string(in_.U16())); return;
      case kPtgNum: stack_.push_back(NumberText(in_.F64())); return;
      default: break;
    }
    // Ids below 0x20 have no class bits, so one not handled above is unknown. For the rest BaseId
    // folds the three classes into one: 0x24, 0x44 and 0x64 all reach the tRef case.
    if (id < 0x20 || id > 0x7F) ThrowFileInvalid();
    Operand(BaseId(id));
  }

  void Attr() {
    const uint8_t kind = in_.U8();
    const uint16_t data = in_.U16();
    if ((kind & kAttrChoose) != 0) {
      // The jump table behind the token has `data` + 1 entries of 2 bytes, so 3 choices skip 8
      // bytes. Left unread, they would be taken for tokens.
      in_.Skip(2 * (static_cast<size_t>(data) + 1));
    } else if ((kind & kAttrSum) != 0) {
      // tAttrSum stands in for a SUM call with one argument, so it must produce text; the other
      // kinds add none and end with their three bytes read.
      Call("SUM", 1);
    }
  }

  // An operand token (or a function call), by its id without the class bits.
  void Operand(uint8_t base_id) {
    switch (base_id) {
      case kPtgArray: return ConstantArray();
      case kPtgFunc: return FixedFunction();
      case kPtgFuncVar: return VariableFunction();
      case kPtgName: return DefinedName();
      case kPtgRef:
      case kPtgRefN: return CellReference(base_id == kPtgRefN);
      case kPtgArea:
      case kPtgAreaN: return AreaReference(base_id == kPtgAreaN);
      case kPtgMemArea: return MemoryArea();
      case kPtgMemErr:
      case kPtgMemNoMem: return in_.Skip(6);  // only a size; the subexpression follows
      case kPtgMemFunc:
      case kPtgMemAreaN:
      case kPtgMemNoMemN: return in_.Skip(2);
      case kPtgRefErr: return ReferenceError(4);
      case kPtgAreaErr: return ReferenceError(8);
      case kPtgNameX: return ExternalName();
      case kPtgRef3d:
      case kPtgRefErr3d:
      case kPtgArea3d:
      case kPtgAreaErr3d: return Operand3d(base_id);
      default: ThrowFileInvalid();
    }
  }

  void ConstantArray() {
    // The token itself only holds place; the values come from the extra data, where arrays lie in
    // the order of their tokens.
    in_.Skip(7);
    stack_.push_back(ArrayText(extra_));
  }

  void FixedFunction() {
    const FunctionInfo* info = FindFunction(in_.U16());
    if (info == nullptr) ThrowFileInvalid();
    // tFunc carries no argument count. The table's minimum serves, as it equals the maximum for
    // functions written this way.
    Call(info->name, info->min_args);
  }

  void VariableFunction() {
    // The top bit of the count and of the index are flags, not part of the numbers, and are masked
    // off.
    const int argc = in_.U8() & 0x7F;
    const uint16_t index = in_.U16() & 0x7FFF;
    if (index == kExternalFunction) {
      // The first argument is the name of the function called.
      if (argc < 1 || static_cast<int>(stack_.size()) < argc) ThrowFileInvalid();
      // With `argc` 3 the stack ends in name, a, b. The name is copied and removed, and Call joins
      // the remaining 2 into "name(a,b)".
      const std::string name = stack_[stack_.size() - argc];
      stack_.erase(stack_.end() - argc);
      return Call(name, argc - 1);
    }
    const FunctionInfo* info = FindFunction(index);
    if (info == nullptr) ThrowFileInvalid();
    Call(info->name, argc);
  }

  void DefinedName() {
    const uint16_t index = in_.U16();
    in_.Skip(2);
    std::string name;
    stack_.push_back(context_.NameText(index, name) ? name : "#NAME?");
  }

  void ExternalName() {
    const uint16_t extern_sheet = in_.U16();
    const uint16_t index = in_.U16();
    in_.Skip(2);
    std::string name;
    stack_.push_back(context_.ExternNameText(extern_sheet, index, name) ? name : "#NAME?");
  }

  // tRef, or tRefN (relative to the base cell) of a shared formula.
  void CellReference(bool relative_to_base) {
    const uint16_t row = in_.U16();
    const uint16_t col = in_.U16();
    stack_.push_back(PartText(ReadPart(row, col, relative_to_base, base_)));
  }

  void AreaReference(bool relative_to_base) {
    // Both rows are stored before both columns. Reading them in one declaration fixes the order;
    // reads placed directly in the call's arguments could run in any order.
    const uint16_t row1 = in_.U16(), row2 = in_.U16(), col1 = in_.U16(), col2 = in_.U16();
    stack_.push_back(
        AreaText(ReadPart(row1, col1, relative_to_base, base_), ReadPart(row2, col2, relative_to_base, base_)));
  }

  // Only the size of the subexpression that follows; its extra data holds
  // a count of areas of 8 bytes each.
  void MemoryArea() {
    in_.Skip(6);
    // The areas add nothing to the text, but they must be passed over, or the next constant array
    // would start reading inside them.
    const uint16_t count = extra_.U16();
    extra_.Skip(8 * static_cast<size_t>(count));
  }

  // tRefErr or tAreaErr: a reference to deleted cells, of `size` bytes.
  void ReferenceError(size_t size) {
    in_.Skip(size);
    stack_.emplace_back("#REF!");
  }

  void Operand3d(uint8_t base_id) {
    const uint16_t extern_sheet = in_.U16();
    bool known = false;
    const std::string prefix = SheetPrefix(context_, extern_sheet, known);
    std::string ref;
    if (base_id == kPtgRef3d) {
      const uint16_t row = in_.U16();
      const uint16_t col = in_.U16();
      ref = PartText(ReadPart(row, col, false, base_));
    } else if (base_id == kPtgArea3d) {
      const uint16_t row1 = in_.U16(), row2 = in_.U16(), col1 = in_.U16(), col2 = in_.U16();
      ref = AreaText(ReadPart(row1, col1, false, base_), ReadPart(row2, col2, false, base_));
    } else {
      in_.Skip(base_id == kPtgRefErr3d ? 4 : 8);
      ref = "#REF!";
    }
    // The reference's bytes were read even for an unknown sheet, so the cursor stands on the next
    // token. A deleted reference on a known sheet keeps its prefix: "Sheet1!#REF!".
    stack_.push_back(known ? prefix + ref : std::string("#REF!"));
  }

  TokenReader in_;
  TokenReader extra_;
  const FormulaContext& context_;
  CellPosition base_;
  const ExpResolver& resolve_exp_;
  std::vector<std::string> stack_;
};

// One to three letters followed by nothing but digits: "Q1" and "ABC12" match, "Sheet1" has too
// many letters and "Tax" has no digits.
bool LooksLikeCellRef(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) ++i;
  if (i == 0 || i > 3 || i == name.size()) return false;
  for (size_t k = i; k < name.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(name[k]))) return false;
  }
  return true;
}

}  // namespace

// Takes 0-based positions: row 2, column 1 with neither part relative gives "$B$3". The row is
// masked to 16 bits before 1 is added, so the number stays within 1..65536.
std::string CellRefText(int row, int col, bool row_relative, bool col_relative) {
  return (col_relative ? "" : "$") + ColumnText(col) + (row_relative ? "" : "$") + std::to_string((row & kLastRow) + 1);
}

std::string QuoteSheetName(const std::string& name) {
  // A name stays bare only if it cannot be misread as a number or a cell. An empty name, a leading
  // digit, a byte of 0x80 or above, or a character other than letters, digits, "_" and "." brings
  // quotes: It's becomes 'It''s'.
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) && !LooksLikeCellRef(name);
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '.') || u >= 0x80) plain = false;
  }
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string DecompileFormula(std::span<const uint8_t> tokens, size_t rpn_size, const FormulaContext& context,
                             CellPosition base, const ExpResolver& resolve_exp) {
  return Decompiler(tokens, rpn_size, context, base, resolve_exp).Run();
}

}  // namespace xls::formula
