/*
 * Tests that workbook-level records survive loading and saving, in a fixed order and with their
 * bodies unchanged except where a rule here allows it. Tests load a stream into a fresh
 * WorkbookGlobals, taken from the built-in empty workbook or from a corpus file, and some edit it
 * through the API. Those that save split the output into raw records and compare ids, counts or
 * whole bodies. For corpus files the expected list is worked out from the loaded records
 * themselves, so the sorting and dropping rules are restated here independently of the class.
 */
#include "xls/model/workbook_globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/xls/model/record_stream.h"
#include "xls/biff/default_palette.h"
#include "xls/common/xls_error.h"
#include "xls/ole2/empty_workbook.h"

namespace xls::model {
namespace {

using test::RawRecord;

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0,
                   kStyle = 0x0293, kBoundSheet = 0x0085, kSst = 0x00FC, kExtSst = 0x00FF, kPalette = 0x0092,
                   kSupBook = 0x01AE, kExternName = 0x0023, kExternName2 = 0x0223, kExternSheet = 0x0017,
                   kName = 0x0018, kDrawingGroup = 0x00EB, kTemplate = 0x0060;

// Takes the workbook stream out of the empty compound file, because LoadGlobals is given the BIFF
// records and not the container around them.
std::vector<uint8_t> TemplateStream() {
  const auto bytes = ole2::EmptyWorkbookBytes();
  return test::WorkbookStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Keeps the ids and drops the bodies, so that record order can be compared on its own and a
// mismatch prints as a short list of numbers.
std::vector<uint16_t> Ids(const std::vector<RawRecord>& records) {
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

// Saves, checks that TotalSize is exactly what was written, and splits.
std::vector<RawRecord> SaveAndSplit(WorkbookGlobals& globals) {
  // The size is read before anything is written, since its use is to place the sheets ahead of the
  // save. A mismatch is a non-fatal failure, so the records are still split and the caller's own
  // checks run as well.
  const int64_t expected = globals.TotalSize();
  const std::vector<uint8_t> saved = test::SaveGlobals(globals);
  EXPECT_EQ(expected, static_cast<int64_t>(saved.size()));
  return test::SplitRecords(saved);
}

TEST(WorkbookGlobalsTest, TemplateSavesInTheFixedOrder) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  const std::vector<RawRecord> saved = SaveAndSplit(globals);
  // The list holds 4 FONT, 8 FORMAT, 21 XF and 6 STYLE records; the XF and FONT numbers must agree
  // with the counts checked below. It has no PALETTE, because the palette is untouched here.
  const std::vector<uint16_t> expected = {
      kBof,   0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0, 0x009C, 0x0019, 0x0012, 0x0013, 0x01AF,
      0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA, kFont,  kFont,  kFont,  kFont,  kFormat,
      kFormat, kFormat, kFormat, kFormat, kFormat, kFormat, kFormat, kXf, kXf, kXf, kXf, kXf, kXf, kXf, kXf,
      kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,    kXf,
      kStyle, kStyle, kStyle, kStyle, kStyle, kStyle, 0x0160, 0x008C, 0x0863, kBoundSheet, kSst, kExtSst, kEof};
  EXPECT_EQ(Ids(saved), expected);
  EXPECT_EQ(globals.SheetCount(), 1);
  EXPECT_EQ(globals.XF().Count(), 21);
  EXPECT_EQ(globals.Fonts().Count(), 4);
  EXPECT_FALSE(globals.Is1904());
  EXPECT_EQ(globals.ActiveSheet(), 0);

  // Every kept record is written back byte for byte.
  const std::vector<RawRecord> loaded = test::SplitRecords(TemplateStream());
  // This looks for each record anywhere in the loaded stream, as the order was settled above. SST
  // and EXTSST are skipped because they are rebuilt on save and need not match.
  for (const RawRecord& r : saved) {
    if (r.id == kSst || r.id == kExtSst) continue;
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), r), loaded.end()) << std::hex << r.id;
  }
}

TEST(WorkbookGlobalsTest, SheetPositionMatchesTheGlobalsSize) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  const int64_t size = globals.TotalSize();
  // A BOUNDSHEET body starts with the 32-bit stream position of its sheet. The first sheet follows
  // the globals directly, so that position equals their size. The field has a fixed width, so
  // filling it in must not change the size measured before.
  globals.SheetSetOffset(0, static_cast<uint32_t>(size));
  const std::vector<uint8_t> saved = test::SaveGlobals(globals);
  ASSERT_EQ(static_cast<int64_t>(saved.size()), size);
  for (const RawRecord& r : test::SplitRecords(saved)) {
    if (r.id == kBoundSheet) {
      EXPECT_EQ(GetU32(r.body.data()), static_cast<uint32_t>(size));
    }
  }
}

TEST(WorkbookGlobalsTest, NewFormatAddsOneXfBeforeTheStyles) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  CellFormat fmt = globals.GetFormatList(kDefaultFormatId);
  fmt.Font.Name = "SimSun";
  fmt.Font.Style.Include(FontStyle::Bold);
  fmt.Format = "0.000";
  fmt.Borders.Left = {BorderStyle::Thin, 1};
  // The template's XFs are numbered 0 to 20, so the first added one gets 21. Adding an equal
  // format again must find that entry instead of growing the list.
  EXPECT_EQ(globals.AddFormat(fmt), 21);
  EXPECT_EQ(globals.AddFormat(fmt), 21);  // reused
  // AddFormat has already stored this font, so AddFont only looks it up. Fonts 0 to 3 come from
  // the template and BIFF skips index 4, which makes the fifth FONT record number 5.
  EXPECT_EQ(globals.AddFont(fmt), 5);      // there is no font 4

  const std::vector<RawRecord> saved = SaveAndSplit(globals);
  const std::vector<uint16_t> ids = Ids(saved);
  const auto first_xf = std::find(ids.begin(), ids.end(), kXf);
  ASSERT_NE(first_xf, ids.end());
  // The 21 template XFs and the new one must form one unbroken run of 22, with the first STYLE
  // right behind it.
  EXPECT_TRUE(std::all_of(first_xf, first_xf + 22, [](uint16_t id) { return id == kXf; }));
  EXPECT_EQ(*(first_xf + 22), kStyle);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kFont), 5);
  // FORMAT records in ascending id order, the new one last with id 164.
  std::vector<int> format_ids;
  for (const RawRecord& r : saved) {
    // A FORMAT body starts with its 16-bit id. Custom number formats start at 164, so the new
    // \"0.000\" sorts behind the template's formats.
    if (r.id == kFormat) format_ids.push_back(GetU16(r.body.data()));
  }
  EXPECT_TRUE(std::is_sorted(format_ids.begin(), format_ids.end()));
  EXPECT_EQ(format_ids.back(), 164);
  EXPECT_EQ(globals.GetFormatList(21), fmt);
}

TEST(WorkbookGlobalsTest, DefaultCellFormatOfTheTemplate) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  const CellFormat fmt = globals.GetFormatList(kDefaultFormatId);
  // The default format refers to font 0, so the font it reports must equal that entry converted to
  // a cell font.
  EXPECT_EQ(fmt.Font, globals.Fonts().Font(0)->ToCellFont());
  EXPECT_EQ(fmt.Format, "");
  EXPECT_EQ(fmt.FillPattern.Pattern, 1);
  EXPECT_EQ(fmt.FillPattern.FgColorIndex, 57);
  EXPECT_EQ(fmt.FillPattern.BgColorIndex, 58);
  EXPECT_EQ(fmt.HAlignment, HAlign::General);
  EXPECT_EQ(fmt.VAlignment, VAlign::Bottom);
  EXPECT_TRUE(fmt.Locked);
  EXPECT_FALSE(fmt.Hidden);
  // Outside the list reads XF 0.
  EXPECT_EQ(globals.GetFormatList(999), globals.GetFormatList(0));
}

TEST(WorkbookGlobalsTest, SetFormatListReplacesInPlace) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  CellFormat fmt = globals.GetFormatList(kDefaultFormatId);
  fmt.HAlignment = HAlign::Right;
  fmt.Format = "0.0";
  // Replacing changes the entry under the same index, so cells that refer to it take on the new
  // look. The count must stay at 21, and a later AddFormat with equal content must return this
  // index.
  globals.SetFormatList(kDefaultFormatId, fmt);
  EXPECT_EQ(globals.XF().Count(), 21);
  EXPECT_EQ(globals.GetFormatList(kDefaultFormatId), fmt);
  EXPECT_EQ(globals.AddFormat(fmt), kDefaultFormatId);
  // The returned records are not needed; the call is made for the size check inside SaveAndSplit.
  SaveAndSplit(globals);  // sizes still exact
}

TEST(WorkbookGlobalsTest, PaletteGoesBetweenTheLastTwoStyles) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  EXPECT_EQ(globals.GetColorPalette(10), biff::DefaultPaletteColor(10));
  // Valid indexes run from 0 to 55, so 56 is the first one refused. The reads below would show an
  // entry altered by the failed call.
  EXPECT_THROW(globals.SetColorPalette(56, 0), XlsError);  // changes nothing
  globals.SetColorPalette(10, 0x123456);
  EXPECT_EQ(globals.GetColorPalette(10), 0x123456u);
  EXPECT_EQ(globals.GetColorPalette(11), biff::DefaultPaletteColor(11));

  const std::vector<RawRecord> saved = SaveAndSplit(globals);
  const std::vector<uint16_t> ids = Ids(saved);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kPalette), 1);
  const auto palette = std::find(ids.begin(), ids.end(), kPalette);
  // The template has 6 STYLE records: 5 must stand before the PALETTE and the sixth directly after
  // it.
  EXPECT_EQ(std::count(ids.begin(), palette, kStyle), 5);
  EXPECT_EQ(*(palette + 1), kStyle);
  const RawRecord& record = saved[static_cast<size_t>(palette - ids.begin())];
  // The body is a 16-bit count followed by 56 colours of 4 bytes: 2 + 56 x 4 = 226. Entry 10
  // therefore sits at offset 42. The check is fatal because the loop reads up to the last byte.
  ASSERT_EQ(record.body.size(), 226u);
  for (int i = 0; i < 56; ++i) {
    EXPECT_EQ(GetU32(&record.body[2 + 4 * i]), i == 10 ? 0x123456u : biff::DefaultPaletteColor(i)) << i;
  }
}

TEST(WorkbookGlobalsTest, SheetNamesAndVisibility) {
  WorkbookGlobals globals;
  test::LoadGlobals(TemplateStream(), globals);
  // Characters not allowed in a sheet name are replaced one for one: the colon becomes a dot,
  // while the slash, both brackets and the asterisk become underscores.
  globals.SetSheetName(0, "Q1/Q2: [plan]*");
  EXPECT_EQ(globals.GetSheetName(0), "Q1_Q2. _plan__");
  globals.SetSheetName(0, "周报");
  EXPECT_EQ(globals.GetSheetName(0), "周报");
  globals.SetSheetVisible(0, WorkbookGlobals::SheetVisibility::VeryHidden);
  EXPECT_EQ(globals.GetSheetVisible(0), WorkbookGlobals::SheetVisibility::VeryHidden);
  globals.SetSheetVisible(0, WorkbookGlobals::SheetVisibility::Visible);
  // Visibility occupies the low two bits of the option flags, and visible is 0.
  EXPECT_EQ(globals.GetSheetOptionFlags(0) & 3, 0);
  // Inserting a sheet under a taken name succeeds and appends a number, whereas renaming to a
  // taken name throws and leaves the old name in place.
  EXPECT_EQ(globals.InsertBoundSheet(1, 0, "周报"), 1);
  EXPECT_EQ(globals.GetSheetName(1), "周报1");
  EXPECT_THROW(globals.SetSheetName(1, "周报"), XlsError);
  EXPECT_EQ(globals.GetSheetName(1), "周报1");
  // The message is checked too, so EXPECT_THROW would not do. With two sheets, index 2 is the
  // first invalid one and the reported upper bound is 1.
  try {
    globals.GetSheetName(2);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Sheet number \"2\" invalid. Must be between 0 and 1");
  }
  globals.SetActiveSheet(1);
  EXPECT_EQ(globals.ActiveSheet(), 1);

  const std::vector<RawRecord> saved = SaveAndSplit(globals);
  std::vector<RawRecord> sheets;
  for (const RawRecord& r : saved) {
    if (r.id == kBoundSheet) sheets.push_back(r);
  }
  ASSERT_EQ(sheets.size(), 2u);
  // 16-bit name with a 1-byte length: 6 + 2 + 2 x 2.
  EXPECT_EQ(sheets[0].body.size(), 12u);
  // The second name has three characters, so its body takes 6 + 2 + 2 x 3 bytes.
  EXPECT_EQ(sheets[1].body.size(), 14u);
}

// The records a load-and-save must give back: BOF, misc records in file
// order (FONT/FORMAT/XF lists where their first record stood, FORMATs by id),
// BOUNDSHEETs, references, NAMEs, drawing group, EOF. Dropped kinds and the
// rebuilt SST/EXTSST are left out on both sides; an empty EXTERNSHEET is not
// written and a WINDOW1 of size 0 is written with size 1.
std::vector<RawRecord> ExpectedOrder(const std::vector<RawRecord>& loaded) {
  static const std::set<uint16_t> kDropped = {0x0059, 0x005A, 0x00D7, 0x00ED, 0x00FF, 0x013D,
                                               0x01C1, 0x020B, 0x1060, kSst};
  std::vector<RawRecord> misc, fonts, formats, xfs, sheets, refs, names, drawing;
  RawRecord bof, eof;
  bool has_template = false;
  bool placed_font = false, placed_format = false, placed_xf = false;
  std::vector<int> list_at;  // misc positions of the lists: -1 font, -2 format, -3 xf
  // Each record is copied because the WINDOW1 sizes may be altered below, and the caller's list
  // must stay as loaded.
  for (RawRecord r : loaded) {
    if (kDropped.count(r.id) != 0) continue;
    // An empty reference table is not written.
    if (r.id == kExternSheet && r.body.size() >= 2 && GetU16(r.body.data()) == 0) continue;
    // A window of width or height 0 is written as 1.
    if (r.id == 0x003D && r.body.size() >= 8) {
      if (GetU16(&r.body[4]) == 0) PutU16(&r.body[4], 1);
      if (GetU16(&r.body[6]) == 0) PutU16(&r.body[6], 1);
    }
    switch (r.id) {
      case kBof: bof = r; break;
      case kEof: eof = r; break;
      case kTemplate: has_template = true; break;
      case kFont:
        // The first FONT leaves a marker in misc, and the fonts themselves are gathered apart;
        // FORMAT and XF do the same with their own markers. FONT, X, FONT thus becomes marker, X,
        // and later FONT, FONT, X.
        if (!placed_font) misc.push_back(RawRecord{0xFFF1, {}}), placed_font = true;
        fonts.push_back(r);
        break;
      case kFormat:
        if (!placed_format) misc.push_back(RawRecord{0xFFF2, {}}), placed_format = true;
        formats.push_back(r);
        break;
      case kXf:
        if (!placed_xf) misc.push_back(RawRecord{0xFFF3, {}}), placed_xf = true;
        xfs.push_back(r);
        break;
      case kBoundSheet: sheets.push_back(r); break;
      case kSupBook: case kExternName: case kExternName2: case kExternSheet: refs.push_back(r); break;
      case kName: names.push_back(r); break;
      case kDrawingGroup: drawing.push_back(r); break;
      default: misc.push_back(r); break;
    }
  }
  // The sort is stable, so FORMATs with equal ids keep their file order.
  std::stable_sort(formats.begin(), formats.end(),
                   [](const RawRecord& a, const RawRecord& b) { return GetU16(a.body.data()) < GetU16(b.body.data()); });
  std::vector<RawRecord> out = {bof};
  // TEMPLATE moves to directly after BOF wherever it was found, and is written once with an empty
  // body.
  if (has_template) out.push_back(RawRecord{kTemplate, {}});
  for (const RawRecord& r : misc) {
    // Each marker is swapped for its whole list here; other records are copied through.
    const std::vector<RawRecord>* list = r.id == 0xFFF1 ? &fonts : r.id == 0xFFF2 ? &formats : r.id == 0xFFF3 ? &xfs : nullptr;
    if (list != nullptr) {
      out.insert(out.end(), list->begin(), list->end());
    } else {
      out.push_back(r);
    }
  }
  // EXTERNSHEET goes after every SUPBOOK with its EXTERNNAMEs.
  std::stable_partition(refs.begin(), refs.end(), [](const RawRecord& r) { return r.id != kExternSheet; });
  for (const auto* part : {&sheets, &refs, &names, &drawing}) out.insert(out.end(), part->begin(), part->end());
  out.push_back(eof);
  return out;
}

// The parameter is a file name inside the corpus directory, without the path.
class CorpusGlobalsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusGlobalsTest, LoadAndSaveGivesTheRecordsBackInTheFixedOrder) {
  const std::vector<uint8_t> stream =
      test::WorkbookStream(test::ReadFileBytes(std::string(WR_CORPUS_DIR) + "/" + GetParam()));
  WorkbookGlobals globals;
  test::LoadGlobals(stream, globals);
  // This has to come before the save, since ExpectedOrder sorts the FORMATs in every case.
  globals.GetFormatList(0);  // a lookup by format id sorts the FORMAT list
  globals.sst().FixRefs();   // no cells refer to the strings here

  std::vector<RawRecord> saved = SaveAndSplit(globals);
  std::erase_if(saved, [](const RawRecord& r) { return r.id == kSst || r.id == kExtSst; });
  const std::vector<RawRecord> expected = ExpectedOrder(test::SplitRecords(stream));
  // Comparing ids first is fatal on a mismatch, which also guarantees equal lengths for the
  // indexed loop below.
  ASSERT_EQ(Ids(saved), Ids(expected));
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_TRUE(saved[i] == expected[i]) << "record " << i << " id 0x" << std::hex << saved[i].id;
  }
  // Saving twice gives the same bytes.
  EXPECT_EQ(test::SaveGlobals(globals), test::SaveGlobals(globals));
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WR_CORPUS_DIR)) {
    if (entry.path().extension() == ".xls") names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so sorting keeps the test order stable between
  // runs.
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusGlobalsTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // The test name is the file name up to its first dot. GoogleTest needs
                           // unique names of letters, digits and underscores, so \"a.1.xls\" and
                           // \"a.2.xls\" would clash as \"a\".
                           std::string name = info.param.substr(0, info.param.find('.'));
                           return name;
                         });

}  // namespace
}  // namespace xls::model
