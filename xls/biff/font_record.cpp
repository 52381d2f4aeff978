/*
 * Translates between the FONT record body and CellFont. CreateFromCellFont fills a zeroed 14-byte
 * fixed part and appends the encoded name, and ToCellFont reads the same offsets back. The two
 * must change together, or a font would not survive saving and loading.
 */
#include "xls/biff/font_record.h"

#include "xls/biff/biff_string.h"
#include "xls/common/little_endian.h"

namespace xls::biff {
namespace {

constexpr size_t kNameOffset = 14;
constexpr uint16_t kItalic = 0x0002;
constexpr uint16_t kStrikeOut = 0x0008;
constexpr uint16_t kBoldWeight = 700;
constexpr uint16_t kNormalWeight = 400;

}  // namespace

FontRecord::FontRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}

std::unique_ptr<BaseRecord> FontRecord::DoCopyTo() const { return std::make_unique<FontRecord>(*this); }

std::unique_ptr<FontRecord> FontRecord::CreateFromCellFont(const CellFont& font) {
  // The first argument is the size of the length field, one byte here, which is why the name is
  // limited to 255 characters.
  const BiffString name(1, std::string_view(font.Name), /*force_wide=*/true);
  std::vector<uint8_t> body(kNameOffset, 0);
  PutU16(&body[0], static_cast<uint16_t>(font.Size20));
  PutU16(&body[2], static_cast<uint16_t>((font.Style.Has(FontStyle::Italic) ? kItalic : 0) |
                                         (font.Style.Has(FontStyle::StrikeOut) ? kStrikeOut : 0)));
  // Reverses ColorIndex(): the automatic colour 32760 is stored as 32767 (0x7FFF).
  PutU16(&body[4], static_cast<uint16_t>(font.ColorIndex + 7));
  PutU16(&body[6], font.Style.Has(FontStyle::Bold) ? kBoldWeight : kNormalWeight);
  uint16_t escapement = 0;
  // The field holds one value, so subscript wins if both styles are set.
  if (font.Style.Has(FontStyle::Subscript)) {
    escapement = 2;
  } else if (font.Style.Has(FontStyle::Superscript)) {
    escapement = 1;
  }
  PutU16(&body[8], escapement);
  uint8_t underline = 0;
  switch (font.Underline) {
    case Underline::Single: underline = 0x01; break;
    case Underline::Double: underline = 0x02; break;
    case Underline::SingleAccounting: underline = 0x21; break;
    case Underline::DoubleAccounting: underline = 0x22; break;
    case Underline::None: break;
  }
  body[10] = underline;
  body[11] = font.Family;
  body[12] = font.CharSet;
  const std::vector<uint8_t> encoded = name.Encode();
  body.insert(body.end(), encoded.begin(), encoded.end());
  return std::make_unique<FontRecord>(kId, std::move(body));
}

CellFont FontRecord::ToCellFont() const {
  CellFont font;
  font.Size20 = GetU16At(0);
  const uint16_t options = GetU16At(2);
  font.ColorIndex = ColorIndex();
  // Only a weight of exactly 700 counts as bold; 600, for example, reads as normal and would be
  // saved as 400.
  if (GetU16At(6) == kBoldWeight) font.Style.Include(FontStyle::Bold);
  if ((options & kItalic) != 0) font.Style.Include(FontStyle::Italic);
  if ((options & kStrikeOut) != 0) font.Style.Include(FontStyle::StrikeOut);
  const uint16_t escapement = GetU16At(8);
  if (escapement == 1) font.Style.Include(FontStyle::Superscript);
  if (escapement == 2) font.Style.Include(FontStyle::Subscript);
  // Bytes 10 to 12 are taken straight from Data() below, so this range is checked first.
  CheckRange(DataSize(), 10, 3);
  switch (Data()[10]) {
    case 0x01: font.Underline = Underline::Single; break;
    case 0x02: font.Underline = Underline::Double; break;
    case 0x21: font.Underline = Underline::SingleAccounting; break;
    case 0x22: font.Underline = Underline::DoubleAccounting; break;
    // An unknown underline code is read as none instead of being refused.
    default: font.Underline = Underline::None; break;
  }
  font.Family = Data()[11];
  font.CharSet = Data()[12];
  // BiffString takes a record and an offset as its reading position, so it gets local variables
  // and `this` stays untouched.
  const BaseRecord* record = this;
  int32_t ofs = static_cast<int32_t>(kNameOffset);
  font.Name = BiffString(1, record, ofs).GetValue();
  return font;
}

}  // namespace xls::biff
