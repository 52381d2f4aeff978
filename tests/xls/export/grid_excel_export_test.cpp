/*
 * Runs GridExcelExporter over in-memory grids and checks the result, mostly by opening the written
 * file again with XlsDocument. The fake grids feed rows in three ways: through a row cursor,
 * through a one-pass stream, and through a stream whose rows may be counted on another thread. A
 * test sets the grid and options on the fixture's exporter, calls XLSExport, then looks at the
 * cells, the recorded sends and the export folder. The exporter keeps its grid, options and
 * callbacks between calls, so a test that exports again has to reset what it changed.
 */
#include "xls/export/grid_excel_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/locale_settings.h"

namespace xls::exporter {
namespace {

namespace fs = std::filesystem;

// A grid over a table of texts; records the cursor calls.
class FakeGrid : public WebGrid {
 public:
  std::vector<GridColumnInfo> columns;
  // Data rows without the header. Each needs a text for every column, since both CellText and the
  // stream read with at(), which throws past the end.
  std::vector<std::vector<std::string>> rows;
  // Counted so that tests can see the cursor opened and closed once per export, also when the
  // export fails.
  int begin_calls = 0;
  int end_calls = 0;
  // The zero-based row at which GoToRow throws. A stream does not pass through GoToRow, so this
  // has no effect on its walk.
  std::optional<int> fail_at_row;

  int ColumnCount() const override { return static_cast<int>(columns.size()); }
  GridColumnInfo Column(int index) const override { return columns.at(index); }
  int RowCount() override { return static_cast<int>(rows.size()); }
  void BeginExport() override { ++begin_calls; }
  void EndExport() override { ++end_calls; }
  void GoToRow(int row) override {
    // A plain runtime_error, which the XlsError handler in ExpectExportFailsUnsent does not catch:
    // if this error came out there, the test would fail.
    if (fail_at_row && row == *fail_at_row) throw std::runtime_error("lost connection");
  }
  std::string CellText(int column, int row) override {
    // A row past the table reads as a blank cell instead of failing, so a count larger than the
    // table can still be served.
    if (row >= static_cast<int>(rows.size())) return "&nbsp;";
    const std::string& text = rows[row].at(column);
    // An empty text is given as "&nbsp;", which the export turns into a blank cell.
    return text.empty() ? "&nbsp;" : text;
  }
};

// The same table offered as a one-pass row stream as well.
class StreamingFakeGrid : public FakeGrid {
 public:
  class Stream : public GridRowStream {
   public:
    explicit Stream(const FakeGrid& grid) : grid_(grid) {}
    bool Next() override { return ++row_ < static_cast<int>(grid_.rows.size()); }
    std::string_view Text(int column) override {
      const std::string& text = grid_.rows.at(static_cast<size_t>(row_)).at(static_cast<size_t>(column));
      // The view points into the grid's own rows, so it holds only while they are unchanged.
      return text.empty() ? std::string_view("&nbsp;") : std::string_view(text);
    }

   private:
    // Borrowed from the grid that owns this stream and so outlives it.
    const FakeGrid& grid_;
    // Starts before the first row, so Next has to return true before Text may be called.
    int row_ = -1;
  };
  GridRowStream* RowStream() override {
    ++streams_opened;
    // Replaces the stream of an earlier call, whose pointer is dead from here on.
    stream_ = std::make_unique<Stream>(*this);
    return stream_.get();
  }
  int streams_opened = 0;

 private:
  std::unique_ptr<Stream> stream_;
};

// A streaming grid that may be counted on another thread while its stream
// is walked; its count may take a while, differ from the walk or fail.
class CountingBesideGrid : public StreamingFakeGrid {
 public:
  // Tells the exporter whether RowCount may run on another thread during the walk. Switching it
  // off gives the reference file to compare with.
  bool beside = true;
  std::chrono::milliseconds count_takes{0};
  std::optional<int> count;  // the count given, when not the rows' number
  bool count_fails = false;
  // Written by whichever thread counts and read by the test after XLSExport returns, so the export
  // must have finished its count by then.
  std::thread::id counted_on;

  bool CountsBesideRowStream() const override { return beside; }
  int RowCount() override {
    counted_on = std::this_thread::get_id();
    // The delay lets a short walk end before the count is known, one of the orders the export has
    // to cope with.
    std::this_thread::sleep_for(count_takes);
    // With a count beside the walk this is thrown on the counting thread, yet it has to come out
    // of XLSExport on the caller's.
    if (count_fails) throw XlsError("count failed");
    return count.value_or(FakeGrid::RowCount());
  }
};

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Records the path of each file handed over and checks the other arguments, which are the same for
// all exports here: no attachment, no content type and no name.
class RecordingSender : public ExportFileSender {
 public:
  void SendFile(const std::string& pathname, bool attachment, const std::string& content_type,
                const std::string& filename) override {
    sent.push_back(pathname);
    EXPECT_FALSE(attachment);
    EXPECT_EQ(content_type, "");
    EXPECT_EQ(filename, "");
  }
  std::vector<std::string> sent;
};

GridColumnInfo Column(std::string title, bool visible = true) {
  GridColumnInfo c;
  c.Title = std::move(title);
  c.Visible = visible;
  return c;
}

// The report page's grid: nine columns, the last two hidden, all left-justified.
FakeGrid ReportGrid() {
  FakeGrid grid;
  for (const char* title : {"序号", "日期", "经手人", "项目名称", "处理方式", "", "", "耗时", "后续计划"}) {
    grid.columns.push_back(Column(title));
  }
  grid.columns[7].Visible = false;
  grid.columns[8].Visible = false;
  // The texts cover the kinds of cell the export tells apart: numbers, a date-time and a text in
  // its place, a Boolean word, HTML tags and empty cells.
  grid.rows = {
      {"12", "2024-01-05 10:30:00", "张三", "调试", "a<br>b", "详细信息", "测试", "1.5", ""},
      {"11", "不是日期", "李四", "TRUE", "<b>x</b>", "详细信息", "测试", "", "跟进"},
  };
  return grid;
}

// Gives each test an exporter writing into a freshly emptied folder of this process, and a sender
// that records instead of sending.
class GridExcelExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("grid-export-test-" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    exporter_.SetExportDirectory(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Opens the written file.
  std::unique_ptr<facade::XlsDocument> Open(const fs::path& path) {
    auto document = std::make_unique<facade::XlsDocument>();
    document->Connect();
    document->OpenFile(path.string());
    return document;
  }

  // Exports as the report page does and expects `message`, with nothing sent and no file left.
  void ExpectExportFailsUnsent(const char* message) {
    try {
      exporter_.XLSExport("11.xls", &sender_, "", -1, 1, InsertMode::Clear);
      // Not fatal, so the checks on the sender and the folder still run.
      ADD_FAILURE() << "no error";
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), message);
    }
    // A test that exported before has to clear the sent list and remove 11.xls first, or its
    // leftovers fail these two checks.
    EXPECT_TRUE(sender_.sent.empty());
    EXPECT_FALSE(fs::exists(directory_ / "11.xls"));
  }

  // Declared before the exporter, so it is constructed first and destroyed last, and the exporter
  // lives wholly under these default settings.
  model::ScopedLocaleSettings locale_{model::LocaleSettings{}};
  fs::path directory_;
  GridExcelExporter exporter_;
  RecordingSender sender_;
};

TEST_F(GridExcelExportTest, ReportGridBecomesTypedCellsUnderTheHeaderRow) {
  FakeGrid grid = ReportGrid();
  exporter_.SetGrid(&grid);
  exporter_.Options().ExportHeader = true;
  exporter_.XLSExport("11.xls", &sender_, "", -1, 1, InsertMode::Clear);

  const fs::path path = directory_ / "11.xls";
  // Comparing the whole list also shows that the file was sent just once, under its full path.
  ASSERT_EQ(sender_.sent, std::vector<std::string>{path.string()});
  EXPECT_EQ(grid.begin_calls, 1);
  EXPECT_EQ(grid.end_calls, 1);
  auto doc = Open(path);
  EXPECT_EQ(doc->ActiveSheetName(), "Sheet1");

  // Header: titles as text with no format of their own; empty titles leave no cell.
  EXPECT_EQ(doc->GetCellValue(1, 1), Variant::Text("序号"));
  EXPECT_EQ(doc->GetCellValueX(1, 1).xf, kDefaultXF);
  // An xf of -1 means that no cell exists at the position, unlike a blank cell, which has a
  // format.
  EXPECT_EQ(doc->GetCellValueX(1, 6).xf, -1);
  EXPECT_EQ(doc->GetCellValueX(1, 7).xf, -1);
  EXPECT_EQ(doc->GetCellValue(1, 9), Variant::Text("后续计划"));

  // Row 2: the id as a number, the posting time as a date-time, texts as text.
  EXPECT_DOUBLE_EQ(doc->GetCellValue(2, 1).AsNumber(), 12);
  const CellValue posted = doc->GetCellValueX(2, 2);
  // 2024-01-05 is day 45296 of the sheet's date count, and 10:30 is 10.5 of 24 hours. The
  // tolerance allows for rounding of the fraction.
  EXPECT_NEAR(posted.value.AsNumber(), 45296 + 10.5 / 24, 1e-9);
  // The test sets no date format, so this is the default, a date part and a time part joined by a
  // space.
  EXPECT_EQ(doc->GetFormatList(posted.xf).Format, "yyyy/M/d H:mm");
  EXPECT_EQ(doc->GetCellValue(2, 3), Variant::Text("张三"));
  EXPECT_EQ(doc->GetCellValue(2, 5), Variant::Text("a<br>b"));  // tags kept by default
  EXPECT_EQ(doc->GetCellValue(2, 6), Variant::Text("详细信息"));
  EXPECT_DOUBLE_EQ(doc->GetCellValue(2, 8).AsNumber(), 1.5);  // hidden columns are exported
  // Row 3: a text that is no date stays text; "TRUE" is a Boolean.
  EXPECT_EQ(doc->GetCellValue(3, 2), Variant::Text("不是日期"));
  EXPECT_EQ(doc->GetCellValue(3, 4), Variant::Boolean(true));

  // Data cells: left-aligned, 10 points, not wrapped; "&nbsp;" is a blank
  // that carries the column's format.
  const CellFormat text_format = doc->GetFormatList(doc->GetCellValueX(2, 3).xf);
  EXPECT_EQ(text_format.HAlignment, HAlign::Left);
  EXPECT_EQ(text_format.Font.Size20, 200);
  EXPECT_FALSE(text_format.WrapText);
  const CellValue blank = doc->GetCellValueX(2, 9);
  EXPECT_TRUE(blank.value.IsEmpty());
  EXPECT_EQ(doc->GetFormatList(blank.xf).HAlignment, HAlign::Left);
}

TEST_F(GridExcelExportTest, EmptyTableGivesTheHeaderRowAndIsStillSent) {
  FakeGrid grid = ReportGrid();
  grid.rows.clear();
  exporter_.SetGrid(&grid);
  exporter_.Options().ExportHeader = true;
  exporter_.XLSExport("11.xls", &sender_, "报表", -1, 1, InsertMode::Clear);
  ASSERT_EQ(sender_.sent.size(), 1u);
  auto doc = Open(directory_ / "11.xls");
  // The third argument of XLSExport names the sheet; the test above passed an empty one and got
  // "Sheet1".
  EXPECT_EQ(doc->ActiveSheetName(), "报表");
  EXPECT_EQ(doc->GetCellValue(1, 2), Variant::Text("日期"));
  // A count of zero leaves the header as the last row, with no blank data row after it.
  EXPECT_EQ(doc->MaxRow(), 1);
}

TEST_F(GridExcelExportTest, WithoutAGridNothingIsWrittenOrSent) {
  ExpectExportFailsUnsent("There is no grid assigned to this component");
}

TEST_F(GridExcelExportTest, HtmlTagsOffTurnsBreaksIntoLineFeedsAndStripsTags) {
  FakeGrid grid = ReportGrid();
  exporter_.SetGrid(&grid);
  exporter_.Options().ExportHTMLTags = false;
  exporter_.XLSExport("11.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto doc = Open(directory_ / "11.xls");
  // Without a header row the data starts in row 1, so this is the first record's fifth column.
  const CellValue two_lines = doc->GetCellValueX(1, 5);
  // The cell holds a bare line feed, although StripHtmlTags itself gives "\r\n" for a break.
  EXPECT_EQ(two_lines.value, Variant::Text("a\nb"));
  // The line feed turns wrapping on for this cell, although ExportWordWrapped is not set.
  EXPECT_TRUE(doc->GetFormatList(two_lines.xf).WrapText);
  EXPECT_EQ(doc->GetCellValue(2, 5), Variant::Text("x"));
  EXPECT_FALSE(doc->GetFormatList(doc->GetCellFormat(2, 5)).WrapText);  // the next row of the column is its own
}

TEST_F(GridExcelExportTest, ColumnRangeSelectsGridColumns) {
  FakeGrid grid = ReportGrid();
  exporter_.SetGrid(&grid);
  // Grid columns count from 0 and keep their place in the sheet: grid column 2 lands in sheet
  // column 3, and sheet columns before it get no cell.
  exporter_.SetGridStartCol(2);
  exporter_.SetGridEndCol(5);
  exporter_.Options().ExportHeader = true;
  exporter_.XLSExport("11.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto doc = Open(directory_ / "11.xls");
  EXPECT_EQ(doc->GetCellValueX(1, 2).xf, -1);
  EXPECT_EQ(doc->GetCellValue(1, 3), Variant::Text("经手人"));
  EXPECT_EQ(doc->GetCellValue(1, 5), Variant::Text("处理方式"));
  EXPECT_EQ(doc->GetCellValueX(1, 6).xf, -1);

  // The start alone changes nothing.
  exporter_.SetGridEndCol(-1);
  // With the end back at -1 and the start still at 2, all nine columns are expected again.
  exporter_.XLSExport("all.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto all = Open(directory_ / "all.xls");
  EXPECT_EQ(all->GetCellValue(1, 1), Variant::Text("序号"));
  EXPECT_EQ(all->GetCellValue(1, 9), Variant::Text("后续计划"));
}

TEST_F(GridExcelExportTest, SecondExportReplacesTheFileUnlessItCannotBeDeleted) {
  FakeGrid grid = ReportGrid();
  exporter_.SetGrid(&grid);
  exporter_.XLSExport("11.xls", &sender_, "", -1, 1, InsertMode::Clear);
  // A changed value tells the second file from the first, so a file left over from the first
  // export would be noticed.
  grid.rows[0][0] = "99";
  exporter_.XLSExport("11.xls", &sender_, "", -1, 1, InsertMode::Clear);
  EXPECT_EQ(sender_.sent.size(), 2u);
  EXPECT_DOUBLE_EQ(Open(directory_ / "11.xls")->GetCellValue(1, 1).AsNumber(), 99);

  // A non-empty folder in the file's place cannot be deleted.
  fs::create_directories(directory_ / "busy.xls" / "inside");
  try {
    exporter_.XLSExport("busy.xls", &sender_, "", -1, 1, InsertMode::Clear);
    FAIL() << "no error";
  } catch (const XlsError& e) {
    EXPECT_NE(std::string(e.what()).find("Can't write to file"), std::string::npos) << e.what();
  }
  // The count is still that of the two exports before, so the failed one sent nothing.
  EXPECT_EQ(sender_.sent.size(), 2u);
}

TEST_F(GridExcelExportTest, AnErrorWhileWalkingRowsEndsTheExportUnsent) {
  FakeGrid grid = ReportGrid();
  // Rows count from 0, so the first record is already taken when the walk fails at the second.
  grid.fail_at_row = 1;
  exporter_.SetGrid(&grid);
  EXPECT_THROW(exporter_.XLSExport("11.xls", &sender_, "", -1, 1, InsertMode::Clear), std::runtime_error);
  EXPECT_TRUE(sender_.sent.empty());
  EXPECT_FALSE(fs::exists(directory_ / "11.xls"));
  // EndExport has to run although XLSExport threw, or the grid would be left in the middle of an
  // export.
  EXPECT_EQ(grid.end_calls, 1);
}

// Cells may be stored on a second thread, behind the grid walk: a cell that
// cannot be stored still fails the export with its own error, also when the
// walk fails at a later row.
TEST_F(GridExcelExportTest, ACellThatCannotBeStoredFailsTheExportBeforeALaterError) {
  // No later failure, one in the row right after the bad cell's, and one some 3000 rows on, where
  // the walk has had time to run far ahead of the storing.
  const std::optional<int> later_failures[] = {std::nullopt, 2, 3000};
  for (const std::optional<int>& fail_at_row : later_failures) {
    SCOPED_TRACE(fail_at_row.value_or(-1));
    FakeGrid grid;
    grid.columns = {Column("n"), Column("text")};
    grid.rows.assign(4000, {"1", "x"});
    grid.rows[1][1] = std::string(70000, 'a');  // more than a shared string holds
    grid.fail_at_row = fail_at_row;
    exporter_.SetGrid(&grid);
    // Each round checks that nothing was sent, so the list starts empty.
    sender_.sent.clear();
    // The bad cell in row 1 comes before the "lost connection" of row 2 or 3000, and its error has
    // to win: a failed walk must still wait for the cells read before it.
    ExpectExportFailsUnsent("Invalid String record");
    EXPECT_EQ(grid.end_calls, 1);
  }
}

// A grid that offers a row stream is read through it, once, and gives the
// same file as one read with GoToRow and CellText.
TEST_F(GridExcelExportTest, ARowStreamGivesTheSameFileAsTheRowCursor) {
  StreamingFakeGrid streaming;
  // Assigns the FakeGrid part alone, as ReportGrid returns a plain FakeGrid; the stream members
  // keep their initial values.
  static_cast<FakeGrid&>(streaming) = ReportGrid();
  FakeGrid cursor = ReportGrid();
  for (FakeGrid* grid : {static_cast<FakeGrid*>(&streaming), &cursor}) {
    exporter_.SetGrid(grid);
    exporter_.Options().ExportHeader = true;
    exporter_.XLSExport(grid == &cursor ? "cursor.xls" : "stream.xls", nullptr, "", -1, 1, InsertMode::Clear);
  }
  // One opening means that the rows were read in a single pass.
  EXPECT_EQ(streaming.streams_opened, 1);
  // Compared byte for byte, so cells, formats and the order in which they were stored must all
  // agree.
  EXPECT_EQ(FileBytes(directory_ / "stream.xls"), FileBytes(directory_ / "cursor.xls"));
}

// A grid that counts beside its stream is counted while the first sheet's
// rows are written, and the file is the one a count taken first gives: also
// past the first sheet, when the count comes after the walk has ended, and
// when the walk ends before the count (the rest are blank rows). A failed
// count fails the export unsent.
TEST_F(GridExcelExportTest, ACountBesideTheStreamGivesTheFileOfACountTakenFirst) {
  const struct {
    int rows;
    bool header;
    int count_takes_ms;
    // Left empty, the table's own size is given. The counts 5 for 3 rows and 65540 for 65536
    // exceed it, which leaves 2 and 4 blank rows after the walk.
    std::optional<int> count;
  } cases[] = {{0, true, 0, {}},          {2, true, 30, {}},         {3, false, 0, 5},
               {65535, true, 0, {}},      {65536, true, 0, {}},      {65536, true, 30, 65540},
               {65537, false, 0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << (c.header ? " with header" : "") << ", count after "
                                    << c.count_takes_ms << " ms");
    CountingBesideGrid grid;
    grid.columns = {Column("n"), Column("t")};
    // Every third text, starting with the first, is empty, so blank cells are compared as well.
    for (int i = 0; i < c.rows; ++i) grid.rows.push_back({std::to_string(i), i % 3 ? "x" : ""});
    grid.count_takes = std::chrono::milliseconds(c.count_takes_ms);
    grid.count = c.count;
    exporter_.SetGrid(&grid);
    exporter_.Options().ExportHeader = c.header;
    std::string bytes[2];
    // Both runs use the same grid, options and file name, so the order of counting and walking is
    // all that differs between the two files.
    for (const bool beside : {true, false}) {
      grid.beside = beside;
      exporter_.XLSExport("11.xls", nullptr, "", -1, 1, InsertMode::Clear);
      // Confirms that the count ran on the thread intended. Otherwise both runs could take the
      // same path and agree without proving anything.
      EXPECT_EQ(grid.counted_on != std::this_thread::get_id(), beside);
      // The bool serves as index: the count beside the walk fills entry 1, the count taken first
      // entry 0.
      bytes[beside] = FileBytes(directory_ / "11.xls");
    }
    // Two files that could not be read would compare equal as empty strings, so one must be shown
    // to have content.
    EXPECT_FALSE(bytes[0].empty());
    // EXPECT_EQ would print both binary files on a mismatch.
    EXPECT_TRUE(bytes[0] == bytes[1]);
  }

  CountingBesideGrid grid;
  grid.columns = {Column("n")};
  grid.rows.assign(100, {"1"});
  grid.count_fails = true;
  grid.count_takes = std::chrono::milliseconds(10);
  exporter_.SetGrid(&grid);
  // The loop above left a file of this name, which the check that no file remains would find.
  fs::remove(directory_ / "11.xls");
  ExpectExportFailsUnsent("count failed");
}

// Under the header row a sheet holds 65,535 data rows (65,536 without one);
// the records past it continue on Sheet2, under the same header row, in order.
TEST_F(GridExcelExportTest, RowsBeyondTheSheetsLastRowContinueOnTheNextSheet) {
  const struct {
    int rows;
    bool header;
    int sheets;
  } cases[] = {{65535, true, 1}, {65536, true, 2}, {65536, false, 1}, {65537, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << (c.header ? " with header" : ""));
    FakeGrid grid;
    grid.columns = {Column("n")};
    for (int i = 0; i < c.rows; ++i) grid.rows.push_back({std::to_string(i)});
    exporter_.SetGrid(&grid);
    exporter_.Options().ExportHeader = c.header;
    std::vector<int> progress_sheets;  // the sheet of each record, as reported
    // Set anew in each round, because it refers to that round's c and progress_sheets.
    exporter_.OnProgress = [&](GridExcelExporter&, int sheet, int sheets, int row, int last_row) {
      EXPECT_EQ(sheets, c.sheets);
      EXPECT_EQ(last_row, c.rows - 1);
      // The grid has one column, so there is one call per record, and the row number equals the
      // calls made so far.
      EXPECT_EQ(row, static_cast<int>(progress_sheets.size()));
      progress_sheets.push_back(sheet);
    };
    sender_.sent.clear();
    exporter_.XLSExport("11.xls", &sender_, "", -1, 1, InsertMode::Clear);
    EXPECT_EQ(sender_.sent.size(), 1u);
    ASSERT_EQ(progress_sheets.size(), static_cast<size_t>(c.rows));
    const int per_sheet = c.header ? 65535 : 65536;
    EXPECT_EQ(progress_sheets.front(), 1);
    EXPECT_EQ(progress_sheets.back(), c.sheets);
    // The last record that fits the first sheet, index 65534 with a header and 65535 without, must
    // still be reported on sheet 1.
    EXPECT_EQ(progress_sheets[static_cast<size_t>(std::min(per_sheet, c.rows) - 1)], 1);

    auto doc = Open(directory_ / "11.xls");
    ASSERT_EQ(doc->SheetCount(), c.sheets);
    const int first_data_row = c.header ? 2 : 1;
    for (int sheet = 1; sheet <= c.sheets; ++sheet) {
      doc->SetActiveSheet(sheet);
      EXPECT_EQ(doc->ActiveSheetName(), "Sheet" + std::to_string(sheet));
      if (c.header) EXPECT_EQ(doc->GetCellValue(1, 1), Variant::Text("n"));
      // Each cell holds its record's number, counted from 0. Sheet 2 therefore starts with 65535
      // under a header and with 65536 without one.
      const int first_record = (sheet - 1) * per_sheet;
      EXPECT_EQ(doc->GetCellValue(first_data_row, 1), Variant::Number(first_record));
      // For 65536 records with a header, sheet 2 gets record 65535 alone: first and last are the
      // same, and its row is 2 + 65535 - 65535 = 2.
      const int last_record = std::min(c.rows, first_record + per_sheet) - 1;
      EXPECT_EQ(doc->GetCellValue(first_data_row + last_record - first_record, 1), Variant::Number(last_record));
      EXPECT_EQ(doc->MaxRow(), first_data_row + last_record - first_record);
    }
  }
}

TEST_F(GridExcelExportTest, ColoursMapToTheNearestPaletteEntryOrRedefineAFreeOne) {
  FakeGrid grid;
  grid.columns = {Column("a"), Column("b")};
  grid.columns[0].Color = RgbColor(255, 0, 0);                  // exactly palette entry 3
  grid.columns[1].Color = RgbColor(250, 5, 3);                  // nearest to entry 3
  grid.columns[1].Font.Color = kSystemColorFlag | 5;            // the window colour, white
  grid.rows = {{"x", "y"}};
  exporter_.SetGrid(&grid);
  exporter_.XLSExport("11.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto doc = Open(directory_ / "11.xls");
  EXPECT_EQ(doc->GetColorPalette(3), RgbColor(255, 0, 0));
  const CellFormat exact = doc->GetFormatList(doc->GetCellFormat(1, 1));
  EXPECT_EQ(exact.FillPattern.Pattern, 2);
  EXPECT_EQ(exact.FillPattern.FgColorIndex, 3);
  const CellFormat near = doc->GetFormatList(doc->GetCellFormat(1, 2));
  // The nearby colour shares the entry, so in this file (250, 5, 3) is shown as pure red.
  EXPECT_EQ(near.FillPattern.FgColorIndex, 3);
  // Looked up through the palette, so it does not matter which entry holds white.
  EXPECT_EQ(doc->GetColorPalette(near.Font.ColorIndex), RgbColor(255, 255, 255));

  // Without the standard palette a free entry takes the exact colour.
  exporter_.Options().UseStandardColorPalette = false;
  exporter_.XLSExport("custom.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto custom = Open(directory_ / "custom.xls");
  const CellFormat redefined = custom->GetFormatList(custom->GetCellFormat(1, 2));
  EXPECT_GT(redefined.FillPattern.FgColorIndex, 2);
  // The entry now has the column's colour itself, where the export before rounded it to the
  // nearest one.
  EXPECT_EQ(custom->GetColorPalette(redefined.FillPattern.FgColorIndex), RgbColor(250, 5, 3));
}

TEST_F(GridExcelExportTest, EventsSeeEveryDataCellAndMayChangeItsFormatAndPath) {
  FakeGrid grid = ReportGrid();
  exporter_.SetGrid(&grid);
  exporter_.Options().ExportHeader = true;
  int progress_calls = 0;
  exporter_.OnCellFormat = [](const WebGrid&, int grid_col, int grid_row, int xls_col, int xls_row,
                              const std::string&, CellFormat& format) {
    // Sheet positions count from 1 and grid positions from 0. The header fills sheet row 1, so a
    // call for a row below 2 would mean that header cells raise the event too.
    EXPECT_EQ(xls_col, grid_col + 1);
    EXPECT_GE(xls_row, 2);
    // Bold is set for one cell, so that the cell below it can show that the change does not carry
    // over to the next row of the column.
    if (grid_col == 2 && grid_row == 0) format.Font.Style.Include(FontStyle::Bold);
  };
  exporter_.OnExportColumnFormat = [](const WebGrid&, int grid_col, int, int, int, const std::string&,
                                      bool& as_string) {
    // Sends the id column down the text path, although its texts would otherwise become numbers.
    if (grid_col == 0) as_string = true;
  };
  exporter_.OnDateTimeFormat = [](const WebGrid&, int grid_col, int, int, int, const std::string&,
                                  std::string& date_format, std::string&) {
    // Replaces the date part and leaves the second string, the time part, as it came.
    if (grid_col == 1) date_format = "yyyy-mm-dd";
  };
  exporter_.OnProgress = [&](GridExcelExporter&, int sheet, int sheets, int row, int last_row) {
    EXPECT_EQ(sheet, 1);
    EXPECT_EQ(sheets, 1);
    EXPECT_LE(row, last_row);
    // The last row is an index as well: 1 for two records.
    EXPECT_EQ(last_row, 1);
    ++progress_calls;
  };
  exporter_.XLSExport("11.xls", nullptr, "", -1, 1, InsertMode::Clear);
  // One call per data cell: 2 rows of 9 columns, the hidden ones included, and none for the
  // header.
  EXPECT_EQ(progress_calls, 18);
  auto doc = Open(directory_ / "11.xls");
  EXPECT_EQ(doc->GetCellValue(2, 1), Variant::Text("12"));  // the text path
  // The new date part is joined with the untouched default time part.
  EXPECT_EQ(doc->GetFormatList(doc->GetCellFormat(2, 2)).Format, "yyyy-mm-dd H:mm");
  EXPECT_TRUE(doc->GetFormatList(doc->GetCellFormat(2, 3)).Font.Style.Has(FontStyle::Bold));
  EXPECT_FALSE(doc->GetFormatList(doc->GetCellFormat(3, 3)).Font.Style.Has(FontStyle::Bold));
}

TEST_F(GridExcelExportTest, ColumnSettingsAndOptionsShapeTheCellFormat) {
  FakeGrid grid;
  grid.columns = {Column("a"), Column("b")};
  grid.columns[0].Font.Bold = true;
  grid.columns[0].Font.Underline = true;
  grid.columns[0].Font.Size = 14;
  grid.columns[0].Font.FontName = "Arial";
  // Set together with FontName to show which one counts: the cell's font takes the name from
  // FontFamily.
  grid.columns[0].Font.FontFamily = "宋体";
  grid.columns[0].Alignment = GridAlignment::kRightJustify;
  // An editor makes the column editable, so its cell stays unlocked while the first column's is
  // locked.
  grid.columns[1].Editor = EditorKind::kEdit;
  grid.columns[1].Alignment = GridAlignment::kCenter;
  grid.rows = {{"12", "x"}};
  exporter_.SetGrid(&grid);
  exporter_.Options().ExportWordWrapped = true;
  exporter_.Options().ExportReadonlyCellsAsLocked = true;
  exporter_.XLSExport("11.xls", nullptr, "", -1, 1, InsertMode::Clear);
  {
    auto doc = Open(directory_ / "11.xls");
    const CellFormat a = doc->GetFormatList(doc->GetCellFormat(1, 1));
    EXPECT_TRUE(a.Font.Style.Has(FontStyle::Bold));
    EXPECT_FALSE(a.Font.Style.Has(FontStyle::Italic));
    EXPECT_EQ(a.Font.Underline, Underline::Single);
    // Size20 counts twentieths of a point: 14 * 20 = 280.
    EXPECT_EQ(a.Font.Size20, 280);
    EXPECT_EQ(a.Font.Name, "宋体");
    EXPECT_EQ(a.HAlignment, HAlign::Right);
    EXPECT_TRUE(a.WrapText);
    EXPECT_TRUE(a.Locked);  // no in-place editor: read-only
    const CellFormat b = doc->GetFormatList(doc->GetCellFormat(1, 2));
    EXPECT_EQ(b.HAlignment, HAlign::Center);
    EXPECT_FALSE(b.Locked);
  }

  // Without cell properties the typed path keeps the position's own format;
  // without cell formats every cell is text.
  exporter_.Options() = ExportOptions{};
  exporter_.Options().ExportCellProperties = false;
  exporter_.XLSExport("plain.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto plain = Open(directory_ / "plain.xls");
  EXPECT_DOUBLE_EQ(plain->GetCellValue(1, 1).AsNumber(), 12);
  // The column asks for right alignment, but with cell properties off that does not reach the
  // cell.
  EXPECT_EQ(plain->GetFormatList(plain->GetCellFormat(1, 1)).HAlignment, HAlign::General);

  // Options last from one export to the next. Without this reset ExportCellProperties would still
  // be off, and the alignment checked at the end would not be Right.
  exporter_.Options() = ExportOptions{};
  exporter_.Options().ExportCellFormats = false;
  exporter_.XLSExport("text.xls", nullptr, "", -1, 1, InsertMode::Clear);
  auto text = Open(directory_ / "text.xls");
  EXPECT_EQ(text->GetCellValue(1, 1), Variant::Text("12"));
  // Turning formats off affects the typing of values; the column's alignment is still applied.
  EXPECT_EQ(text->GetFormatList(text->GetCellFormat(1, 1)).HAlignment, HAlign::Right);
}

TEST(StripHtmlTagsTest, DropsTagsAndKeepsAnUnclosedRest) {
  // A tag runs from "<" to the next ">", so "x < y</i>" loses the " y" as well and leaves "x ". In
  // the fourth case "<open" has no ">" after it and stays. Both <BR> and <hr> become a line break
  // instead of vanishing.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<b>bold</b>", "bold"},
      {"a<BR>b<hr>c", "a\r\nb\r\nc"},
      {"x < y</i>", "x "},
      {"</i>tail <open", "tail <open"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripHtmlTags(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace xls::exporter
