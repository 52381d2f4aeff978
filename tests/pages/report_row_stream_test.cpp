// The export's one-pass walk gives every cell exactly the text the grid's
// row-by-row reading gives, on each database.
#include "pages/report_row_stream.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <string>

#include "app/report_store.h"
#include "pages/report_columns.h"
#include "pages/report_export.h"
#include "tests/db/backend_fixture.h"

namespace pages {
namespace {

class ReportRowStreamTest : public wr_test::BackendTest {
 protected:
  // The rows cover texts where two ways of reading could differ: a 40,000-character value,
  // multibyte text with a tab and a line break, columns left out of the insert, a NULL date, and
  // empty strings as opposed to NULL.
  void Seed() {
    const std::string long_text(40000, 'x');
    const std::string chinese = "处理方式：重启服务器\t第二行\n";
    database().Run([&](soci::session& sql) {
      sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2024-01-05 10:30:00', 'a', 'plain')";
      sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc) "
             "VALUES ('2024-01-06', 'b', :l, 'bob', :c, '12.5', '3', 'net', 1, 0)",
          soci::use(long_text, "l"), soci::use(chinese, "c");
      sql << "INSERT INTO zhoubao (sdate) VALUES (NULL)";
      sql << "INSERT INTO zhoubao (sdate, xiangmmc, haos) VALUES ('', '', '')";
    });
  }
};

TEST_P(ReportRowStreamTest, EveryCellIsTheTextTheGridGivesRowByRow) {
  Seed();
  app::ReportStore store(database());
  const std::vector<web::GridColumn> columns = ReportGridColumns();
  ReportExportGrid grid(columns, store);
  // The export is begun before the stream or the row count is asked for, and ended only after the
  // last read from the stream.
  grid.BeginExport();
  xls::exporter::GridRowStream* stream = grid.RowStream();
  ASSERT_NE(stream, nullptr);
  const int rows = grid.RowCount();
  // Pins the count to the four seeded rows, so the loop below cannot pass by comparing nothing.
  ASSERT_EQ(rows, 4);
  for (int row = 0; row < rows; ++row) {
    ASSERT_TRUE(stream->Next()) << row;
    grid.GoToRow(row);
    // Runs one index past each end, -1 and ColumnCount(), so both readers must also agree on
    // columns that do not exist.
    for (int column = -1; column <= grid.ColumnCount(); ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      EXPECT_EQ(std::string(stream->Text(column)), grid.CellText(column, row));
    }
  }
  // The stream must end exactly where RowCount() does, after the fourth row.
  EXPECT_FALSE(stream->Next());
  // Each call walks afresh.
  stream = grid.RowStream();
  // The first stream is used up by now, so a row here shows that RowStream() started over.
  ASSERT_TRUE(stream->Next());
  grid.GoToRow(0);
  EXPECT_EQ(stream->Text(0), grid.CellText(0, 0));
  grid.EndExport();
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportRowStreamTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
}  // namespace pages
