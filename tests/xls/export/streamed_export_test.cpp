// The streamed export road against the road that builds each sheet's cells
// in memory: the same bytes for every option and event, with sheets that
// spill to their file and sheets that stay in memory; a spill folder that
// cannot be written fails the export and leaves no file; the shared strings
// spilling at any bound change no byte either.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/export/grid_excel_export.h"
#include "xls/facade/xls_document.h"
#include "xls/model/locale_settings.h"

namespace xls::exporter {
namespace {

namespace fs = std::filesystem;

// A table of texts, read as a one-pass stream or with the row cursor.
class TableGrid : public WebGrid {
 public:
  std::vector<GridColumnInfo> columns;
  std::vector<std::vector<std::string>> rows;

  int ColumnCount() const override { return static_cast<int>(columns.size()); }
  GridColumnInfo Column(int index) const override { return columns.at(static_cast<size_t>(index)); }
  int RowCount() override { return static_cast<int>(rows.size()); }
  void BeginExport() override {}
  void EndExport() override {}
  void GoToRow(int row) override { row_ = row; }
  std::string CellText(int column, int /*row*/) override {
    const std::string& text = rows.at(static_cast<size_t>(row_)).at(static_cast<size_t>(column));
    return text.empty() ? "&nbsp;" : text;
  }
  bool HasPicture(int column, int row) override { return (column + row) % 11 == 0; }

 private:
  int row_ = 0;
};

// Every kind of cell the export writes: numbers with and without an RK
// form, neighbours that join into MULRK and MULBLANK, dates, times,
// Booleans, percentages, currency, repeated and unique texts, tags, breaks.
std::string CellTextFor(int row, int col) {
  switch ((row * 7 + col * 3) % 13) {
    case 0: return std::to_string(row);
    case 1: return std::to_string(row) + ".25";
    case 2: return "3.14159265358979";
    case 3: return "2024-0" + std::to_string(row % 9 + 1) + "-1" + std::to_string(col % 9) + " 10:30:00";
    case 4: return "9:" + std::to_string(10 + row % 50);
    case 5: return row % 2 ? "TRUE" : "false";
    case 6: return std::to_string(row % 100) + "%";
    case 7: return "";
    case 8: return "经手人" + std::to_string(row % 17);
    case 9: return "项目 " + std::to_string(row);
    case 10: return "a<br>b <i>" + std::to_string(col) + "</i>";
    case 11: return "1e" + std::to_string(row % 30);
    default: return "";
  }
}

TableGrid Table(int rows, int cols) {
  TableGrid grid;
  for (int c = 0; c < cols; ++c) {
    GridColumnInfo column;
    column.Title = c == 2 ? "" : "列" + std::to_string(c);
    column.Visible = c % 4 != 3;
    column.Alignment = c % 2 ? GridAlignment::kCenter : GridAlignment::kLeftJustify;
    if (c == 1) column.Color = RgbColor(250, 5, 3);
    if (c == 4) column.Font.Bold = true;
    if (c == 5) column.Editor = EditorKind::kEdit;
    grid.columns.push_back(column);
  }
  for (int r = 0; r < rows; ++r) {
    grid.rows.emplace_back();
    for (int c = 0; c < cols; ++c) grid.rows.back().push_back(CellTextFor(r, c));
  }
  return grid;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class StreamedExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("streamed-export-test-" + std::to_string(::getpid()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  // The file each road writes for `grid` with the exporter `setup` shapes.
  std::pair<std::string, std::string> BothRoads(TableGrid& grid, const std::function<void(GridExcelExporter&)>& setup,
                                                size_t sheet_buffer) {
    std::string bytes[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
      GridExcelExporter exporter;
      exporter.SetExportDirectory(directory_);
      exporter.SetGrid(&grid);
      setup(exporter);
      exporter.SetStreamedExport(streamed == 1);
      exporter.SetSheetBufferSize(sheet_buffer);
      exporter.XLSExport("out.xls", nullptr, "", -1, 1, InsertMode::Clear);
      bytes[streamed] = FileBytes(directory_ / "out.xls");
      fs::remove(directory_ / "out.xls");
    }
    return {bytes[0], bytes[1]};
  }

  // An export spilling into directory_/missing fails with the engine's
  // message and leaves no file.
  void ExpectFailureInMissingFolder(GridExcelExporter& exporter) {
    exporter.SetExportDirectory(directory_);
    exporter.SetSpillDirectory(directory_ / "missing");
    try {
      exporter.XLSExport("out.xls", nullptr, "", -1, 1, InsertMode::Clear);
      ADD_FAILURE() << "no error";
    } catch (const XlsError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Can't create file \"" + (directory_ / "missing").string() + "\"", 0), 0u)
          << e.what();
    }
    EXPECT_TRUE(fs::is_empty(directory_));
  }

  model::ScopedLocaleSettings locale_{model::LocaleSettings{}};
  fs::path directory_;
};

TEST_F(StreamedExportTest, BothRoadsWriteTheSameBytesForEveryOptionAndEvent) {
  using Setup = std::function<void(GridExcelExporter&)>;
  const struct {
    const char* name;
    Setup setup;
  } cases[] = {
      {"report page", [](GridExcelExporter& e) { e.Options().ExportHeader = true; }},
      {"no header", [](GridExcelExporter&) {}},
      {"no hidden columns", [](GridExcelExporter& e) { e.Options().ExportHiddenColumns = false; }},
      {"column range", [](GridExcelExporter& e) {
         e.SetGridStartCol(2);
         e.SetGridEndCol(6);
         e.Options().ExportHeader = true;
       }},
      {"text only", [](GridExcelExporter& e) { e.Options().ExportCellFormats = false; }},
      {"no cell properties", [](GridExcelExporter& e) { e.Options().ExportCellProperties = false; }},
      {"text without properties", [](GridExcelExporter& e) {
         e.Options().ExportCellFormats = false;
         e.Options().ExportCellProperties = false;
       }},
      {"tags stripped, wrapped, locked", [](GridExcelExporter& e) {
         e.Options().ExportHTMLTags = false;
         e.Options().ExportWordWrapped = true;
         e.Options().ExportReadonlyCellsAsLocked = true;
       }},
      {"images, own palette", [](GridExcelExporter& e) {
         e.Options().ExportImages = true;
         e.Options().UseStandardColorPalette = false;
       }},
      {"date and time formats", [](GridExcelExporter& e) {
         e.SetDateFormat("yyyy/mm/dd");
         e.SetTimeFormat("hh:mm");
       }},
      {"events", [](GridExcelExporter& e) {
         e.Options().ExportHeader = true;
         e.OnCellFormat = [](const WebGrid&, int col, int row, int, int, const std::string&, CellFormat& format) {
           if ((col + row) % 5 == 0) format.Font.Style.Include(FontStyle::Italic);
         };
         e.OnExportColumnFormat = [](const WebGrid&, int col, int row, int, int, const std::string&, bool& as_text) {
           if ((col * row) % 7 == 1) as_text = !as_text;
         };
         e.OnDateTimeFormat = [](const WebGrid&, int, int row, int, int, const std::string&, std::string& date,
                                 std::string&) {
           if (row % 3 == 0) date = "d-mmm-yy";
         };
       }},
  };
  TableGrid grid = Table(3000, 10);
  for (const auto& c : cases) {
    for (size_t buffer : {size_t{1}, size_t{64} << 20}) {  // spilled at once; never spilled
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << buffer);
      const auto [in_memory, streamed] = BothRoads(grid, c.setup, buffer);
      ASSERT_FALSE(in_memory.empty());
      EXPECT_TRUE(in_memory == streamed);
    }
  }
}

TEST_F(StreamedExportTest, SheetsPastTheFirstAndEmptyTablesMatchToo) {
  const struct {
    int rows;
    int cols;
    bool header;
  } cases[] = {{0, 3, true}, {0, 3, false}, {1, 1, false}, {65536, 2, true}, {70000, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << (c.header ? " with header" : ""));
    TableGrid grid = Table(c.rows, c.cols);
    const auto [in_memory, streamed] =
        BothRoads(grid, [&](GridExcelExporter& e) { e.Options().ExportHeader = c.header; }, 1);
    EXPECT_TRUE(in_memory == streamed);
  }
}

// Texts of every width the export makes (ASCII, 8-bit past ASCII, 16-bit,
// long enough to continue in a CONTINUE record), unique and repeated, so
// that the string table spills, sorts in several runs and finds repeats of
// strings that went to its file.
TableGrid TextTable(int rows) {
  TableGrid grid;
  for (int c = 0; c < 4; ++c) {
    GridColumnInfo column;
    column.Title = "列" + std::to_string(c);
    grid.columns.push_back(column);
  }
  for (int r = 0; r < rows; ++r) {
    grid.rows.push_back({"处理 " + std::to_string(r), "caf\xc3\xa9 " + std::to_string(r % 700),
                         r % 97 == 0 ? std::string(5000 + r % 7, 'x') + "末" : "note " + std::to_string(r * 31 % 4099),
                         "项目 " + std::to_string(r % 13)});
  }
  return grid;
}

TEST_F(StreamedExportTest, TheStringTableSpillsAndStillWritesTheSameBytesAtEveryBound) {
  TableGrid grid = TextTable(30000);
  const size_t bounds[] = {1, 8192, 100000, size_t{64} << 20};
  for (size_t bound : bounds) {
    SCOPED_TRACE(testing::Message() << "string buffer " << bound);
    fs::create_directories(directory_ / "spill");
    const auto [in_memory, streamed] = BothRoads(
        grid,
        [&](GridExcelExporter& e) {
          e.Options().ExportHeader = true;
          e.SetSpillDirectory(directory_ / "spill");
          e.SetStringBufferSize(bound);
        },
        size_t{64} << 20);
    EXPECT_TRUE(in_memory == streamed);
    EXPECT_TRUE(fs::is_empty(directory_ / "spill"));
  }
}

TEST_F(StreamedExportTest, AStringTableThatCannotSpillFailsTheExportAndLeavesNoFile) {
  TableGrid grid = TextTable(3000);
  GridExcelExporter exporter;
  exporter.SetSheetBufferSize(size_t{64} << 20);  // only the strings spill
  exporter.SetStringBufferSize(1);
  exporter.SetGrid(&grid);
  ExpectFailureInMissingFolder(exporter);
}

// Every column width of every sheet of the workbook at `path`; with
// `autofit`, after the facade's auto-fit of every column of each sheet.
std::vector<std::vector<int>> ColumnWidths(const fs::path& path, bool autofit) {
  facade::XlsDocument document;
  document.Connect();
  document.OpenFile(path.string());
  std::vector<std::vector<int>> widths;
  for (int sheet = 1; sheet <= document.SheetCount(); ++sheet) {
    document.SetActiveSheet(sheet);
    if (autofit) document.AutofitCol(1, kColCount);
    widths.emplace_back();
    for (int col = 1; col <= 16; ++col) widths.back().push_back(document.ColumnWidth(col));
  }
  document.CloseFile();
  document.Disconnect();
  return widths;
}

// Columns fitted while the rows stream past get the widths the auto-fit of
// the finished sheets gives, on both roads, on every sheet, for the cells
// each option writes (typed or as text, with or without their formats).
TEST_F(StreamedExportTest, FittedColumnsAreThoseTheAutofitOfTheSheetsGives) {
  using Setup = std::function<void(GridExcelExporter&)>;
  const struct {
    const char* name;
    int rows;
    int cols;
    Setup setup;
  } cases[] = {
      {"report page", 3000, 10, [](GridExcelExporter& e) { e.Options().ExportHeader = true; }},
      {"text only", 3000, 10, [](GridExcelExporter& e) { e.Options().ExportCellFormats = false; }},
      {"text without properties", 500, 10,
       [](GridExcelExporter& e) {
         e.Options().ExportCellFormats = false;
         e.Options().ExportCellProperties = false;
       }},
      {"tags stripped, wrapped", 500, 10,
       [](GridExcelExporter& e) {
         e.Options().ExportHTMLTags = false;
         e.Options().ExportWordWrapped = true;
       }},
      {"two sheets", 70000, 3, [](GridExcelExporter& e) { e.Options().ExportHeader = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableGrid grid = Table(c.rows, c.cols);
    if (c.rows > 65535) grid.rows.back()[0] = "华东区域数据中心机房UPS电源系统扩容改造工程（二期）";  // Sheet2 only
    const auto fitting = [&](bool fit) {
      return [&, fit](GridExcelExporter& e) {
        c.setup(e);
        e.Options().FitColumns = fit;
      };
    };
    const auto [in_memory, streamed] = BothRoads(grid, fitting(true), 64 << 10);
    EXPECT_TRUE(in_memory == streamed);
    const auto [plain, unused] = BothRoads(grid, fitting(false), 64 << 10);
    std::ofstream(directory_ / "fitted.xls", std::ios::binary) << streamed;
    std::ofstream(directory_ / "plain.xls", std::ios::binary) << plain;
    const std::vector<std::vector<int>> fitted = ColumnWidths(directory_ / "fitted.xls", false);
    EXPECT_EQ(fitted, ColumnWidths(directory_ / "plain.xls", true));
    EXPECT_NE(fitted, ColumnWidths(directory_ / "plain.xls", false));
    if (fitted.size() == 2) EXPECT_NE(fitted[0][0], fitted[1][0]);  // each sheet its own widths
  }
}

// A grid of `rows` rows whose column c shows texts[c][row % texts[c].size()]
// (an empty list: an empty column).
TableGrid RepeatingTable(int rows, const std::vector<std::vector<std::string>>& texts) {
  TableGrid grid;
  for (size_t c = 0; c < texts.size(); ++c) {
    GridColumnInfo column;
    column.Title = "列" + std::to_string(c);
    grid.columns.push_back(column);
  }
  for (int r = 0; r < rows; ++r) {
    grid.rows.emplace_back();
    for (const std::vector<std::string>& column : texts) {
      grid.rows.back().push_back(column.empty() ? "" : column[static_cast<size_t>(r) % column.size()]);
    }
  }
  return grid;
}

// A text a column was fed before is not measured again on the streamed
// road; the widths stay those of measuring every cell (the road in memory,
// which measures each) and those the auto-fit of the finished sheets gives:
// for repeats in one column, in columns of other fonts, in a font that
// grows midway, across sheets, and with the string table spilling.
TEST_F(StreamedExportTest, RepeatedTextsGiveTheWidthsOfMeasuringEveryCell) {
  using Setup = std::function<void(GridExcelExporter&, TableGrid&)>;
  const std::string wide = "华东区域数据中心机房扩容（二期）";
  const std::vector<std::string> people = {"张伟", "j.smith", "ops-team", "李娜", "admin"};
  const struct {
    const char* name;
    int rows;
    std::vector<std::vector<std::string>> texts;
    Setup setup;
  } cases[] = {
      {"repeats, the widest last", 3000,
       {people, {"短", "中等长度", "ERP 系统升级", "门禁系统对接人事档案（第3期）"}}, {}},
      {"numbers, dates, times", 3000,
       {{"42", "-7", "3.25", "1e5", "100000"}, {"2024-01-05 10:30:00", "2026-12-28 23:59:59"}, {"9:15", "23:59"}},
       {}},
      {"mixed and empty columns", 2000, {{}, people, {"", "", "x"}, {}}, {}},
      {"line feeds", 2000, {{"第一行\n第二行很长很长很长", "a\nb"}, people}, {}},
      {"line feeds, wrapped", 2000, {{"第一行\n第二行很长很长很长", "a\nb"}, people},
       [](GridExcelExporter& e, TableGrid&) { e.Options().ExportWordWrapped = true; }},
      {"the same texts in columns of other fonts", 2000, {people, people, people},
       [](GridExcelExporter&, TableGrid& grid) {
         grid.columns[0].Font.Size = 8;
         grid.columns[1].Font.Size = 20;
         grid.columns[2].Font.Bold = true;
       }},
      {"a repeat in a larger font midway", 2000, {{wide, "短"}, people},
       [](GridExcelExporter& e, TableGrid&) {
         e.OnCellFormat = [](const WebGrid&, int col, int row, int, int, const std::string&, CellFormat& format) {
           if (col == 0 && row >= 1500) format.Font.Size20 = 400;
         };
       }},
      {"repeats across sheets", 70000, {people, {"短", "中"}},
       [wide](GridExcelExporter& e, TableGrid& grid) {
         e.Options().ExportHeader = true;
         grid.rows[10][1] = wide;     // sheet 1
         grid.rows[69990][1] = wide;  // the same text again, on sheet 2 only once
       }},
      {"the string table spilling", 3000, {people, {wide, "x", "中等长度"}},
       [](GridExcelExporter& e, TableGrid&) { e.SetStringBufferSize(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableGrid grid = RepeatingTable(c.rows, c.texts);
    const auto fitting = [&](bool fit) {
      return [&, fit](GridExcelExporter& e) {
        if (c.setup) c.setup(e, grid);
        e.Options().FitColumns = fit;
      };
    };
    const auto [in_memory, streamed] = BothRoads(grid, fitting(true), 64 << 10);
    ASSERT_FALSE(streamed.empty());
    EXPECT_TRUE(in_memory == streamed);
    const auto [plain, unused] = BothRoads(grid, fitting(false), 64 << 10);
    std::ofstream(directory_ / "fitted.xls", std::ios::binary) << streamed;
    std::ofstream(directory_ / "plain.xls", std::ios::binary) << plain;
    EXPECT_EQ(ColumnWidths(directory_ / "fitted.xls", false), ColumnWidths(directory_ / "plain.xls", true));
  }
}

// A fitted export that fails midway (its spill folder is gone) fails as an
// unfitted one does and leaves no file.
TEST_F(StreamedExportTest, AFittedExportThatFailsLeavesNoFile) {
  TableGrid grid = Table(5000, 6);
  GridExcelExporter exporter;
  exporter.Options().FitColumns = true;
  exporter.SetSheetBufferSize(1);
  exporter.SetGrid(&grid);
  ExpectFailureInMissingFolder(exporter);
}

// The spill file goes where the exporter is told; a folder that cannot take
// it fails the export with the engine's message, and no file is left.
TEST_F(StreamedExportTest, ASpillFolderThatCannotBeWrittenFailsTheExportAndLeavesNoFile) {
  TableGrid grid = Table(5000, 6);
  GridExcelExporter exporter;
  exporter.SetSheetBufferSize(1);
  exporter.SetGrid(&grid);
  ExpectFailureInMissingFolder(exporter);

  // The same export spills into a folder that exists, and leaves nothing there.
  fs::create_directories(directory_ / "spill");
  exporter.SetSpillDirectory(directory_ / "spill");
  exporter.XLSExport("out.xls", nullptr, "", -1, 1, InsertMode::Clear);
  EXPECT_TRUE(fs::is_empty(directory_ / "spill"));
  EXPECT_TRUE(fs::exists(directory_ / "out.xls"));
}

}  // namespace
}  // namespace xls::exporter
