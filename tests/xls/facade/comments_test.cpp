// Cell comments through the facade: written as NOTE, OBJ, TXO and drawing
// shapes, read back after a save, added to sheets that have a drawing of
// their own already, and refused cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// Checks that cell comments set through XlsDocument survive a save, can be changed, and are
// refused without side effects. Lists of expected comments drive two fixture helpers, one that
// writes them and one that compares them, so the same list can be checked before and after Reload.
// The fixture only connects the document; each test creates or opens its own workbook. A comment
// is reached either by its cell or by its row and its number within that row.
struct Comment {
  int sheet, row, col;
  std::string text;
};

class CommentsTest : public ::testing::Test {
 protected:
  void SetUp() override { document_.Connect(); }
  // The facade writes to the active sheet, so it is switched for each entry and the last entry's
  // sheet stays active afterwards.
  void AddAll(const std::vector<Comment>& comments) {
    for (const Comment& c : comments) {
      document_.SetActiveSheet(c.sheet);
      document_.SetCellComment(c.row, c.col, c.text);
    }
  }
  void ExpectAll(const std::vector<Comment>& comments) {
    for (const Comment& c : comments) {
      document_.SetActiveSheet(c.sheet);
      EXPECT_EQ(document_.GetCellComment(c.row, c.col), c.text) << c.sheet << " " << c.row << " " << c.col;
    }
  }
  XlsDocument document_;
};

// In row 3 the right-hand comment comes first on purpose, so that numbering by column can be told
// from numbering by insertion. The empty text reads back like a cell with no comment.
const std::vector<Comment> kComments = {
    {1, 1, 1, "First\nsecond line"},
    {1, 3, 4, "批注 with Unicode"},
    {1, 3, 2, "left of the other"},
    {2, 65536, 256, "the last cell"},
    {1, 10, 1, std::string(9000, 'x')},  // text over two CONTINUE records
    {1, 11, 1, ""},
};

TEST_F(CommentsTest, NewCommentsReadBackAfterASave) {
  document_.NewFile(2);
  AddAll(kComments);
  ExpectAll(kComments);
  Reload(document_);
  ExpectAll(kComments);
  // Set explicitly, so the queries below do not depend on which entry ends the list.
  document_.SetActiveSheet(1);
  ASSERT_EQ(document_.GetCommentsCount(3), 2);
  // Numbers within a row start at 1 and follow the columns: column 2 is number 1 although column 4
  // was added before it.
  EXPECT_EQ(document_.GetCommentColumn(3, 1), 2);
  EXPECT_EQ(document_.GetCommentText(3, 1), "left of the other");
  EXPECT_EQ(document_.GetCommentColumn(3, 2), 4);
  EXPECT_EQ(document_.GetCommentsCount(2), 0);
  // A cell without a comment gives an empty string, not an error.
  EXPECT_EQ(document_.GetCellComment(2, 2), "");
  document_.ParseComments();
  // The drawing group lists one cluster per sheet drawing.
  EXPECT_FALSE(document_.GetWorkbook().Globals().drawing_group().IsEmpty());
}

TEST_F(CommentsTest, ChangingACommentKeepsTheOthers) {
  document_.NewFile(1);
  document_.SetCellComment(2, 2, "old");
  document_.SetCellComment(2, 5, "other");
  // Writing to a cell that has a comment replaces its text, so the row still counts two.
  document_.SetCellComment(2, 2, "new text");
  // The second argument is the comment's number in the row, not a column: number 2 of row 2 is the
  // comment in column 5.
  document_.AssignComment(2, 2, "changed other");
  Reload(document_);
  EXPECT_EQ(document_.GetCommentsCount(2), 2);
  EXPECT_EQ(document_.GetCellComment(2, 2), "new text");
  EXPECT_EQ(document_.GetCellComment(2, 5), "changed other");
}

TEST_F(CommentsTest, CommentsAddToTheDrawingOfACorpusSheet) {
  // The sheet holds a comment (and its drawing) already.
  document_.OpenFile((std::filesystem::path(WR_CORPUS_DIR) / "lo_features.xls").string());
  // Read before anything is added, to be compared again after the save.
  const std::string old_text = document_.GetCellComment(44, 2);
  ASSERT_EQ(old_text, "A note: 批注 with Unicode");
  AddAll({{1, 1, 1, "added"}, {2, 2, 3, "on a sheet with an empty drawing"}});
  Reload(document_);
  ExpectAll({{1, 1, 1, "added"}, {1, 44, 2, old_text}, {2, 2, 3, "on a sheet with an empty drawing"}});
}

TEST_F(CommentsTest, AChartSheetTakesNoCommentLinkOrFilter) {
  document_.OpenFile((std::filesystem::path(WR_CORPUS_DIR) / "swe_charts.xls").string());
  document_.SetActiveSheet(2);  // a chart sheet
  const std::string refused = "The active sheet is not a worksheet";
  EXPECT_EQ(ErrorOf([&] { document_.SetCellComment(1, 1, "x"); }), refused);
  EXPECT_EQ(ErrorOf([&] { document_.AddHyperLink({HyperLinkKind::kUrl, "", "http://x", "", ""}, CellRange{1, 1, 1, 1}); }),
            refused);
  EXPECT_EQ(ErrorOf([&] { document_.SetAutoFilter(1, 1, 2, 2); }), refused);
  // Unlike the writes above, these queries answer zero or false on a chart sheet.
  EXPECT_EQ(document_.GetCommentsCount(1), 0);
  EXPECT_EQ(document_.HyperLinkCount(), 0);
  EXPECT_FALSE(document_.HasAutoFilter());
  EXPECT_EQ(document_.RangeCount(), 0);
}

TEST_F(CommentsTest, RefusalsChangeNothing) {
  document_.NewFile(1);
  document_.SetCellComment(1, 1, "kept");
  // One character more than 32767, the largest signed 16-bit value.
  EXPECT_EQ(ErrorOf([&] { document_.SetCellComment(2, 1, std::string(32768, 'x')); }), "The comment is too long");
  EXPECT_EQ(ErrorOf([&] { document_.SetCellComment(0, 1, "x"); }), "Invalid Row (-1)");
  EXPECT_EQ(ErrorOf([&] { document_.SetCellComment(1, 257, "x"); }), "Invalid Column (256)");
  // Row 1 has a single comment, so the only valid number is 1.
  EXPECT_EQ(ErrorOf([&] { document_.GetCommentText(1, 2); }),
            "The index \"2\" of the property \"Comment\" is not in the range 1-1");
  Reload(document_);
  EXPECT_EQ(document_.GetCommentsCount(1), 1);
  // Row 2 was the target of the text that was too long; no empty comment may be left there.
  EXPECT_EQ(document_.GetCommentsCount(2), 0);
  EXPECT_EQ(document_.GetCellComment(1, 1), "kept");
}

}  // namespace
}  // namespace xls::facade
