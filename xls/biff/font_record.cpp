/*
 * Translates between a CellFont and the FONT body in both directions: CreateFromCellFont fills the
 * fixed part and appends the encoded name, and ToCellFont reads the same offsets back. Both use
 * the same constants, but the escapement and underline codes are spelled out on each side and must
 * be changed together. A weight other than 400 or 700 does not survive a round trip.
 */
#include "xls/biff/font_record.h"

#include "xls/biff/biff_string.h"
#include "xls/common/little_endian.h"

namespace xls::biff {
namespace {

constexpr uint16_t kItalic = 0x0002;
constexpr uint16_t kStrikeOut = 0x0008;
constexpr uint16_t kBoldWeight = 700;
constexpr uint16_t kNormalWeight = 400;

}  // namespace

FontRecord::FontRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}

std::unique_ptr<BaseRecord> FontRecord::DoCopyTo() const { return std::make_unique<FontRecord>(*this); }

std::unique_ptr<FontRecord> FontRecord::CreateFromCellFont(const CellFont& font) {
  const BiffString name(1, std::string_view(font.Name), /*force_wide=*/true);
  // Starts zeroed, so the reserved byte at 13 and the option bits not set below are written as 0.
  std::vector<uint8_t> body(kNameOffset, 0);
  PutU16(&body[kHeightOffset], static_cast<uint16_t>(font.Size20));
  PutU16(&body[kOptionsOffset], static_cast<uint16_t>((font.Style.Has(FontStyle::Italic) ? kItalic : 0) |
                                         (font.Style.Has(FontStyle::StrikeOut) ? kStrikeOut : 0)));
  // The stored index is 7 above the colour number: 1 becomes 8, and 32760 becomes 0x7FFF, the
  // automatic colour.
  PutU16(&body[kColorOffset], static_cast<uint16_t>(font.ColorIndex + 7));
  PutU16(&body[kWeightOffset], font.Style.Has(FontStyle::Bold) ? kBoldWeight : kNormalWeight);
  uint16_t escapement = 0;
  // One field holds both styles, so subscript wins when a font has both.
  if (font.Style.Has(FontStyle::Subscript)) {
    escapement = 2;
  } else if (font.Style.Has(FontStyle::Superscript)) {
    escapement = 1;
  }
  PutU16(&body[kEscapementOffset], escapement);
  uint8_t underline = 0;
  switch (font.Underline) {
    case Underline::Single: underline = 0x01; break;
    case Underline::Double: underline = 0x02; break;
    case Underline::SingleAccounting: underline = 0x21; break;
    case Underline::DoubleAccounting: underline = 0x22; break;
    case Underline::None: break;
  }
  body[kUnderlineOffset] = underline;
  body[kFamilyOffset] = font.Family;
  body[kCharSetOffset] = font.CharSet;
  const std::vector<uint8_t> encoded = name.Encode();
  body.insert(body.end(), encoded.begin(), encoded.end());
  return std::make_unique<FontRecord>(kId, std::move(body));
}

CellFont FontRecord::ToCellFont() const {
  CellFont font;
  font.Size20 = GetU16At(kHeightOffset);
  const uint16_t options = GetU16At(kOptionsOffset);
  font.ColorIndex = ColorIndex();
  // Bold needs exactly 700; a stored weight of 600 reads as not bold.
  if (GetU16At(kWeightOffset) == kBoldWeight) font.Style.Include(FontStyle::Bold);
  if ((options & kItalic) != 0) font.Style.Include(FontStyle::Italic);
  if ((options & kStrikeOut) != 0) font.Style.Include(FontStyle::StrikeOut);
  const uint16_t escapement = GetU16At(kEscapementOffset);
  if (escapement == 1) font.Style.Include(FontStyle::Superscript);
  if (escapement == 2) font.Style.Include(FontStyle::Subscript);
  // The bytes at 10, 11 and 12 are read straight from Data() below, so their range is checked
  // first.
  CheckRange(DataSize(), kUnderlineOffset, 3);
  switch (Data()[kUnderlineOffset]) {
    case 0x01: font.Underline = Underline::Single; break;
    case 0x02: font.Underline = Underline::Double; break;
    case 0x21: font.Underline = Underline::SingleAccounting; break;
    case 0x22: font.Underline = Underline::DoubleAccounting; break;
    // An unknown underline code reads as no underline.
    default: font.Underline = Underline::None; break;
  }
  font.Family = Data()[kFamilyOffset];
  font.CharSet = Data()[kCharSetOffset];
  const BaseRecord* record = this;
  int32_t ofs = static_cast<int32_t>(kNameOffset);
  font.Name = BiffString(1, record, ofs).GetValue();
  return font;
}

}  // namespace xls::biff
