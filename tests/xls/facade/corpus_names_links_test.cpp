// Names and hyperlinks of workbooks written by other programs, read through
// the facade; the expected values are what an independent reader finds in
// the same files. Each also survives a save and a reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

// Runs table-driven checks on single names and links picked out of the corpus files. A table entry
// gives the file, the number of the item in it and the expected fields. The test opens the file in
// a fresh document, compares the item through the getters, then reloads the document from its own
// output and compares once more. Cases share no state, so a new one needs just another table
// entry.
struct NameCase {
  std::string file;
  int index;
  std::string name;
  // The table fills these by position, rows before columns: 1, 2, 10, 2, 2 is sheet 1, B2:B10.
  int sheet, r1, r2, c1, c2;  // -1 for a name of another formula
};

struct LinkCase {
  std::string file;
  int index;
  HyperLinkKind kind;
  // In the table, links of kind kLocal have an empty target and carry their place in text_mark,
  // such as "Text!A1".
  std::string target, description, text_mark;
  // Both ends belong to the range: 6, 6, 2, 4 is row 6, columns 2 to 4.
  int top, bottom, left, right;
};

void Open(XlsDocument& document, const std::string& file) {
  document.Connect();
  document.OpenFile((std::filesystem::path(WR_CORPUS_DIR) / file).string());
}

class CorpusNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CorpusNames, ReadAsTheOtherReaderDoesBeforeAndAfterASave) {
  const NameCase& c = GetParam();
  XlsDocument document;
  Open(document, c.file);
  // Pass 0 checks the file as the other program wrote it, pass 1 what this engine wrote from it.
  for (int pass = 0; pass < 2; ++pass) {
    // Items count from 1, so an index equal to the count is the last one. ASSERT ends the test
    // here rather than let the getters ask for an item that is not there.
    ASSERT_GE(document.RangeCount(), c.index);
    EXPECT_EQ(document.GetRangeName(c.index), c.name);
    EXPECT_EQ(document.GetRangeSheet(c.index), c.sheet);
    EXPECT_EQ(document.GetRangeR1(c.index), c.r1);
    EXPECT_EQ(document.GetRangeR2(c.index), c.r2);
    EXPECT_EQ(document.GetRangeC1(c.index), c.c1);
    EXPECT_EQ(document.GetRangeC2(c.index), c.c2);
    Reload(document);
  }
}

// The indexes may skip numbers, since a file's other names need no entry. A whole row, as in
// Print_Titles, shows as columns 1 to 256.
INSTANTIATE_TEST_SUITE_P(
    Files, CorpusNames,
    ::testing::Values(NameCase{"gnm_features.xls", 1, "MyNumbers", 1, 2, 10, 2, 2},
                      NameCase{"gnm_features.xls", 2, "TaxRate", -1, -1, -1, -1, -1},
                      NameCase{"gnm_features.xls", 3, "Sheet_Title", -1, -1, -1, -1, -1},
                      NameCase{"lo_features.xls", 1, "MyNumbers", 1, 2, 10, 2, 2},
                      NameCase{"poi_features.xls", 2, "LocalName", 3, 1, 2, 1, 3},
                      NameCase{"poi_features.xls", 4, "Print_Area", 1, 1, 21, 1, 3},
                      NameCase{"poi_features.xls", 5, "Print_Titles", 1, 1, 1, 1, 256},
                      NameCase{"swe_features.xls", 1, "Rate", -1, -1, -1, -1, -1},
                      NameCase{"swe_features.xls", 3, "LocalName", 2, 1, 3, 1, 2},
                      NameCase{"swe_features.xls", 4, "_FilterDatabase", 1, 1, 21, 1, 3}));

class CorpusLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(CorpusLinks, ReadAsTheOtherReaderDoesBeforeAndAfterASave) {
  const LinkCase& c = GetParam();
  XlsDocument document;
  Open(document, c.file);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_GE(document.HyperLinkCount(), c.index);
    const HyperLink link = document.GetHyperLink(c.index);
    EXPECT_EQ(link.kind, c.kind);
    EXPECT_EQ(link.target, c.target);
    EXPECT_EQ(link.description, c.description);
    EXPECT_EQ(link.text_mark, c.text_mark);
    const CellRange range = document.GetHyperLinkCellRange(c.index);
    EXPECT_EQ(range.top, c.top);
    EXPECT_EQ(range.bottom, c.bottom);
    EXPECT_EQ(range.left, c.left);
    EXPECT_EQ(range.right, c.right);
    // After pass 1 nothing reads the result; this second round trip only has to finish without an
    // error.
    Reload(document);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorpusLinks,
    ::testing::Values(
        LinkCase{"gnm_features.xls", 1, HyperLinkKind::kUrl, "https://example.com/path?q=1", "", "", 53, 53, 2, 2},
        LinkCase{"gnm_features.xls", 3, HyperLinkKind::kLocal, "", "", "Text!A1", 55, 55, 2, 2},
        LinkCase{"lo_features.xls", 1, HyperLinkKind::kUrl, "https://example.com/path?q=1", "example link", "", 43,
                 43, 2, 2},
        LinkCase{"poi_features.xls", 1, HyperLinkKind::kUrl, "https://example.com/path?q=1&r=中文", "url", "", 60,
                 60, 2, 2},
        LinkCase{"poi_features.xls", 3, HyperLinkKind::kFile, "other.xls", "file", "", 62, 62, 2, 2},
        LinkCase{"poi_features.xls", 4, HyperLinkKind::kLocal, "", "place", "'Text'!A1", 63, 63, 2, 2},
        LinkCase{"swe_hyperlinks.xls", 2, HyperLinkKind::kUrl, "mailto:someone@example.com", "", "", 2, 2, 2, 2},
        LinkCase{"swe_hyperlinks.xls", 4, HyperLinkKind::kFile, "other.xls", "", "", 4, 4, 2, 2},
        LinkCase{"swe_hyperlinks.xls", 5, HyperLinkKind::kUrl, "https://example.com/中文", "", "", 5, 5, 2, 2},
        LinkCase{"swe_hyperlinks.xls", 6, HyperLinkKind::kUrl, "https://example.com/range", "", "", 6, 6, 2, 4}));

}  // namespace
}  // namespace xls::facade
