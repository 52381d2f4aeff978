/*
 * Compiles the text of a formula into postfix token bytes, in two passes held by one class. The
 * recursive-descent pass moves a single cursor over the text, roughly one method per precedence
 * level, and builds a tree; sheet names and defined names are resolved through the caller's
 * context on the way. The emit pass then walks the tree, operands before operators, handing down
 * the token class each place asks for and gathering the contents of constant arrays in a separate
 * buffer. Text that cannot be parsed ends in an exception that carries the whole formula.
 */
#include "xls/formula/formula_compiler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/formula/error_codes.h"
#include "xls/formula/function_table.h"
#include "xls/formula/ptg.h"

namespace xls::formula {

namespace {

// Sizes of the grid; a reference beyond them is not read as a cell. The last column is IV: 9 * 26
// + 22 = 256.
constexpr int kRowCount = 65536;
constexpr int kColCount = 256;
constexpr size_t kMaxStringLength = 255;
// These two functions get token sequences of their own in EmitCall.
constexpr uint16_t kIndexIf = 1;
constexpr uint16_t kIndexSum = 4;

// ParseCall asks this for each function it reads; one hit anywhere marks the whole formula.
bool IsVolatile(uint16_t index) {
  switch (index) {
    case 63: case 74: case 78: case 125: case 148: case 221: case 244: return true;
    default: return false;
  }
}

// One node of the parsed text; the tokens are written from the tree, once
// the class each operand's place asks for is known.
struct Node {
  enum class Kind { kConstant, kOperand, kArray, kUnary, kBinary, kParen, kCall, kMissing };
  Kind kind;
  uint8_t id = 0;                // token id (operands: reference-class id)
  std::vector<uint8_t> payload;  // bytes after the id
  std::vector<uint8_t> extra;    // constant arrays: their extra data
  // Cell references kept apart, so that shared formulas can write offsets.
  struct Part {
    // Zero-based. A flag is true where the text has no $ sign: $B3 is row 2, col 1, with the row
    // relative and the column not.
    int row = 0, col = 0;
    bool row_relative = false, col_relative = false;
  };
  std::vector<Part> parts;  // 1 for a cell, 2 for an area (after the payload's sheet index)
  // Set for kCall nodes; it points at the entry FindFunction returned and is not owned by the
  // node.
  const FunctionInfo* function = nullptr;
  // Operands in written order. A call has one child per argument, with a kMissing child where the
  // argument was left empty.
  std::vector<std::unique_ptr<Node>> children;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr MakeNode(Node::Kind kind, uint8_t id = 0) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->id = id;
  return node;
}

// Low byte first, whatever the byte order of the host.
void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutDouble(std::vector<uint8_t>& out, double value) {
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  out.insert(out.end(), bytes, bytes + 8);
}

// Bytes from 0x80 up are parts of UTF-8 sequences; accepting them lets names hold letters outside
// ASCII without decoding the text.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '\\' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '\\' || c == '.' || c >= 0x80; }

// One object compiles one text: the cursor and the volatile flag are not reset after Run.
class Parser {
 public:
  Parser(std::string_view text, FormulaContext& context, FormulaKind kind, CellPosition base)
      : text_(text), context_(context), kind_(kind), base_(base) {
    // The leading equals sign is optional, and it is skipped here once so that the grammar never
    // meets it.
    if (!text_.empty() && text_[0] == '=') pos_ = 1;
  }

  CompiledFormula Run() {
    NodePtr root = ParseComparison();
    SkipSpaces();
    // Parsing stops at the first thing that continues no operator, so leftover text such as the
    // second bracket of "(1))" has to be caught here.
    if (pos_ != text_.size()) Fail();
    CompiledFormula out;
    // The definition of a name may stand for a range itself, so its root keeps the reference
    // class; the other kinds want a value.
    Emit(*root, kind_ == FormulaKind::kName ? TokenClass::kReference : TokenClass::kValue, out);
    // Four bytes go in front of finished code. The jumps inside IF stay right because they are
    // stored as distances, not as positions.
    if (volatile_) out.rpn.insert(out.rpn.begin(), {kPtgAttr, kAttrVolatile, 0, 0});
    return out;
  }

 private:
  [[noreturn]] void Fail() const {
    throw XlsError(messages::Format(messages::kInvalidFormula, {text_}));
  }
  // Past the end this gives a zero character, so callers can test for a symbol without a bounds
  // check of their own.
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  // The result tells whether anything was skipped, which is how ParseIntersection notices its
  // operator.
  bool SkipSpaces() {
    const size_t start = pos_;
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    return pos_ > start;
  }
  // Leading spaces are consumed even when the operator is not there, so a failed try can still
  // move the cursor.
  bool Accept(std::string_view op) {
    SkipSpaces();
    if (text_.substr(pos_, op.size()) != op) return false;
    pos_ += op.size();
    return true;
  }
  void Expect(char c) {
    if (!Accept(std::string_view(&c, 1))) Fail();
  }

  // ------------------------------------------------------------ operators

  NodePtr Binary(uint8_t id, NodePtr left, NodePtr right) {
    NodePtr node = MakeNode(Node::Kind::kBinary, id);
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    return node;
  }

  // The loosest level, and the entry point again for brackets and arguments. Comparisons group to
  // the left: 1<2=TRUE is read as (1<2)=TRUE.
  NodePtr ParseComparison() {
    NodePtr left = ParseConcat();
    for (;;) {
      uint8_t id = 0;
      // The two-character operators are tried first; otherwise "<" would match the start of "<>"
      // and leave a stray ">".
      if (Accept("<>")) id = kPtgNe;
      else if (Accept("<=")) id = kPtgLe;
      else if (Accept(">=")) id = kPtgGe;
      else if (Accept("=")) id = kPtgEq;
      else if (Accept("<")) id = kPtgLt;
      else if (Accept(">")) id = kPtgGt;
      else return left;
      left = Binary(id, std::move(left), ParseConcat());
    }
  }
  NodePtr ParseConcat() {
    NodePtr left = ParseAdditive();
    while (Accept("&")) left = Binary(kPtgConcat, std::move(left), ParseAdditive());
    return left;
  }
  // The loop folds to the left, so 7-2-1 becomes (7-2)-1 and yields 4, not 6.
  NodePtr ParseAdditive() {
    NodePtr left = ParseMultiplicative();
    for (;;) {
      if (Accept("+")) left = Binary(kPtgAdd, std::move(left), ParseMultiplicative());
      else if (Accept("-")) left = Binary(kPtgSub, std::move(left), ParseMultiplicative());
      else return left;
    }
  }
  NodePtr ParseMultiplicative() {
    NodePtr left = ParsePower();
    for (;;) {
      if (Accept("*")) left = Binary(kPtgMul, std::move(left), ParsePower());
      else if (Accept("/")) left = Binary(kPtgDiv, std::move(left), ParsePower());
      else return left;
    }
  }
  // Powers group to the left as well: 2^3^2 is (2^3)^2 = 64. The signs sit on a tighter level, so
  // -2^2 is (-2)^2 = 4.
  NodePtr ParsePower() {
    NodePtr left = ParsePercent();
    while (Accept("^")) left = Binary(kPtgPower, std::move(left), ParsePercent());
    return left;
  }
  NodePtr ParsePercent() {
    NodePtr operand = ParseUnary();
    // A loop, because percent signs may be repeated: 5%% nests two nodes around the 5.
    while (Accept("%")) {
      NodePtr node = MakeNode(Node::Kind::kUnary, kPtgPercent);
      node->children.push_back(std::move(operand));
      operand = std::move(node);
    }
    return operand;
  }
  NodePtr ParseUnary() {
    uint8_t id = 0;
    if (Accept("-")) id = kPtgUminus;
    else if (Accept("+")) id = kPtgUplus;
    if (id == 0) return ParseIntersection();
    NodePtr node = MakeNode(Node::Kind::kUnary, id);
    // The recursion lets signs pile up, as in --A1.
    node->children.push_back(ParseUnary());
    return node;
  }
  // Intersection: a space between two references.
  NodePtr ParseIntersection() {
    NodePtr left = ParseRange();
    for (;;) {
      // A space is an operator only if something that can be a reference follows. In "A1 +B1" the
      // next character is a plus sign, so the cursor goes back and the outer levels deal with the
      // rest.
      const size_t before = pos_;
      if (!SkipSpaces()) return left;
      const auto c = static_cast<unsigned char>(Peek());
      if (!(IsNameStart(c) || c == '$' || c == '\'' || c == '(')) {
        pos_ = before;
        return left;
      }
      left = Binary(kPtgIsect, std::move(left), ParseRange());
    }
  }
  NodePtr ParseRange() {
    NodePtr left = ParsePrimary();
    // Plain areas such as A1:B2 are taken whole by TryReference. This loop serves ranges with a
    // computed end, such as A1:INDEX(B1:B9,2). No space is allowed before the colon.
    while (Peek() == ':') {
      ++pos_;
      left = Binary(kPtgRange, std::move(left), ParsePrimary());
    }
    return left;
  }

  // ------------------------------------------------------------- operands

  NodePtr ParsePrimary() {
    SkipSpaces();
    const char c = Peek();
    if (c == '(') {
      ++pos_;
      // Inside brackets a comma joins references. In an argument list it separates, so
      // SUM((A1,B1)) has one argument and SUM(A1,B1) has two.
      NodePtr inner = ParseComparison();
      while (Accept(",")) inner = Binary(kPtgUnion, std::move(inner), ParseComparison());
      Expect(')');
      // The brackets stay in the tree as a node, since they get a token of their own.
      NodePtr node = MakeNode(Node::Kind::kParen, kPtgParen);
      node->children.push_back(std::move(inner));
      return node;
    }
    if (c == '"') return Constant(kPtgStr, StringPayload(ParseString()));
    if (c == '{') return ParseArray();
    if (c == '#') return ParseError();
    // Must come before the number case, which would read the 1 of "1:3" and leave ":3" behind.
    if (NodePtr rows = TryRowRange(-1)) return rows;
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return NumberNode(ParseNumber());
    if (c == '\'' || IsNameStart(static_cast<unsigned char>(c)) || c == '$') return ParseNamed();
    Fail();
  }

  NodePtr Constant(uint8_t id, std::vector<uint8_t> payload) {
    NodePtr node = MakeNode(Node::Kind::kConstant, id);
    node->payload = std::move(payload);
    return node;
  }

  NodePtr NumberNode(double value) {
    // Whole numbers from 0 to 65535 take two bytes, others eight: 65535 is an integer token, 65536
    // and 1.5 are doubles. The range tests come first because casting a value outside the range to
    // uint16_t is undefined.
    if (value >= 0 && value <= 65535 && value == static_cast<double>(static_cast<uint16_t>(value))) {
      std::vector<uint8_t> payload;
      Put16(payload, static_cast<uint16_t>(value));
      return Constant(kPtgInt, std::move(payload));
    }
    std::vector<uint8_t> payload;
    PutDouble(payload, value);
    return Constant(kPtgNum, std::move(payload));
  }

  double ParseNumber() {
    const size_t start = pos_;
    while (std::isdigit(static_cast<unsigned char>(Peek())) || Peek() == '.') ++pos_;
    if (Peek() == 'e' || Peek() == 'E') {
      size_t at = pos_ + 1;
      if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
      // The exponent is taken only if a digit follows the letter and its optional sign; otherwise
      // the cursor stays before the "e".
      if (at < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at]))) {
        pos_ = at;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
      }
    }
    std::string digits(text_.substr(start, pos_ - start));
    if (!digits.empty() && digits[0] == '.') digits.insert(digits.begin(), '0');
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: the error code catches values a double cannot hold, such as 1e999,
    // and the end pointer catches "1.2.3", where the conversion stops at the second point.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) Fail();
    return value;
  }

  std::string ParseString() {
    ++pos_;  // the opening quote
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) Fail();
      const char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one quote character: "a""b" gives a"b. A single one ends the
        // string, and text that runs out before it fails.
        if (Peek() != '"') break;
        ++pos_;
      }
      value += c;
    }
    return value;
  }

  std::vector<uint8_t> StringPayload(const std::string& value) {
    const std::u16string chars = Utf8ToUtf16(value);
    // The limit applies to UTF-16 units, not to the UTF-8 bytes of the text, because the length is
    // stored in one byte.
    if (chars.size() > kMaxStringLength) Fail();
    bool wide = false;
    for (char16_t ch : chars) wide = wide || ch > 0xFF;
    // Length, width flag, then the characters: one byte each if they all fit, two bytes each as
    // soon as one is above 0xFF.
    std::vector<uint8_t> payload{static_cast<uint8_t>(chars.size()), static_cast<uint8_t>(wide ? 1 : 0)};
    for (char16_t ch : chars) {
      if (wide) Put16(payload, ch);
      else payload.push_back(static_cast<uint8_t>(ch));
    }
    return payload;
  }

  // "#REF!" and the other error constants.
  int ParseErrorCode() {
    // The known texts have 4 to 7 characters and none is the start of another, so the first length
    // that matches is the right one.
    for (size_t length = 2; length <= 7 && pos_ + length <= text_.size(); ++length) {
      const int code = ErrorCodeOf(text_.substr(pos_, length));
      if (code >= 0) {
        pos_ += length;
        return code;
      }
    }
    Fail();
  }
  NodePtr ParseError() { return Constant(kPtgErr, {static_cast<uint8_t>(ParseErrorCode())}); }

  NodePtr ParseArray() {
    ++pos_;
    std::vector<uint8_t> items;
    int rows = 1, cols = 0, col = 0;
    for (;;) {
      SkipSpaces();
      AppendArrayItem(items);
      ++col;
      SkipSpaces();
      const char c = Peek();
      ++pos_;
      if (c == ',') continue;
      // The first row fixes the width; each later row must have as many items, so {1,2;3} fails.
      if (cols == 0) cols = col;
      if (col != cols) Fail();
      col = 0;
      if (c == ';') {
        ++rows;
        continue;
      }
      if (c == '}') break;
      Fail();
    }
    if (cols > 256 || rows > 65536) Fail();
    NodePtr node = MakeNode(Node::Kind::kArray, kPtgArray);
    // The token itself carries seven filler bytes; the sizes and items travel in extra.
    node->payload.assign(7, 0);
    // Sizes are stored less one, which lets 256 columns fit a byte: {1,2;3,4} writes 1 for the
    // columns and 1 for the rows.
    node->extra.push_back(static_cast<uint8_t>(cols - 1));
    Put16(node->extra, static_cast<uint16_t>(rows - 1));
    node->extra.insert(node->extra.end(), items.begin(), items.end());
    return node;
  }

  // Appends one item, a type byte and its data. Numbers, logical values and errors take nine bytes
  // each, text as many as it needs.
  void AppendArrayItem(std::vector<uint8_t>& items) {
    const char c = Peek();
    if (c == '"') {
      const std::u16string chars = Utf8ToUtf16(ParseString());
      if (chars.size() > 0xFFFF) Fail();
      bool wide = false;
      for (char16_t ch : chars) wide = wide || ch > 0xFF;
      items.push_back(0x02);
      Put16(items, static_cast<uint16_t>(chars.size()));
      items.push_back(wide ? 1 : 0);
      for (char16_t ch : chars) {
        if (wide) Put16(items, ch);
        else items.push_back(static_cast<uint8_t>(ch));
      }
      return;
    }
    if (c == '#') {
      items.push_back(0x10);
      items.push_back(static_cast<uint8_t>(ParseErrorCode()));
      // One code byte and seven zeros fill the same eight bytes that a number takes.
      items.insert(items.end(), 7, 0);
      return;
    }
    if (IsWord("TRUE") || IsWord("FALSE")) {
      const bool value = IsWord("TRUE");
      pos_ += value ? 4 : 5;
      items.push_back(0x04);
      items.push_back(value ? 1 : 0);
      items.insert(items.end(), 7, 0);
      return;
    }
    bool negative = false;
    // An array holds constants, not expressions, so the sign is read here and folded into the
    // value.
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++pos_;
    }
    if (!std::isdigit(static_cast<unsigned char>(Peek())) && Peek() != '.') Fail();
    items.push_back(0x01);
    PutDouble(items, negative ? -ParseNumber() : ParseNumber());
  }

  // Word must be given in upper case; the text may use either case. A following name character
  // rules the match out, so TRUEST is not TRUE.
  bool IsWord(std::string_view word) const {
    if (pos_ + word.size() > text_.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) return false;
    }
    return pos_ + word.size() == text_.size() || !IsNameChar(static_cast<unsigned char>(text_[pos_ + word.size()]));
  }

  // ----------------------------------------------------------- references

  // [$]letters[$]digits at `at`, not followed by a name character or "(".
  std::optional<Node::Part> CellAt(size_t& at) const {
    size_t p = at;
    Node::Part part;
    part.col_relative = !(p < text_.size() && text_[p] == '$');
    if (!part.col_relative) ++p;
    int col = 0, letters = 0;
    // A fourth letter is read on purpose, so that the test below can tell a longer word from a
    // column.
    while (p < text_.size() && std::isalpha(static_cast<unsigned char>(text_[p])) && letters < 4) {
      col = col * 26 + (std::toupper(static_cast<unsigned char>(text_[p])) - 'A' + 1);
      ++p;
      ++letters;
    }
    if (letters == 0 || letters > 3 || col > kColCount) return std::nullopt;
    part.row_relative = !(p < text_.size() && text_[p] == '$');
    if (!part.row_relative) ++p;
    long row = 0;
    int digits = 0;
    // Seven digits at most keep the number within a 32-bit long; a further digit is refused below
    // as a name character.
    while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p])) && digits < 7) {
      row = row * 10 + (text_[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || row < 1 || row > kRowCount) return std::nullopt;
    // Keeps names that merely begin like a cell, such as A1_total, and calls such as AB12( from
    // being cut in two.
    if (p < text_.size() && (IsNameChar(static_cast<unsigned char>(text_[p])) || text_[p] == '(')) return std::nullopt;
    part.col = col - 1;
    part.row = static_cast<int>(row - 1);
    at = p;
    return part;
  }

  // [$]letters alone (a whole column's letters), not followed by a name character.
  std::optional<std::pair<int, bool>> ColumnAt(size_t& at) const {
    size_t p = at;
    const bool relative = !(p < text_.size() && text_[p] == '$');
    if (!relative) ++p;
    int col = 0, letters = 0;
    while (p < text_.size() && std::isalpha(static_cast<unsigned char>(text_[p])) && letters < 4) {
      col = col * 26 + (std::toupper(static_cast<unsigned char>(text_[p])) - 'A' + 1);
      ++p;
      ++letters;
    }
    if (letters == 0 || letters > 3 || col > kColCount) return std::nullopt;
    // A digit counts as a name character, so the A of A1 is not taken for a whole column.
    if (p < text_.size() && (IsNameChar(static_cast<unsigned char>(text_[p])) || text_[p] == '(')) return std::nullopt;
    at = p;
    return std::make_pair(col - 1, relative);
  }

  std::optional<std::pair<int, bool>> RowAt(size_t& at) const {
    size_t p = at;
    const bool relative = !(p < text_.size() && text_[p] == '$');
    if (!relative) ++p;
    long row = 0;
    int digits = 0;
    while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p])) && digits < 7) {
      row = row * 10 + (text_[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || row < 1 || row > kRowCount) return std::nullopt;
    if (p < text_.size() && (IsNameChar(static_cast<unsigned char>(text_[p])) || text_[p] == '.')) return std::nullopt;
    at = p;
    return std::make_pair(static_cast<int>(row - 1), relative);
  }

  // The tokens for another sheet carry the EXTERNSHEET index ahead of the coordinates; that is why
  // it goes into the payload, which is written first.
  NodePtr AreaNode(int extern_sheet, Node::Part first, Node::Part last) {
    NodePtr node = MakeNode(Node::Kind::kOperand, extern_sheet < 0 ? kPtgArea : kPtgArea3d);
    if (extern_sheet >= 0) Put16(node->payload, static_cast<uint16_t>(extern_sheet));
    node->parts = {first, last};
    return node;
  }

  // "1:3", "$2:$2": whole rows (-1 for no sheet).
  NodePtr TryRowRange(int extern_sheet) {
    size_t at = pos_;
    const auto first = RowAt(at);
    // A lone number is no row, so without the colon the text is left to the number parser with the
    // cursor unmoved.
    if (!first || at >= text_.size() || text_[at] != ':') return nullptr;
    ++at;
    const auto last = RowAt(at);
    if (!last) return nullptr;
    pos_ = at;
    // "1:3" becomes rows 0 to 2 over columns 0 to 255. The column ends are absolute, so a shared
    // formula does not turn them into offsets.
    return AreaNode(extern_sheet, {first->first, 0, first->second, false},
                    {last->first, kColCount - 1, last->second, false});
  }

  // A cell, an area or whole columns at the current position (-1 for no sheet).
  NodePtr TryReference(int extern_sheet) {
    if (NodePtr rows = TryRowRange(extern_sheet)) return rows;
    size_t at = pos_;
    // An area is tried first. If what follows the colon is no cell, the first cell stands alone
    // and the colon is left for ParseRange.
    if (const auto first = CellAt(at)) {
      size_t after = at;
      if (after < text_.size() && text_[after] == ':') {
        ++after;
        if (const auto last = CellAt(after)) {
          pos_ = after;
          return AreaNode(extern_sheet, *first, *last);
        }
      }
      pos_ = at;
      NodePtr node = MakeNode(Node::Kind::kOperand, extern_sheet < 0 ? kPtgRef : kPtgRef3d);
      if (extern_sheet >= 0) Put16(node->payload, static_cast<uint16_t>(extern_sheet));
      node->parts = {*first};
      return node;
    }
    at = pos_;
    if (const auto first = ColumnAt(at)) {
      if (at < text_.size() && text_[at] == ':') {
        ++at;
        if (const auto last = ColumnAt(at)) {
          pos_ = at;
          // "A:C" becomes columns 0 to 2 over rows 0 to 65535, with the row ends absolute.
          return AreaNode(extern_sheet, {0, first->first, false, first->second},
                          {kRowCount - 1, last->first, false, last->second});
        }
      }
    }
    return nullptr;
  }

  // A sheet prefix ("Sheet2!", "'My sheet'!", "Sheet1:Sheet3!") at the
  // current position: its EXTERNSHEET entry, or -1 (position unchanged) when there is none.
  int TrySheetPrefix() {
    size_t at = pos_;
    std::string name;
    if (Peek() == '\'') {
      ++at;
      for (;;) {
        if (at >= text_.size()) Fail();
        const char c = text_[at++];
        if (c == '\'') {
          // A doubled apostrophe belongs to the name: 'It''s'! names the sheet It's.
          if (at < text_.size() && text_[at] == '\'') {
            name += c;
            ++at;
            continue;
          }
          break;
        }
        name += c;
      }
      // A quoted name has no use other than as a sheet prefix here, so a missing "!" is an error
      // and not a reason to try something else.
      if (at >= text_.size() || text_[at] != '!') Fail();
    } else {
      while (at < text_.size() && (IsNameChar(static_cast<unsigned char>(text_[at])) || text_[at] == ':')) {
        name += text_[at++];
      }
      // The scan also runs over plain text such as A1:B2; lacking the "!", it gives up without
      // having moved pos_.
      if (at >= text_.size() || text_[at] != '!') return -1;
    }
    pos_ = at + 1;
    // Without a colon both ends are the same sheet, so a single sheet is a span of one.
    std::string first = name, last = name;
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
      first = name.substr(0, colon);
      last = name.substr(colon + 1);
    }
    const int first_index = context_.FindSheet(first);
    const int last_index = context_.FindSheet(last);
    if (first_index < 0 || last_index < 0) Fail();
    return context_.ExternSheetFor(first_index, last_index);
  }

  NodePtr ParseNamed() {
    const int extern_sheet = TrySheetPrefix();
    if (extern_sheet >= 0) {
      if (Peek() == '#') {
        // Of the error constants only #REF! may follow a sheet prefix; it becomes a deleted
        // reference that keeps its sheet.
        if (ParseErrorCode() != 0x17) Fail();
        NodePtr node = MakeNode(Node::Kind::kOperand, kPtgRefErr3d);
        Put16(node->payload, static_cast<uint16_t>(extern_sheet));
        // Zeros fill the four bytes where row and column would stand.
        node->payload.insert(node->payload.end(), 4, 0);
        return node;
      }
      NodePtr ref = TryReference(extern_sheet);
      if (ref == nullptr) Fail();
      return ref;
    }
    // References go before names, so a text that reads as a cell within the grid is not looked up
    // as a name.
    if (NodePtr ref = TryReference(-1)) return ref;
    // A name or a function call.
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (word.empty()) Fail();
    // The bracket is tested before the logical constants, so TRUE() is compiled as a call and a
    // bare TRUE as a constant.
    if (Peek() == '(') return ParseCall(word);
    pos_ = start;
    if (IsWord("TRUE") || IsWord("FALSE")) {
      const bool value = IsWord("TRUE");
      pos_ += value ? 4 : 5;
      return Constant(kPtgBool, {static_cast<uint8_t>(value ? 1 : 0)});
    }
    pos_ = start + word.size();
    const int index = context_.FindName(word);
    // Name indexes count from 1; zero or less means the name is unknown.
    if (index <= 0) Fail();
    NodePtr node = MakeNode(Node::Kind::kOperand, kPtgName);
    Put16(node->payload, static_cast<uint16_t>(index));
    Put16(node->payload, 0);
    return node;
  }

  NodePtr ParseCall(std::string_view word) {
    const FunctionInfo* info = FindFunction(word);
    if (info == nullptr) Fail();
    ++pos_;  // "("
    NodePtr node = MakeNode(Node::Kind::kCall);
    node->function = info;
    SkipSpaces();
    // Empty brackets mean no arguments at all, whereas the loop below would count one missing
    // argument.
    if (Peek() == ')') {
      ++pos_;
    } else {
      for (;;) {
        SkipSpaces();
        // Nothing before a comma or the closing bracket is an argument left out: IF(A1,,2) has
        // three children, the middle one kMissing.
        if (Peek() == ',' || Peek() == ')') {
          node->children.push_back(MakeNode(Node::Kind::kMissing, kPtgMissArg));
        } else {
          node->children.push_back(ParseComparison());
        }
        if (Accept(",")) continue;
        Expect(')');
        break;
      }
    }
    const size_t argc = node->children.size();
    // Missing arguments count here. EmitCall relies on this check, since it reads the first two
    // arguments of IF without looking.
    if (argc < info->min_args || argc > info->max_args) Fail();
    if (IsVolatile(info->index)) volatile_ = true;
    return node;
  }

  // ---------------------------------------------------------------- emit

  void EmitOperand(const Node& node, TokenClass cls, CompiledFormula& out) {
    uint8_t id = node.id;
    const bool relative =
        std::any_of(node.parts.begin(), node.parts.end(), [](const Node::Part& p) { return p.row_relative || p.col_relative; });
    // A shared formula serves many cells, so its relative references are stored as distances from
    // base_. References with a sheet prefix, and those with both coordinates fixed, keep the plain
    // form.
    const bool offsets = kind_ == FormulaKind::kShared && relative && (id == kPtgRef || id == kPtgArea);
    if (offsets) id = id == kPtgRef ? kPtgRefN : kPtgAreaN;
    out.rpn.push_back(WithClass(id, cls));
    out.rpn.insert(out.rpn.end(), node.payload.begin(), node.payload.end());
    auto field = [&](const Node::Part& p) {
      // Distances wrap around within 8 bits: column 1 seen from base column 3 is -2, stored as
      // 0xFE. In an offset token a fixed coordinate still holds its plain number.
      uint16_t col = static_cast<uint16_t>(offsets && p.col_relative ? ((p.col - base_.col) & 0xFF) : p.col);
      if (p.col_relative) col |= kColRelative;
      if (p.row_relative) col |= kRowRelative;
      return col;
    };
    auto row = [&](const Node::Part& p) {
      // Rows wrap within 16 bits: row 3 seen from base row 5 gives 0xFFFE.
      return static_cast<uint16_t>(offsets && p.row_relative ? ((p.row - base_.row) & 0xFFFF) : p.row);
    };
    if (node.parts.size() == 1) {
      Put16(out.rpn, row(node.parts[0]));
      Put16(out.rpn, field(node.parts[0]));
    } else if (node.parts.size() == 2) {
      // An area stores both rows before both columns, not one corner after the other.
      Put16(out.rpn, row(node.parts[0]));
      Put16(out.rpn, row(node.parts[1]));
      Put16(out.rpn, field(node.parts[0]));
      Put16(out.rpn, field(node.parts[1]));
    }
  }

  // Arithmetic works on values, so a wish for a reference ends at an operator; a wish for an array
  // is passed on.
  static TokenClass OperatorOperandClass(TokenClass cls) {
    return cls == TokenClass::kArray ? TokenClass::kArray : TokenClass::kValue;
  }

  void PutAttr(std::vector<uint8_t>& out, uint8_t kind, uint16_t data) {
    out.push_back(kPtgAttr);
    out.push_back(kind);
    Put16(out, data);
  }
  void PatchU16(std::vector<uint8_t>& out, size_t at, size_t value) {
    // Jump distances have 16 bits; a branch too long for them makes the formula fail instead of
    // wrapping.
    if (value > 0xFFFF) Fail();
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
  }

  void EmitCall(const Node& node, TokenClass cls, CompiledFormula& out) {
    const FunctionInfo& info = *node.function;
    // The function's demand for a reference wins. Otherwise an array context outside the call
    // reaches the arguments too.
    auto arg_class = [&](size_t i) {
      const char wanted = info.ArgClass(static_cast<int>(i));
      if (wanted == 'R') return TokenClass::kReference;
      if (wanted == 'A' || cls == TokenClass::kArray) return TokenClass::kArray;
      return TokenClass::kValue;
    };
    TokenClass own = TokenClass::kValue;
    if (cls == TokenClass::kArray) own = TokenClass::kArray;
    else if (cls == TokenClass::kReference && info.result_class == 'R') own = TokenClass::kReference;
    const size_t argc = node.children.size();

    if (info.index == kIndexIf) {
      // IF jumps over the branch it does not take.
      Emit(*node.children[0], arg_class(0), out);
      PutAttr(out.rpn, kAttrIf, 0);
      // The distance is not known yet, so the place of its two bytes is remembered and filled in
      // later.
      const size_t if_data = out.rpn.size() - 2;
      Emit(*node.children[1], arg_class(1), out);
      PutAttr(out.rpn, kAttrGoto, 0);
      std::vector<size_t> gotos{out.rpn.size() - 2};
      // Patched after the goto is written, because a false condition has to land behind it. In
      // IF(A1,1,2) the distance is 7: three bytes for the 1 and four for the goto.
      PatchU16(out.rpn, if_data, out.rpn.size() - (if_data + 2));
      if (argc == 3) {
        Emit(*node.children[2], arg_class(2), out);
        PutAttr(out.rpn, kAttrGoto, 0);
        gotos.push_back(out.rpn.size() - 2);
      }
      // Counts on the four-byte variable form written at the end of this method: id, argument
      // count and a two-byte index.
      const size_t end = out.rpn.size() + 4;  // after the tFuncVar
      // The stored distance is one less than the bytes to skip. For IF(A1,1,2) end is 27; the
      // gotos keep their data at 14 and 21 and get 10 and 3.
      for (size_t at : gotos) PatchU16(out.rpn, at, end - (at + 2) - 1);
    } else {
      for (size_t i = 0; i < argc; ++i) Emit(*node.children[i], arg_class(i), out);
      // A sum of one argument has a short form, which replaces the function token; hence the early
      // return.
      if (info.index == kIndexSum && argc == 1) {
        PutAttr(out.rpn, kAttrSum, 0);
        return;
      }
    }
    // With a fixed number of arguments the count is implied by the function, so it is not stored.
    if (info.IsFixed()) {
      out.rpn.push_back(WithClass(kPtgFunc, own));
      Put16(out.rpn, info.index);
    } else {
      out.rpn.push_back(WithClass(kPtgFuncVar, own));
      out.rpn.push_back(static_cast<uint8_t>(argc));
      Put16(out.rpn, info.index);
    }
  }

  // Children are written before their operator, which gives the postfix order. The class goes down
  // the tree and affects operands, arrays and calls; constants and operators have one form.
  void Emit(const Node& node, TokenClass cls, CompiledFormula& out) {
    switch (node.kind) {
      case Node::Kind::kConstant:
      case Node::Kind::kMissing:
        out.rpn.push_back(node.id);
        out.rpn.insert(out.rpn.end(), node.payload.begin(), node.payload.end());
        return;
      case Node::Kind::kOperand:
        return EmitOperand(node, cls, out);
      case Node::Kind::kArray:
        // A constant array is not a place on a sheet, so where a reference is wanted it goes out
        // as an array.
        out.rpn.push_back(WithClass(node.id, cls == TokenClass::kReference ? TokenClass::kArray : cls));
        out.rpn.insert(out.rpn.end(), node.payload.begin(), node.payload.end());
        // Appended as the token is written, so the data blocks stand in the same order as their
        // tokens.
        out.extra.insert(out.extra.end(), node.extra.begin(), node.extra.end());
        return;
      case Node::Kind::kUnary:
        Emit(*node.children[0], OperatorOperandClass(cls), out);
        out.rpn.push_back(node.id);
        return;
      case Node::Kind::kBinary: {
        // These three operators combine places on a sheet, so their operands stay references even
        // if the result is used as a value.
        const bool reference_op = node.id == kPtgRange || node.id == kPtgIsect || node.id == kPtgUnion;
        const TokenClass operand = reference_op ? TokenClass::kReference : OperatorOperandClass(cls);
        Emit(*node.children[0], operand, out);
        Emit(*node.children[1], operand, out);
        out.rpn.push_back(node.id);
        return;
      }
      case Node::Kind::kParen:
        // Brackets pass the wanted class through unchanged, so a bracketed reference can still
        // serve as one.
        Emit(*node.children[0], cls, out);
        out.rpn.push_back(kPtgParen);
        return;
      case Node::Kind::kCall:
        return EmitCall(node, cls, out);
    }
  }

  // A view into the caller's text, which therefore has to outlive the parser.
  std::string_view text_;
  FormulaContext& context_;
  FormulaKind kind_;
  // Read for shared formulas alone, as the cell from which the offsets are counted.
  CellPosition base_;
  size_t pos_ = 0;
  bool volatile_ = false;
};

}  // namespace

CompiledFormula CompileFormula(std::string_view text, FormulaContext& context, FormulaKind kind, CellPosition base) {
  return Parser(text, context, kind, base).Run();
}

}  // namespace xls::formula
