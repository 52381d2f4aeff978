// Excel 5.0/95 streams turned into BIFF8: 8-bit texts through the code
// page, records that change layout, formula cells as their cached values,
// and what is left out.
#include "xls/biff/biff5_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

using Bytes = std::vector<uint8_t>;

void Add(Bytes& stream, uint16_t id, const Bytes& body) {
  stream.push_back(static_cast<uint8_t>(id & 0xFF));
  stream.push_back(static_cast<uint8_t>(id >> 8));
  stream.push_back(static_cast<uint8_t>(body.size() & 0xFF));
  stream.push_back(static_cast<uint8_t>(body.size() >> 8));
  stream.insert(stream.end(), body.begin(), body.end());
}

struct Rec {
  uint16_t id;
  Bytes body;
};

std::vector<Rec> Records(const Bytes& stream) {
  std::vector<Rec> records;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t size = GetU16(stream.data() + pos + 2);
    records.push_back({GetU16(stream.data() + pos), Bytes(stream.begin() + pos + 4, stream.begin() + pos + 4 + size)});
    pos += 4 + size;
  }
  return records;
}

// The UTF-16 characters of a BIFF8 string with a 2-byte length at `ofs`.
std::u16string WideText(const Bytes& body, size_t ofs) {
  std::u16string text;
  const uint16_t length = GetU16(body.data() + ofs);
  EXPECT_EQ(body[ofs + 2], 0x01);
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(GetU16(body.data() + ofs + 3 + 2 * i)));
  return text;
}

// Globals with CODEPAGE `code_page`, one worksheet holding a LABEL of
// `label` (8-bit bytes), a formula with a text result and one with a number.
Bytes Workbook95(uint16_t code_page, const Bytes& label) {
  Bytes stream;
  Add(stream, 0x0809, {0x00, 0x05, 0x05, 0x00, 0x6C, 0x09, 0xC9, 0x07});
  Add(stream, 0x0042, {static_cast<uint8_t>(code_page & 0xFF), static_cast<uint8_t>(code_page >> 8)});
  Add(stream, 0x0018, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N'});  // NAME, no formula
  Add(stream, 0x0085, {0, 0, 0, 0, 0, 0, 2, 'S', '1'});
  Add(stream, 0x000A, {});
  Add(stream, 0x0809, {0x00, 0x05, 0x10, 0x00, 0x6C, 0x09, 0xC9, 0x07});
  Add(stream, 0x0200, {0, 0, 3, 0, 0, 0, 1, 0, 0, 0});
  Bytes cell = {0, 0, 0, 0, 15, 0, static_cast<uint8_t>(label.size()), 0};
  cell.insert(cell.end(), label.begin(), label.end());
  Add(stream, 0x0204, cell);
  // FORMULA, text result; then its STRING.
  Add(stream, 0x0006, {1, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 1, 0, 0x17});
  Add(stream, 0x0207, {2, 0, 'o', 'k'});
  // FORMULA, number result 2.5.
  Add(stream, 0x0006, {2, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x40, 0, 0, 0, 0, 0, 0, 1, 0, 0x17});
  Add(stream, 0x000A, {});
  return stream;
}

TEST(Biff5Conversion, TextsGoThroughTheCodePage) {
  struct Case {
    uint16_t code_page;
    Bytes label;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, {'c', 'a', 'f', 0xE9}, u"caf\u00E9"},
      {1252, {0x80}, u"\u20AC"},
      {936, {0xD6, 0xD0, 0xCE, 0xC4}, u"\u4E2D\u6587"},
      {1251, {0xC4, 0xE0}, u"\u0414\u0430"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    const Biff5Conversion converted = ConvertBiff5Stream(Workbook95(c.code_page, c.label));
    const std::vector<Rec> records = Records(converted.stream);
    bool found = false;
    for (const Rec& r : records) {
      if (r.id != 0x0204 || GetU16(r.body.data()) != 0) continue;
      EXPECT_EQ(WideText(r.body, 6), c.text);
      found = true;
    }
    EXPECT_TRUE(found);
  }
}

TEST(Biff5Conversion, RecordsTakeTheirBiff8Layout) {
  const Biff5Conversion converted = ConvertBiff5Stream(Workbook95(1252, {'x'}));
  const std::vector<Rec> records = Records(converted.stream);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].id, 0x0809);
  EXPECT_EQ(GetU16(records[0].body.data()), 0x0600);
  EXPECT_EQ(records[0].body.size(), 16u);
  std::vector<uint16_t> ids;
  for (const Rec& r : records) ids.push_back(r.id);
  // CODEPAGE becomes UTF-16; NAME comes last in the globals; the formulas are a LABEL and a NUMBER.
  const std::vector<uint16_t> expected = {0x0809, 0x0042, 0x0085, 0x0018, 0x000A, 0x0809,
                                          0x0200, 0x0204, 0x0204, 0x0203, 0x000A};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(GetU16(records[1].body.data()), 1200);
  EXPECT_EQ(records[2].body.size(), 6u + 2 + 2 * 2);  // BOUNDSHEET: 1-byte length, flags, 16-bit name
  EXPECT_EQ(records[3].body.size(), 14u + 1 + 2);     // NAME: 16-bit name
  EXPECT_EQ(records[6].body.size(), 14u);           // DIMENSIONS with 32-bit rows
  EXPECT_EQ(WideText(records[8].body, 6), u"ok");
  EXPECT_DOUBLE_EQ(GetDouble(records[9].body, 6), 2.5);
  EXPECT_FALSE(converted.left_out.empty());
}

TEST(Biff5Conversion, NamesComeWithTheirReferencesBeforeTheGlobalsEnd) {
  Bytes stream;
  Add(stream, 0x0809, {0x00, 0x05, 0x05, 0x00, 0x6C, 0x09, 0xC9, 0x07});
  Add(stream, 0x0016, {2, 0});                                    // EXTERNCOUNT
  Add(stream, 0x0017, {3, 0x03, 'S', '2'});                        // EXTERNSHEET: sheet S2 of this workbook
  Add(stream, 0x0017, {5, 0x01, 'b', '.', 'x', 's'});              // EXTERNSHEET: another workbook
  // NAME "T" = S2!$A$1 (tRef3d of EXTERNSHEET -1, sheets 1 to 1).
  Add(stream, 0x0018, {0, 0, 0, 1, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
                       1, 0, 1, 0, 0, 0, 0});
  Add(stream, 0x0085, {0, 0, 0, 0, 0, 0, 2, 'S', '1'});
  Add(stream, 0x0085, {0, 0, 0, 0, 0, 0, 2, 'S', '2'});
  Add(stream, 0x000A, {});
  Add(stream, 0x0809, {0x00, 0x05, 0x10, 0x00, 0x6C, 0x09, 0xC9, 0x07});
  Add(stream, 0x0017, {3, 0x03, 'S', '2'});  // a sheet's own table, for its cell formulas
  Add(stream, 0x000A, {});
  const Biff5Conversion converted = ConvertBiff5Stream(stream);
  std::vector<uint16_t> ids;
  for (const Rec& r : Records(converted.stream)) ids.push_back(r.id);
  const std::vector<uint16_t> expected = {0x0809, 0x0085, 0x0085, 0x01AE, 0x0017, 0x0018, 0x000A, 0x0809, 0x000A};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(converted.left_out, std::vector<std::string>{"references to other workbooks"});
}

TEST(Biff5Conversion, ATruncatedRecordIsRefused) {
  Bytes stream = Workbook95(1252, {'x'});
  stream.resize(stream.size() - 4 - 3);  // without the EOF and into the last FORMULA
  EXPECT_THROW(ConvertBiff5Stream(stream), XlsError);
  EXPECT_TRUE(IsBiff5Stream(Workbook95(1252, {'x'})));
  EXPECT_FALSE(IsBiff5Stream(Bytes{0x09, 0x08, 8, 0, 0x00, 0x06}));
}

}  // namespace
}  // namespace xls::biff
