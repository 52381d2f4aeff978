// NAME, HLINK and the comment records: fields read from bytes, bytes built
// from fields, and damaged bodies refused with the engine's error instead of
// being read past their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xls/biff/comment_records.h"
#include "xls/biff/hyperlink.h"
#include "xls/biff/name_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

using Bytes = std::vector<uint8_t>;

// A NAME body with an 8-bit name and the given formula tokens.
Bytes NameBody(const std::string& name, const Bytes& tokens, uint16_t options = 0, uint16_t scope = 0) {
  Bytes body = {static_cast<uint8_t>(options), static_cast<uint8_t>(options >> 8), 0,
                static_cast<uint8_t>(name.size()), static_cast<uint8_t>(tokens.size()), 0, 0, 0,
                static_cast<uint8_t>(scope), 0, 0, 0, 0, 0, 0};
  body.insert(body.end(), name.begin(), name.end());
  body.insert(body.end(), tokens.begin(), tokens.end());
  return body;
}

TEST(NameRecordTest, AreaOfEachTokenForm) {
  struct Case {
    Bytes tokens;
    std::optional<NameArea> area;
  };
  const std::vector<Case> cases = {
      // 3-D area, reference class; column words carry relative flags.
      {{0x3B, 1, 0, 1, 0, 9, 0, 0x01, 0xC0, 0x02, 0x00}, NameArea{1, 1, 9, 1, 2}},
      // value and array classes of the same token
      {{0x5B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, NameArea{0, 0, 0, 0, 0}},
      {{0x7B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, NameArea{0, 0, 0, 0, 0}},
      // 3-D reference
      {{0x3A, 2, 0, 4, 0, 3, 0}, NameArea{2, 4, 4, 3, 3}},
      // a number, an area followed by more tokens, nothing
      {{0x1E, 5, 0}, std::nullopt},
      {{0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const NameRecord record(kIdName, NameBody("N", c.tokens));
    EXPECT_EQ(record.Area(), c.area);
  }
}

TEST(NameRecordTest, CreateAndSetAreaRoundTrip) {
  auto record = NameRecord::Create(0, "Grüße", 0, 0, NameArea{3, 0, 2, 1, 1});
  EXPECT_EQ(record->Name(), "Grüße");
  EXPECT_EQ(record->SheetScope(), 0);
  EXPECT_EQ(record->Area(), (NameArea{3, 0, 2, 1, 1}));
  record->SetArea(NameArea{3, 5, 6, 7, 8});
  EXPECT_EQ(record->Area(), (NameArea{3, 5, 6, 7, 8}));
  EXPECT_EQ(record->Name(), "Grüße");

  auto filter = NameRecord::Create(NameRecord::kHidden | NameRecord::kBuiltIn, "", NameRecord::kFilterDatabase, 2,
                                   NameArea{});
  EXPECT_EQ(filter->Name(), "_FilterDatabase");
  EXPECT_EQ(filter->SheetScope(), 2);
  EXPECT_EQ(filter->Body()[15], NameRecord::kFilterDatabase);
}

TEST(NameRecordTest, ShortBodiesAreRefused) {
  const NameRecord cut_name(kIdName, Bytes{0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a'});
  EXPECT_THROW(cut_name.Name(), XlsError);
  const NameRecord cut_formula(kIdName, NameBody("N", {}));
  Bytes body = NameBody("N", {});
  body[4] = 11;  // says 11 bytes of formula, has none
  const NameRecord lying(kIdName, body);
  EXPECT_THROW(lying.Area(), XlsError);
  const NameRecord empty(kIdName, Bytes{});
  EXPECT_THROW(empty.Formula(), XlsError);
}

TEST(HyperLinkRecordTest, DamagedBodiesAreRefused) {
  const auto good = MakeHyperLinkRecord({HyperLinkKind::kUrl, "d", "http://x.example", "m", "tip"},
                                        CellRange{1, 2, 3, 4});
  const HyperLink read = ReadHyperLink(*good);
  EXPECT_EQ(read.target, "http://x.example");
  EXPECT_EQ(read.hint, "tip");
  const Bytes bytes(good->Body().begin(), good->Body().end());
  // Every shorter body fails cleanly.
  for (size_t size = 0; size < bytes.size(); ++size) {
    const HLinkRecord cut(kIdHLink, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_THROW(ReadHyperLink(cut), XlsError) << size;
  }
  // A text count far past the body.
  Bytes huge = bytes;
  huge[32] = 0xFF;
  huge[33] = 0xFF;
  huge[34] = 0xFF;
  EXPECT_THROW(ReadHyperLink(HLinkRecord(kIdHLink, huge)), XlsError);
  // An unknown moniker class.
  const auto url = MakeHyperLinkRecord({HyperLinkKind::kUrl, "", "http://x", "", ""}, CellRange{});
  Bytes unknown(url->Body().begin(), url->Body().end());
  unknown[32] ^= 0xFF;
  EXPECT_THROW(ReadHyperLink(HLinkRecord(kIdHLink, unknown)), XlsError);
}

TEST(CommentRecordsTest, TextAcrossContinueRecordsAndDamage) {
  const std::string long_text(5000, 'x');  // past one CONTINUE of 16-bit characters
  for (const std::string& text : {std::string(), std::string("a"), std::string("批注\nline"), long_text}) {
    const auto txo = MakeTxoRecord(text);
    EXPECT_EQ(TxoText(*txo), text);
  }
  // 8-bit characters, as other programs write them.
  TXORecord narrow(kIdTxo, Bytes{0x12, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 16, 0, 0, 0, 0, 0});
  narrow.AddContinue(std::make_unique<ContinueRecord>(Bytes{0, 'a', 'b', 'c'}));
  EXPECT_EQ(TxoText(narrow), "abc");
  // A text shorter than its count.
  TXORecord cut(kIdTxo, Bytes{0x12, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 16, 0, 0, 0, 0, 0});
  cut.AddContinue(std::make_unique<ContinueRecord>(Bytes{0, 'a'}));
  EXPECT_THROW(TxoText(cut), XlsError);
  EXPECT_THROW(TxoText(TXORecord(kIdTxo, Bytes{1, 2})), XlsError);
  EXPECT_THROW(MakeTxoRecord(std::string(kMaxCommentLength + 1, 'x')), XlsError);

  const auto obj = MakeNoteObjRecord(7);
  EXPECT_EQ(ObjectId(*obj), 7);
  EXPECT_EQ(ObjectId(ObjRecord(kIdObj, Bytes{0x15, 0})), std::nullopt);
  const auto note = MakeNoteRecord(3, 4, 7);
  EXPECT_EQ(note->Row(), 3);
  EXPECT_EQ(note->Column(), 4);
  EXPECT_EQ(NoteObjectId(*note), 7);
}

}  // namespace
}  // namespace xls::biff
