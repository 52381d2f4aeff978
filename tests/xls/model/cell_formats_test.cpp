/*
 * Checks how a cell's format is turned into FONT, FORMAT, XF and PALETTE records and read back.
 * BuildXF finds or adds the format's font and number format in their lists and stores their
 * indexes in the XF; ReadXF needs those same lists to rebuild the format. Tests that go through an
 * XF therefore fill the font list first and keep both lists for reading. Colour numbers are stored
 * with 7 added, which explains many of the expected bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xls/biff/default_palette.h"
#include "xls/biff/font_record.h"
#include "xls/biff/format_record.h"
#include "xls/biff/palette_record.h"
#include "xls/biff/xf_record.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/model/font_record_list.h"
#include "xls/model/format_record_list.h"
#include "xls/model/xf_format.h"
#include "xls/model/xf_record_list.h"

namespace xls::model {
namespace {

// FONT records as a common producer writes them: Arial 10pt, automatic colour.
const std::vector<uint8_t> kArialBody = {0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x05, 0x00, 'A',  'r',  'i',  'a',  'l'};

// Fills positions 0 to 3 with equal fonts, so that the next font added gets index 5, the number
// after the gap.
void AddFourFonts(FontRecordList& fonts) {
  for (int i = 0; i < 4; ++i) fonts.Add(std::make_unique<biff::FontRecord>(biff::FontRecord::kId, kArialBody));
}

// Counts the bytes really written, record headers and CONTINUE records included, to hold against
// TotalSize.
int64_t WrittenSize(biff::BaseRecord& record) {
  MemoryWriter writer;
  record.SaveToStream(writer);
  return static_cast<int64_t>(writer.bytes().size());
}

TEST(FontRecordTest, ReadsAProducersFont) {
  biff::FontRecord record(biff::FontRecord::kId, kArialBody);
  const CellFont font = record.ToCellFont();
  EXPECT_EQ(font.Name, "Arial");
  EXPECT_EQ(font.Size20, 200);
  // The stored 0x7FFF is 32767, and 32767 - 7 = 32760.
  EXPECT_EQ(font.ColorIndex, 32760);
  EXPECT_EQ(font.Style, FontStyleSet{});
  EXPECT_EQ(font.Underline, Underline::None);
}

TEST(FontRecordTest, BuildsTheBodyFieldByField) {
  CellFont font;
  font.Name = "宋体";
  font.Size20 = 240;
  font.ColorIndex = 3;
  font.Style = {FontStyle::Bold, FontStyle::Italic, FontStyle::StrikeOut, FontStyle::Superscript,
                FontStyle::Subscript};
  font.Underline = Underline::DoubleAccounting;
  font.Family = 2;
  font.CharSet = 134;
  auto record = biff::FontRecord::CreateFromCellFont(font);
  // Size 240 is F0 00. Italic (2) and strike-out (8) make 0A, while bold shows as the weight
  // 0x02BC = 700 and not as a flag. Colour 3 is stored as 3 + 7 = 0A. The name ends the body: its
  // length in characters, 01 for wide text, then two bytes per character, low byte first.
  const std::vector<uint8_t> expected = {0xF0, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0xBC, 0x02, 0x02, 0x00, 0x22,
                                         0x02, 0x86, 0x00, 0x02, 0x01, 0x8B, 0x5B, 0x53, 0x4F};
  EXPECT_EQ(record->Data(), expected);
  EXPECT_EQ(WrittenSize(*record), record->TotalSize());
  CellFont back = record->ToCellFont();
  // Subscript wins over superscript on writing (escapement 2).
  EXPECT_FALSE(back.Style.Has(FontStyle::Superscript));
  // Superscript was lost in writing, so it is taken out of both sides before the other fields are
  // compared.
  font.Style.Exclude(FontStyle::Superscript);
  back.Style.Exclude(FontStyle::Superscript);
  EXPECT_EQ(back, font);
}

TEST(FontRecordTest, LatinNamesAreWrittenWide) {
  CellFont font;
  font.Name = "Arial";
  auto record = biff::FontRecord::CreateFromCellFont(font);
  // 14 fixed bytes, two for the name's length and width flag, and five characters of two bytes.
  ASSERT_EQ(record->DataSize(), 14 + 2 + 10);
  EXPECT_EQ(record->Data()[15], 0x01);
}

TEST(FontRecordTest, NameOf256CharactersIsRefused) {
  CellFont font;
  // The length of the name is stored in one byte, so 255 characters are the limit.
  font.Name = std::string(256, 'x');
  FontRecordList fonts;
  AddFourFonts(fonts);
  try {
    fonts.AddFont(font);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Invalid String record");
  }
  // The refused font has not been added to the list.
  EXPECT_EQ(fonts.Count(), 4);
}

TEST(FontRecordListTest, ThereIsNoFontFour) {
  FontRecordList fonts;
  AddFourFonts(fonts);
  const CellFont arial = fonts.Font(0)->ToCellFont();
  CellFont bold = arial;
  bold.Style.Include(FontStyle::Bold);
  // The fifth record sits at position 4 but has index 5. Adding the same font again returns that
  // index and leaves the count at 5.
  EXPECT_EQ(fonts.AddFont(bold), 5);
  EXPECT_EQ(fonts.AddFont(bold), 5);
  EXPECT_EQ(fonts.Count(), 5);
  // An equal body is reused by the first equal record (written wide, so not the loaded 8-bit one).
  EXPECT_EQ(fonts.AddFont(arial), 6);
  // Up to 3 index and position agree; from 5 on the position is one less.
  EXPECT_EQ(FontRecordList::FontIndexToPosition(5), 4);
  EXPECT_EQ(FontRecordList::FontIndexToPosition(3), 3);
}

// Font indexes are 16 bits in an XF: the list ends where they do, and an
// equal font is still found there.
TEST(FontRecordListTest, TheListEndsAtTheLastFontIndex) {
  FontRecordList fonts;
  CellFont font;
  font.Name = "F";
  for (int position = 0; position < 0xFFFF; ++position) {  // font indexes 0 to 65535
    font.Size20 = 1 + position;  // 1 to 65535: every body differs
    fonts.Add(biff::FontRecord::CreateFromCellFont(font));
  }
  font.Size20 = 1;
  // The list is full here, so an equal font has to be looked for before the limit is applied.
  EXPECT_EQ(fonts.AddFont(font), 0);
  font.Size20 = 0xFFFF;
  // This font is at position 65534, and the skipped index 4 makes that 65535, the largest 16-bit
  // value.
  EXPECT_EQ(fonts.AddFont(font), 0xFFFF);
  font.Name = "G";
  try {
    fonts.AddFont(font);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Too many entries for this kind of record (65536 out of a maximum of 65535)");
  }
  EXPECT_EQ(fonts.Count(), 0xFFFF);
}

TEST(FormatRecordListTest, BuiltInExistingAndNewIds) {
  FormatRecordList formats;
  formats.Add(biff::FormatRecord::CreateFromData("0.0%", 10));  // a file may redefine low ids
  formats.Add(biff::FormatRecord::CreateFromData("yyyy\"年\"m\"月\"", 170));
  formats.Add(biff::FormatRecord::CreateFromData("#,##0.000", 165));
  // A built-in text gives its own id, and no record is added for it.
  EXPECT_EQ(formats.AddFormat("0.00"), 2);
  EXPECT_EQ(formats.AddFormat(""), 0);
  EXPECT_EQ(formats.AddFormat("0.0%"), 10);
  EXPECT_EQ(formats.AddFormat("yyyy\"年\"m\"月\""), 170);
  // New ids follow the highest one present: 170 + 1 = 171, although 166 to 169 are free.
  EXPECT_EQ(formats.AddFormat("0.000"), 171);
  EXPECT_EQ(formats.AddFormat("0.0000"), 172);
  EXPECT_EQ(formats.Count(), 5);
  std::vector<int> ids;
  for (int i = 0; i < formats.Count(); ++i) ids.push_back(formats.Format(i)->FormatId());
  // The records are kept in order of id, not of arrival: 165 was added after 170.
  EXPECT_EQ(ids, (std::vector<int>{10, 165, 170, 171, 172}));
  EXPECT_EQ(formats.GetFormat(165), "#,##0.000");
  EXPECT_EQ(formats.GetFormat(3), "#,##0");
  EXPECT_EQ(formats.GetFormat(200), "");

  FormatRecordList empty;
  // Without any records the first new id is 164.
  EXPECT_EQ(empty.AddFormat("0.000"), 164);
  EXPECT_EQ(empty.AddFormat("0.0000"), 165);
  // Two bytes of id, three for the text's length and width flag, and five characters.
  EXPECT_EQ(empty.Format(0)->DataSize(), 2 + 3 + 5);  // 8-bit text
}

TEST(FormatRecordTest, ValueAcrossAContinueRecord) {
  // "0.00" split after "0." into a CONTINUE record that restarts 8-bit.
  biff::FormatRecord record(biff::FormatRecord::kId, {0xA4, 0x00, 0x04, 0x00, 0x00, '0', '.'});
  record.AddContinue(std::make_unique<biff::ContinueRecord>(std::vector<uint8_t>{0x00, '0', '0'}));
  EXPECT_EQ(record.Value(), "0.00");
  // Both records count with their 4-byte headers: 4 + 7 + 4 + 3 = 18.
  EXPECT_EQ(record.TotalSize(), 4 + 7 + 4 + 3);
  EXPECT_EQ(WrittenSize(record), record.TotalSize());
}

// The border colours 1 to 5 and the fill colours 6 and 7 all differ, so two fields swapped in the
// record show up in the tests.
CellFormat SampleFormat() {
  CellFormat fmt;
  fmt.Font.Name = "Arial";
  fmt.Borders.Left = {BorderStyle::Thin, 1};
  fmt.Borders.Right = {BorderStyle::Medium, 2};
  fmt.Borders.Top = {BorderStyle::Dashed, 3};
  fmt.Borders.Bottom = {BorderStyle::Double, 4};
  fmt.Borders.Diagonal = {BorderStyle::Hair, 5};
  fmt.Borders.DiagonalStyle = DiagonalBorder::Both;
  fmt.Format = "0.00";
  fmt.FillPattern = {2, 6, 7};
  fmt.HAlignment = HAlign::Center;
  fmt.VAlignment = VAlign::Top;
  fmt.Locked = false;
  fmt.Hidden = true;
  fmt.WrapText = true;
  fmt.ShrinkToFit = true;
  fmt.Rotation = 90;
  fmt.Indent = 3;
  return fmt;
}

TEST(XFRecordTest, BodyFromAFormat) {
  const std::vector<uint8_t> body = biff::XFRecord::FormatBody(SampleFormat(), 5, 2);
  // Colours take seven bits and cross byte borders: 88 C4 is 0xC488, whose low seven bits are 8
  // and the next seven 9, with the top two bits for the diagonals.
  const std::vector<uint8_t> expected = {
      0x05, 0x00,              // font 5
      0x02, 0x00,              // format 2
      0x02, 0x00,              // hidden, not locked
      0x0A, 0x5A,              // centre, wrap, top; rotation 90
      0x13, 0xFC,              // indent 3, shrink, attributes used
      0x21, 0x63,              // left thin, right medium, top dashed, bottom double
      0x88, 0xC4,              // left 8, right 9, both diagonals
      0x8A, 0x05, 0xE3, 0x04,  // top 10, bottom 11, diagonal 12, hair; solid
      0x0D, 0x07,              // fill 13 on 14
  };
  EXPECT_EQ(body, expected);
}

TEST(XFRecordTest, FormatRoundTripAndColourLimits) {
  FontRecordList fonts;
  AddFourFonts(fonts);
  FormatRecordList formats;
  CellFormat fmt = SampleFormat();
  auto xf = BuildXF(fmt, fonts, formats);
  // BuildXF added the font as the fifth record, index 5 at position 4, and GetActualFontIndex
  // gives the position for the list. The font is taken from its record so that the comparison uses
  // what was stored.
  fmt.Font = fonts.Font(xf->GetActualFontIndex(fonts.Count()))->ToCellFont();
  EXPECT_EQ(ReadXF(*xf, fonts, formats), fmt);

  struct Case {
    int32_t number, stored, read_back;
  } cases[] = {{0, 8, 1}, {1, 8, 1}, {56, 63, 56}, {57, 64, 57}, {60, 64, 57}, {-7, 8, 1}};
  // The stored number is the colour plus 7, held between 8 and 64. So 60 would be 67, is stored as
  // 64 and reads back as 57, while 0 and -7 become 8 and read back as 1.
  for (const Case& c : cases) {
    CellFormat f;
    f.Borders.Left = {BorderStyle::Thin, c.number};
    auto record = BuildXF(f, fonts, formats);
    // The left border's colour is the low seven bits of the word at byte 12; the mask removes the
    // right border's colour.
    EXPECT_EQ(GetU16(&record->Data()[12]) & 0x7F, c.stored) << c.number;
    EXPECT_EQ(ReadXF(*record, fonts, formats).Borders.Left.ColorIndex, c.read_back) << c.number;
  }
}

TEST(XFRecordListTest, SameFormatSameXfParentIgnored) {
  FontRecordList fonts;
  AddFourFonts(fonts);
  FormatRecordList formats;
  XFRecordList xfs;
  // Searches by content before adding, so an equal XF gives its old index. Equal formats reach
  // equal XFs because BuildXF finds the same font and number format again.
  auto add = [&](const CellFormat& f) {
    auto xf = BuildXF(f, fonts, formats);
    int index = -1;
    if (xfs.FindFormat(*xf, index)) return index;
    return xfs.Add(std::move(xf));
  };
  CellFormat a = SampleFormat();
  CellFormat b = a;
  b.Parent = 7;
  EXPECT_EQ(add(a), 0);
  EXPECT_EQ(add(b), 0);
  EXPECT_EQ(xfs.Count(), 1);
  b.Font.Size20 = 300;
  // The new size needs another font record, so the XF holds a different font index and no longer
  // matches.
  EXPECT_EQ(add(b), 1);
}

TEST(XFRecordListTest, UsedColours) {
  FontRecordList fonts;
  AddFourFonts(fonts);
  FormatRecordList formats;
  XFRecordList xfs;
  CellFormat f;
  f.Font.Name = "Arial";
  f.Font.ColorIndex = 10;
  f.Borders.Top = {BorderStyle::Thin, 20};
  f.Borders.Bottom = {BorderStyle::None, 21};  // no style: not shown
  f.FillPattern = {2, 30, 31};                  // solid: the background is not shown
  xfs.Add(BuildXF(f, fonts, formats));
  // The XF holds just a font index, so the font list is needed to find the text colour. 57 entries
  // cover the colours 0 to 56.
  const std::vector<bool> used = xfs.GetUsedColors(57, fonts);
  std::vector<int> marked;
  for (int i = 0; i < 57; ++i) {
    if (used[i]) marked.push_back(i);
  }
  EXPECT_EQ(marked, (std::vector<int>{10, 20, 30}));
}

TEST(PaletteRecordTest, StandardRecordAndBounds) {
  auto palette = biff::PaletteRecord::CreateStandard();
  // Two bytes for the count and 56 colours of four bytes: 2 + 224 = 226.
  EXPECT_EQ(palette->DataSize(), 226);
  EXPECT_EQ(palette->Count(), 56);
  EXPECT_EQ(palette->GetColor(0), 0u);
  EXPECT_EQ(palette->GetColor(55), 0x333333u);
  palette->SetColor(9, 0x00ABCDEF);
  EXPECT_EQ(palette->GetColor(9), 0x00ABCDEFu);
  try {
    palette->GetColor(56);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "The index \"56\" of the property \"Palette Color Index\" is not in the range 0-55");
  }
  try {
    // Writing outside the range is refused with a different error from reading, and the limit
    // named is the last index, 55.
    palette->SetColor(-1, 0);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Too many entries for this kind of record (-1 out of a maximum of 55)");
  }
  // A count larger than the body is refused, not read past the end.
  biff::PaletteRecord short_palette(biff::PaletteRecord::kId, {0x38, 0x00, 0, 0, 0, 0});
  // Index 3 is within the stated count of 0x38 = 56, but the body holds a single colour, so
  // checking against the count alone would not stop it.
  EXPECT_THROW(short_palette.GetColor(3), XlsError);
}

}  // namespace
}  // namespace xls::model
