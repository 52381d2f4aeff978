/*
 * Rewrites a BIFF5 record stream as BIFF8 in one pass from front to back. Run cuts the input into
 * records and hands each to Convert, which copies it, rebuilds its body in the new layout, or
 * notes its kind as left out. What happens to a record depends on state carried from earlier ones:
 * the code page, whether the globals or a sheet is being read, the depth of skipped substreams,
 * and a formula still waiting for its text. Names are gathered on the way and written just before
 * the globals' EOF.
 */
#include "xls/biff/biff5_conversion.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "xls/biff/biff5_names.h"
#include "xls/biff/code_page_text.h"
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
constexpr uint16_t kIdExternCount5 = 0x0016;

// The first character of a BIFF5 EXTERNSHEET's text: what it refers to.
constexpr uint8_t kExternOtherWorkbook = 0x01;

// BOF substream types.
constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;

// Records whose bodies read the same in BIFF5 and BIFF8.
const std::set<uint16_t>& SameInBoth() {
  // Built on the first call and shared by later ones, hence the return by reference.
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
  // Several ids share one text on purpose: the texts go into a set, so a workbook with many kinds
  // of drawing records still gives one warning. ConvertBof inserts the drawings text itself, and
  // the two must stay identical to merge.
  switch (id) {
    case 0x0023:
      return "external names (of add-ins and other workbooks)";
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

// A BIFF8 string: length (1 or 2 bytes), then 16-bit characters.
void PutString(std::vector<uint8_t>& out, const std::u16string& text, int length_bytes) {
  // Text beyond what the length field can express is cut, not refused.
  const size_t limit = length_bytes == 1 ? 255 : 65535;
  const size_t length = std::min(text.size(), limit);
  if (length_bytes == 1) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    AppendU16(out, static_cast<uint16_t>(length));
  }
  // The flag byte marks 16-bit characters, used even for plain ASCII. With a two-byte length, "Hi"
  // becomes 02 00 01 48 00 69 00.
  out.push_back(0x01);
  for (size_t i = 0; i < length; ++i) AppendU16(out, static_cast<uint16_t>(text[i]));
}

// The body is a view into the input stream, so a record must not outlive it.
struct Record {
  uint16_t id;
  std::span<const uint8_t> body;
};

// Must come before any read at a fixed offset, since the spans are indexed without a bounds check.
void Need(const Record& record, size_t size) {
  if (record.body.size() < size) ThrowFileInvalid();
}

// Holds the state of one conversion. Run moves the output away, so a converter serves for a single
// run.
class Converter {
 public:
  explicit Converter(std::span<const uint8_t> stream) : stream_(stream) {}

  Biff5Conversion Run() {
    size_t pos = 0;
    while (pos + kHeaderSize <= stream_.size()) {
      const uint16_t id = GetU16(stream_.data() + pos);
      const size_t size = GetU16(stream_.data() + pos + 2);
      // A zero id with a zero size would otherwise be taken for an endless row of empty records.
      if (id == 0 && size == 0) break;  // padding after the last EOF
      if (pos + kHeaderSize + size > stream_.size()) ThrowFileInvalid();
      Convert({id, stream_.subspan(pos + kHeaderSize, size)});
      pos += kHeaderSize + size;
    }
    // A text formula can be the last record of the input; without this its cell would be lost.
    FlushPendingFormula();
    Biff5Conversion result;
    result.stream = std::move(out_);
    // The set has removed duplicates and sorted the texts, so the order of the warnings does not
    // depend on the order of the records.
    for (const auto& kind : left_out_) result.left_out.push_back(kind);
    return result;
  }

 private:
  void Emit(uint16_t id, const std::vector<uint8_t>& body) {
    // 8224 bytes is the most a BIFF8 record body may hold, and nothing here splits a body into
    // CONTINUE records. 16-bit text takes twice the room of the 8-bit original, so a body that
    // fitted before can reach this limit.
    if (body.size() > 8224) ThrowFileInvalid();
    AppendU16(out_, id);
    AppendU16(out_, static_cast<uint16_t>(body.size()));
    out_.insert(out_.end(), body.begin(), body.end());
  }
  void Emit(const Record& record) { Emit(record.id, std::vector<uint8_t>(record.body.begin(), record.body.end())); }
  void LeaveOut(uint16_t id) { left_out_.insert(std::string(KindLeftOut(id))); }

  std::u16string Text(std::span<const uint8_t> bytes) const { return text_->Decode(bytes); }
  // An 8-bit string at `ofs` with a length of `length_bytes` bytes in front.
  std::u16string TextAt(const Record& record, size_t ofs, int length_bytes) const {
    // Checked twice: first that the length field itself is there, then that the text it announces
    // is. For a label with ofs 6, a two-byte length of 5 needs 6 + 2 + 5 = 13 bytes.
    Need(record, ofs + length_bytes);
    const size_t length = length_bytes == 1 ? record.body[ofs] : GetU16(record.body.data() + ofs);
    Need(record, ofs + length_bytes + length);
    return Text(record.body.subspan(ofs + length_bytes, length));
  }

  void Convert(const Record& record) {
    // A waiting text formula is written before any other record is handled, which keeps the cells
    // in their original order.
    if (record.id != kIdString5) FlushPendingFormula();
    // Inside a skipped substream only BOF and EOF matter. Nested pairs are counted, so the EOF of
    // an inner substream does not end the skipping too early.
    if (skip_depth_ > 0) {
      if (record.id == kIdBof5) ++skip_depth_;
      if (record.id == kIdEof5) --skip_depth_;
      return;
    }
    if (record.id == kIdBof5) return ConvertBof(record);
    if (record.id == kIdEof5) {
      // The BOUNDSHEET records belong to the globals, so by their EOF the sheet count that the
      // names need is complete.
      if (!in_sheet_) EmitNames();
      in_sheet_ = false;
      Emit(kIdEof5, {});
      return;
    }
    // Tested before the switch: an id listed in the set is copied and never reaches a conversion
    // below.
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
        // Replaces the default set at the first BOF; texts read from here on use this code page.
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
      case kIdName:
        if (in_sheet_) return LeaveOut(record.id);
        return names_.Add(record.body, *text_);
      case kIdExternCount5:
        return;  // the count of the EXTERNSHEET records, which follow
      case kIdExternSheet:
        return NoteExternSheet(record);
      case kIdWindow25:
        return ConvertWindow2(record);
      default:
        return LeaveOut(record.id);
    }
  }

  void ConvertBof(const Record& record) {
    Need(record, 4);
    const uint16_t type = GetU16(record.body.data() + 2);
    // True for any BOF inside an open sheet, and for a later substream that is not a worksheet.
    // The second case still writes a BOF and EOF pair, so the sheets keep matching the BOUNDSHEET
    // list one for one.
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
    // The first BOF opens the globals and leaves this false; each later one that gets here opens a
    // sheet. The order of these two assignments matters.
    in_sheet_ = seen_globals_;
    seen_globals_ = true;
    EmitBof(type == kBofGlobals ? kBofGlobals : kBofWorksheet);
    // Gives text_ a value before any text is decoded, which is why the stream has to begin with a
    // BOF. 1252 stands until a CODEPAGE record says otherwise.
    if (!text_) text_.emplace(1252);
  }

  // Writes a new 16-byte body instead of stretching the old one; version 0x0600 is what makes
  // readers take the stream as BIFF8.
  void EmitBof(uint16_t type) {
    std::vector<uint8_t> body;
    AppendU16(body, 0x0600);
    AppendU16(body, type);
    AppendU16(body, 0x0DBB);
    AppendU16(body, 0x07CC);
    AppendU32(body, 0);
    AppendU32(body, 0x0006);
    Emit(kIdBof5, body);
  }

  // The first 14 bytes keep their layout; only the name after them changes from 8-bit to 16-bit
  // text.
  void ConvertFont(const Record& record) {
    Need(record, 15);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 14);
    PutString(body, TextAt(record, 14, 1), 1);
    Emit(record.id, body);
  }

  // The length in front of the format text grows from one byte to two.
  void ConvertFormat(const Record& record) {
    Need(record, 3);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 2);
    PutString(body, TextAt(record, 2, 1), 2);
    Emit(record.id, body);
  }

  void ConvertStyle(const Record& record) {
    Need(record, 2);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 2);
    // The top bit marks a built-in style, which has two more bytes in place of a name.
    if ((GetU16(record.body.data()) & 0x8000) != 0) {
      Need(record, 4);
      body.insert(body.end(), record.body.begin() + 2, record.body.begin() + 4);
    } else {
      PutString(body, TextAt(record, 2, 1), 2);
    }
    Emit(record.id, body);
  }

  // Names and their 3-D references go into the globals before their EOF,
  // once the number of sheets is known.
  void EmitNames() {
    // Keeps the names from being written a second time should another EOF arrive outside a sheet.
    if (names_written_) return;
    names_written_ = true;
    for (const Biff5Names::Record& record : names_.Finish(sheet_count_, left_out_)) Emit(record.id, record.body);
  }

  // The 3-D references of names carry their sheets themselves, so the
  // table is not needed; sheets keep one only for their cell formulas,
  // which are left out. A reference to another workbook is left out.
  void NoteExternSheet(const Record& record) {
    if (in_sheet_) return;
    Need(record, 1);
    if (record.body[0] > 0 && record.body.size() > 1 && record.body[1] == kExternOtherWorkbook) {
      left_out_.insert("references to other workbooks");
    }
  }

  void ConvertBoundSheet(const Record& record) {
    Need(record, 7);
    // Counts charts and macro sheets too, as they keep their place as empty worksheets.
    ++sheet_count_;
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 6);
    PutString(body, TextAt(record, 6, 1), 1);
    Emit(record.id, body);
  }

  void ConvertXf(const Record& record);

  // Serves RSTRING as well: the formatting runs after its text are not read, and the result is a
  // plain LABEL.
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
    // 0xFFFF in the last two bytes of the value marks a result that is not a number. Otherwise the
    // first 14 bytes (row, column, format, double) are already a complete NUMBER body.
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
        // BOOLERR takes the value first, then 1 for an error or 0 for a boolean. A cached #DIV/0!
        // (type 2, code 7) gives 07 01.
        body.push_back(value[2]);
        body.push_back(value[0] == 2 ? 1 : 0);
        return Emit(kIdBoolErr5, body);
      }
      default:
        return EmitLabel(cell, u"");
    }
  }

  void ConvertString(const Record& record) {
    // A STRING with no formula waiting for it has no cell to go to and is dropped.
    if (!pending_formula_) return;
    const std::vector<uint8_t> cell = *pending_formula_;
    pending_formula_.reset();
    EmitLabel(cell, TextAt(record, 0, 2));
  }

  // The formula promised a text but no STRING came, so the cell is kept with an empty one.
  void FlushPendingFormula() {
    if (!pending_formula_) return;
    const std::vector<uint8_t> cell = *pending_formula_;
    pending_formula_.reset();
    EmitLabel(cell, u"");
  }

  // Row bounds widen from 16 to 32 bits while columns stay at 16, so the body grows to 14 bytes.
  void ConvertDimensions(const Record& record) {
    Need(record, 8);
    std::vector<uint8_t> body;
    AppendU32(body, GetU16(record.body.data()));
    AppendU32(body, GetU16(record.body.data() + 2));
    AppendU16(body, GetU16(record.body.data() + 4));
    AppendU16(body, GetU16(record.body.data() + 6));
    AppendU16(body, 0);
    Emit(record.id, body);
  }

  // Keeps the flags, top row and left column, and fills the rest with defaults up to 18 bytes.
  void ConvertWindow2(const Record& record) {
    Need(record, 6);
    std::vector<uint8_t> body(record.body.begin(), record.body.begin() + 6);
    AppendU16(body, 64);  // the header colour: the automatic one
    AppendU16(body, 0);
    AppendU16(body, 0);
    AppendU16(body, 0);
    AppendU32(body, 0);
    Emit(record.id, body);
  }

  std::span<const uint8_t> stream_;
  std::vector<uint8_t> out_;
  std::set<std::string> left_out_;
  std::optional<CodePageText> text_;
  // Row, column and format (6 bytes) of a formula whose text is still to come.
  std::optional<std::vector<uint8_t>> pending_formula_;
  Biff5Names names_;
  bool names_written_ = false;
  uint16_t sheet_count_ = 0;
  bool seen_globals_ = false;
  bool in_sheet_ = false;
  // Open substreams being skipped; 0 means records are converted.
  int skip_depth_ = 0;
};

// `count` must stay below 32, or the shift is undefined. Bits(0x2A, 3, 3) shifts to 5 and masks
// with 7, giving 5.
uint32_t Bits(uint32_t value, int first, int count) { return (value >> first) & ((1u << count) - 1); }

// Regroups the 16-byte BIFF5 body into the 20-byte BIFF8 one. Bytes 0 to 6 keep their layout;
// rotation, flags, borders and fill are repacked.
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
  // The six flags move from bits 2-7 of the byte to bits 10-15 of the word. For 0x7E the
  // orientation is 2 (rotation 90) and the flags become 0x7C00.
  AppendU16(body, static_cast<uint16_t>((x[7] >> 2) << 10));  // the "used attribute" flags
  // Line styles widen from 3 to 4 bits, in the order left, right, top, bottom, followed by the
  // left and right colours. BIFF5 keeps the bottom border in the fill word, so its style comes
  // from there.
  AppendU32(body, Bits(borders, 3, 3) | Bits(borders, 6, 3) << 4 | Bits(borders, 0, 3) << 8 | Bits(fill, 22, 3) << 12 |
                  Bits(borders, 16, 7) << 16 | Bits(borders, 23, 7) << 23);
  // Top and bottom border colours, then the fill pattern in the highest six bits.
  AppendU32(body, Bits(borders, 9, 7) | Bits(fill, 25, 7) << 7 | Bits(fill, 16, 6) << 26);
  AppendU16(body, static_cast<uint16_t>(Bits(fill, 0, 7) | Bits(fill, 7, 7) << 7 | Bits(fill, 14, 1) << 14));
  Emit(record.id, body);
}

}  // namespace

// Six bytes cover the record header and the version field, so shorter input is turned down before
// anything is read.
bool IsBiff5Stream(std::span<const uint8_t> stream) {
  return stream.size() >= 6 && GetU16(stream.data()) == kIdBof5 && GetU16(stream.data() + 4) == kBiff5Version;
}

Biff5Conversion ConvertBiff5Stream(std::span<const uint8_t> stream) { return Converter(stream).Run(); }

}  // namespace xls::biff
