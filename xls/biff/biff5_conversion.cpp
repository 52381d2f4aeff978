#include "xls/biff/biff5_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

namespace {

constexpr size_t kHeaderSize = 4;

// Record ids met only here (the BIFF8 ones are in record_ids.h).
constexpr uint16_t kIdCodePage5 = 0x0042;
constexpr uint16_t kIdFont5 = 0x0031;
constexpr uint16_t kIdFormat5 = 0x041E;
constexpr uint16_t kIdXf5 = 0x00E0;
constexpr uint16_t kIdStyle5 = 0x0293;
constexpr uint16_t kIdBoundSheet5 = 0x0085;
constexpr uint16_t kIdLabel5 = 0x0204;
constexpr uint16_t kIdRString5 = 0x00D6;
constexpr uint16_t kIdFormula5 = 0x0006;
constexpr uint16_t kIdString5 = 0x0207;
constexpr uint16_t kIdNumber5 = 0x0203;
constexpr uint16_t kIdBoolErr5 = 0x0205;
constexpr uint16_t kIdDimensions5 = 0x0200;
constexpr uint16_t kIdWindow25 = 0x023E;
constexpr uint16_t kIdColInfo5 = 0x007D;
constexpr uint16_t kIdEof5 = 0x000A;
constexpr uint16_t kIdBof5 = 0x0809;

// BOF substream types.
constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;

// Records whose bodies read the same in BIFF5 and BIFF8.
const std::set<uint16_t>& SameInBoth() {
  static const std::set<uint16_t> ids = {
      0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x0019, 0x0022, 0x003D, 0x0040,
      0x005F, 0x008D, 0x00DA, 0x0092, 0x008C,                                 // globals
      0x0208, 0x027E, 0x00BD, 0x0201, 0x00BE, 0x0055, 0x0225, 0x0099, 0x0082, 0x002A, 0x002B, 0x0080,
      0x0081, 0x0083, 0x0084, 0x0026, 0x0027, 0x0028, 0x0029, 0x00A1, 0x001D, 0x0041, 0x00A0,  // sheets
  };
  return ids;
}

// What the warnings call the records left out.
std::string_view KindLeftOut(uint16_t id) {
  switch (id) {
    case 0x0018:
      return "names";
    case 0x0017:
    case 0x0023:
    case 0x0016:
      return "external references";
    case 0x0014:
    case 0x0015:
      return "headers and footers";
    case 0x001C:
      return "comments";
    case 0x005D:
    case 0x00EC:
    case 0x00EB:
    case 0x01B6:
    case 0x007F:
      return "drawings and objects";
    case 0x04BC:
    case 0x0221:
    case 0x0236:
      return "shared, array and table formulas (their cells keep their values)";
    default:
      return "other records";
  }
}

// 8-bit texts through the workbook's code page.
class CodePageText {
 public:
  explicit CodePageText(uint16_t code_page) {
    handle_ = iconv_open("UTF-16LE", IconvName(code_page).c_str());
    if (handle_ == reinterpret_cast<iconv_t>(-1)) handle_ = iconv_open("UTF-16LE", "CP1252");
  }
  ~CodePageText() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
  }
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  // UTF-16 code units; a byte the code page has no character for reads as U+FFFD.
  std::u16string Decode(std::span<const uint8_t> bytes) const {
    std::u16string text;
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      for (const uint8_t b : bytes) text.push_back(b);
      return text;
    }
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> in(bytes.begin(), bytes.end());
    std::vector<char> out(bytes.size() * 4 + 8);
    char* in_ptr = in.data();
    size_t in_left = in.size();
    while (in_left > 0) {
      char* out_ptr = out.data();
      size_t out_left = out.size();
      const size_t done = iconv(handle_, &in_ptr, &in_left, &out_ptr, &out_left);
      for (char* p = out.data(); p + 1 < out_ptr; p += 2) {
        text.push_back(static_cast<char16_t>(GetU16(reinterpret_cast<const uint8_t*>(p))));
      }
      if (done == static_cast<size_t>(-1) && in_left > 0 && errno != E2BIG) {
        text.push_back(u'\uFFFD');
        ++in_ptr;
        --in_left;
      }
    }
    return text;
  }

 private:
  static std::string IconvName(uint16_t code_page) {
    switch (code_page) {
      case 367:
        return "ASCII";
      case 10000:
      case 32768:
        return "MACINTOSH";
      case 32769:
        return "CP1252";
      default:
        return "CP" + std::to_string(code_page);
    }
  }

  iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// A BIFF8 string: length (1 or 2 bytes), then 16-bit characters.
void PutString(std::vector<uint8_t>& out, const std::u16string& text, int length_bytes) {
  const size_t limit = length_bytes == 1 ? 255 : 65535;
  const size_t length = std::min(text.size(), limit);
  if (length_bytes == 1) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    Put16(out, static_cast<uint16_t>(length));
  }
  out.push_back(0x01);
  for (size_t i = 0; i < length; ++i) Put16(out, static_cast<uint16_t>(text[i]));
}

struct Record {
  uint16_t id;
  std::span<const uint8_t> body;
};

void Need(const Record& record, size_t size) {
  if (record.body.size() < size) ThrowFileInvalid();
}

class Converter {
 public:
  explicit Converter(std::span<const uint8_t> stream) : stream_(stream) {}

  Biff5Conversion Run() {
    size_t pos = 0;
    while (pos + kHeaderSize <= stream_.size()) {
      const uint16_t id = GetU16(stream_.data() + pos);
      const size_t size = GetU16(stream_.data() + pos + 2);
      if (id == 0 && size == 0) break;  // padding after the last EOF
      if (pos + kHeaderSize + size > stream_.size()) ThrowFileInvalid();
      Convert({id, stream_.subspan(pos + kHeaderSize, size)});
      pos += kHeaderSize + size;
    }
    FlushPendingFormula();
    Biff5Conversion result;
    result.stream = std::move(out_);
    for (const auto& kind : left_out_) result.left_out.push_back(kind);
    return result;
  }

 private:
  void Emit(uint16_t id, const std::vector<uint8_t>& body) {
    if (body.size() > 8224) ThrowFileInvalid();
    Put16(out_, id);
    Put16(out_, static_cast<uint16_t>(body.size()));
    out_.insert(out_.end(), body.begin(), body.end());
  }
  void Emit(const Record& record) { Emit(record.id, std::vector<uint8_t>(record.body.begin(), record.body.end())); }
  void LeaveOut(uint16_t id) { left_out_.insert(std::string(KindLeftOut(id))); }

  std::u16string Text(std::span<const uint8_t> bytes) const { return text_->Decode(bytes); }
  // An 8-bit string at `ofs` with a length of `length_bytes` bytes in front.
  std::u16string TextAt(const Record& record, size_t ofs, int length_bytes) const {
    Need(record, ofs + length_bytes);
    const size_t length = length_bytes == 1 ? record.body[ofs] : GetU16(record.body.data() + ofs);
    Need(record, ofs + length_bytes + length);
    return Text(record.body.subspan(ofs + length_bytes, length));
  }

  void Convert(const Record& record) {
    if (record.id != kIdString5) FlushPendingFormula();
    if (skip_depth_ > 0) {
      if (record.id == kIdBof5) ++skip_depth_;
      if (record.id == kIdEof5) --skip_depth_;
      return;
    }
    if (record.id == kIdBof5) return ConvertBof(record);
    if (record.id == kIdEof5) {
      in_sheet_ = false;
      Emit(kIdEof5, {});
      return;
    }
    if (SameInBoth().count(record.id) != 0) {
      if (record.id == kIdColInfo5 && record.body.size() == 11) {
        std::vector<uint8_t> body(record.body.begin(), record.body.end());
        body.push_back(0);
        return Emit(record.id, body);
      }
      return Emit(record);
    }
    switch (record.id) {
      case kIdCodePage5:
        Need(record, 2);
        text_.emplace(GetU16(record.body.data()));
        return Emit(kIdCodePage5, {0xB0, 0x04});  // 1200: UTF-16
      case kIdFont5:
        return ConvertFont(record);
      case kIdFormat5:
        return ConvertFormat(record);
      case kIdXf5:
        return ConvertXf(record);
      case kIdStyle5:
        return ConvertStyle(record);
      case kIdBoundSheet5:
        return ConvertBoundSheet(record);
      case kIdLabel5:
      case kIdRString5:
        return ConvertLabel(record);
      case kIdFormula5:
        return ConvertFormula(record);
      case kIdString5:
        return ConvertString(record);
      case kIdNumber5:
      case kIdBoolErr5:
        return Emit(record);
      case kIdDimensions5:
        return ConvertDimensions(record);
      case kIdWindow25:
        return ConvertWindow2(record);
      default:
        return LeaveOut(record.id);
    }
  }

  void ConvertBof(const Record& record) {
    Need(record, 4);
    const uint16_t type = GetU16(record.body.data() + 2);
    if (in_sheet_ || (seen_globals_ && type != kBofWorksheet)) {
      // A chart embedded in a sheet, or a sheet this engine does not carry
      // over: skipped; a sheet of its own becomes an empty worksheet.
      skip_depth_ = 1;
      if (in_sheet_) {
        left_out_.insert("drawings and objects");
        return;
      }
      left_out_.insert("charts and macro or module sheets (each kept as an empty worksheet)");
      EmitBof(kBofWorksheet);
      Emit(kIdEof5, {});
      return;
    }
    in_sheet_ = seen_globals_;
    seen_globals_ = true;
    EmitBof(type == kBofGlobals ? kBofGlobals : kBofWorksheet);
    if (!text_) text_.emplace(1252);
  }

  void EmitBof(uint16_t type) {
    std::vector<uint8_t> body;
    Put16(body, 0x0600);
    Put16(body, type);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    Put32(body, 0);
    Put32(body, 0x0006);
    Emit(kIdBof5, body);
  }

  void ConvertFont(const Record& record) {
    Need(record, 15);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 14);
    PutString(body, TextAt(record, 14, 1), 1);
    Emit(record.id, body);
  }

  void ConvertFormat(const Record& record) {
    Need(record, 3);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 2);
    PutString(body, TextAt(record, 2, 1), 2);
    Emit(record.id, body);
  }

  void ConvertStyle(const Record& record) {
    Need(record, 2);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 2);
    if ((GetU16(record.body.data()) & 0x8000) != 0) {
      Need(record, 4);
      body.insert(body.end(), record.body.begin() + 2, record.body.begin() + 4);
    } else {
      PutString(body, TextAt(record, 2, 1), 2);
    }
    Emit(record.id, body);
  }

  void ConvertBoundSheet(const Record& record) {
    Need(record, 7);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 6);
    PutString(body, TextAt(record, 6, 1), 1);
    Emit(record.id, body);
  }

  void ConvertXf(const Record& record);

  void ConvertLabel(const Record& record) {
    Need(record, 8);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 6);
    PutString(body, TextAt(record, 6, 2), 2);
    Emit(kIdLabel5, body);
  }

  void EmitLabel(std::span<const uint8_t> cell, const std::u16string& text) {
    std::vector<uint8_t> body(cell.begin(), cell.begin() + 6);
    PutString(body, text, 2);
    Emit(kIdLabel5, body);
  }

  // A formula cell becomes a cell of its cached value; a text result waits for its STRING.
  void ConvertFormula(const Record& record) {
    Need(record, 20);
    left_out_.insert("formula expressions (each cell keeps its cached value)");
    const uint8_t* value = record.body.data() + 6;
    if (GetU16(value + 6) != 0xFFFF) {
      std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 14);
      return Emit(kIdNumber5, body);
    }
    std::vector<uint8_t> cell(record.body.begin(), record.body.begin() + 6);
    switch (value[0]) {
      case 0:
        pending_formula_ = cell;
        return;
      case 1:
      case 2: {
        std::vector<uint8_t> body = cell;
        body.push_back(value[2]);
        body.push_back(value[0] == 2 ? 1 : 0);
        return Emit(kIdBoolErr5, body);
      }
      default:
        return EmitLabel(cell, u"");
    }
  }

  void ConvertString(const Record& record) {
    if (!pending_formula_) return;
    const std::vector<uint8_t> cell = *pending_formula_;
    pending_formula_.reset();
    EmitLabel(cell, TextAt(record, 0, 2));
  }

  void FlushPendingFormula() {
    if (!pending_formula_) return;
    const std::vector<uint8_t> cell = *pending_formula_;
    pending_formula_.reset();
    EmitLabel(cell, u"");
  }

  void ConvertDimensions(const Record& record) {
    Need(record, 8);
    std::vector<uint8_t> body;
    Put32(body, GetU16(record.body.data()));
    Put32(body, GetU16(record.body.data() + 2));
    Put16(body, GetU16(record.body.data() + 4));
    Put16(body, GetU16(record.body.data() + 6));
    Put16(body, 0);
    Emit(record.id, body);
  }

  void ConvertWindow2(const Record& record) {
    Need(record, 6);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 6);
    Put16(body, 64);  // the header colour: the automatic one
    Put16(body, 0);
    Put16(body, 0);
    Put16(body, 0);
    Put32(body, 0);
    Emit(record.id, body);
  }

  std::span<const uint8_t> stream_;
  std::vector<uint8_t> out_;
  std::set<std::string> left_out_;
  std::optional<CodePageText> text_;
  std::optional<std::vector<uint8_t>> pending_formula_;
  bool seen_globals_ = false;
  bool in_sheet_ = false;
  int skip_depth_ = 0;
};

uint32_t Bits(uint32_t value, int first, int count) { return (value >> first) & ((1u << count) - 1); }

void Converter::ConvertXf(const Record& record) {
  Need(record, 16);
  const uint8_t* x = record.body.data();
  const uint8_t orientation = x[7] & 0x03;
  const uint32_t fill = GetU32(x + 8);
  const uint32_t borders = GetU32(x + 12);
  // Rotation of the orientations: none, stacked, 90 degrees up, 90 down.
  static constexpr uint8_t kRotation[4] = {0, 255, 90, 180};
  std::vector<uint8_t> body(x, x + 7);
  body.push_back(kRotation[orientation]);
  Put16(body, static_cast<uint16_t>((x[7] >> 2) << 10));  // the "used attribute" flags
  Put32(body, Bits(borders, 3, 3) | Bits(borders, 6, 3) << 4 | Bits(borders, 0, 3) << 8 | Bits(fill, 22, 3) << 12 |
                  Bits(borders, 16, 7) << 16 | Bits(borders, 23, 7) << 23);
  Put32(body, Bits(borders, 9, 7) | Bits(fill, 25, 7) << 7 | Bits(fill, 16, 6) << 26);
  Put16(body, static_cast<uint16_t>(Bits(fill, 0, 7) | Bits(fill, 7, 7) << 7 | Bits(fill, 14, 1) << 14));
  Emit(record.id, body);
}

}  // namespace

bool IsBiff5Stream(std::span<const uint8_t> stream) {
  return stream.size() >= 6 && GetU16(stream.data()) == kIdBof5 && GetU16(stream.data() + 4) == kBiff5Version;
}

Biff5Conversion ConvertBiff5Stream(std::span<const uint8_t> stream) { return Converter(stream).Run(); }

}  // namespace xls::biff
