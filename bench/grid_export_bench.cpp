// The grid export of a report-sized table: every cell typed by the cell text
// conversion, formats looked up per cell, the workbook saved to a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "xls/export/grid_excel_export.h"
#include "xls/model/column_fitter.h"
#include "xls/text/cell_text_conversion.h"

namespace {

// Cells are computed from column and row on request, so no table data is held. GoToRow and the
// begin and end hooks can stay empty because CellText is told its row each time.
class BenchGrid : public xls::exporter::WebGrid {
 public:
  explicit BenchGrid(int rows) : rows_(rows) {}
  int ColumnCount() const override { return 6; }
  xls::exporter::GridColumnInfo Column(int index) const override {
    xls::exporter::GridColumnInfo c;
    c.Title = "column " + std::to_string(index);
    return c;
  }
  int RowCount() override { return rows_; }
  void BeginExport() override {}
  void EndExport() override {}
  void GoToRow(int) override {}
  std::string CellText(int column, int row) override {
    switch (column) {
      case 0: return std::to_string(row + 1);
      // The minute runs from 10 to 59, so it is two digits without padding: row 49 gives 10:59:00
      // and row 50 starts again at 10:10:00.
      case 1: return "2024-01-05 10:" + std::to_string(10 + row % 50) + ":00";
      case 2: return "张三";
      case 3: return "项目 " + std::to_string(row % 97);
      case 4: return std::to_string(row % 8) + ".5";
      default: return row % 3 == 0 ? "&nbsp;" : "跟进";
    }
  }

 private:
  int rows_;
};

void BM_GridExport(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("grid-export-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Declared before the exporter, which is handed its address, so the grid is destroyed after it.
  BenchGrid grid(static_cast<int>(state.range(0)));
  xls::exporter::GridExcelExporter exporter;
  exporter.SetGrid(&grid);
  exporter.SetExportDirectory(dir);
  exporter.Options().ExportHeader = true;
  for (auto _ : state) exporter.XLSExport("bench.xls", nullptr, "", -1, 1, xls::exporter::InsertMode::Clear);
  // Items are data cells, rows times the six columns of BenchGrid: 6,000 per iteration for
  // Arg(1000). The header row is not counted.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 6);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GridExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Drops every value and answers format calls with constants, so the timing below covers the
// conversion and not the storing of cells.
class NullTarget : public xls::text::CellTextTarget {
 public:
  void SetCellValue(int, int, const xls::Variant&) override {}
  void SetCellValueX(int, int, const xls::CellValue&) override {}
  int GetCellFormat(int, int) override { return -1; }
  xls::CellFormat GetFormatList(int) override { return {}; }
  int AddFormat(const xls::CellFormat&) override { return 15; }
};

void BM_CellTextConversion(benchmark::State& state) {
  const std::vector<std::string> texts = {"12", "1,234,567.5", "50%", "2024-01-05 10:30:00", "TRUE", "张三 项目"};
  NullTarget target;
  const xls::CellFormat format;
  for (auto _ : state) {
    for (const std::string& text : texts) xls::text::SetCellString(target, 1, 1, text, format, "", "");
  }
  // One item is one converted text, so an iteration counts six.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_CellTextConversion);

// What fitting the columns while the cells go past would add to each cell:
// the values of the report-sized table above, as the cell text conversion
// stores them (ids, date-times over two months, names, projects, hours,
// follow-ups), fed to the column fitter with their number formats.
void BM_ColumnFitterFeed(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<xls::Variant> values;
  // Each row pushes exactly six values in column order; the feeding loop relies on this when it
  // takes i % 6 as the column.
  for (int row = 0; row < rows; ++row) {
    values.push_back(xls::Variant::Number(row + 1));
    // Hours and minutes are added as fractions of a day. Row 25 gives 45296 + 25 + 1/24 + 35/1440,
    // which is day 45321 at 01:35.
    values.push_back(xls::Variant::DateTime(45296 + row % 60 + (row % 24) / 24.0 + (10 + row % 50) / 1440.0));
    values.push_back(xls::Variant::Text("张三"));
    values.push_back(xls::Variant::Text("项目 " + std::to_string(row % 97)));
    values.push_back(xls::Variant::Number(row % 8 + 0.5));
    // The empty Variant stands where the table above has "&nbsp;", in every third row.
    values.push_back(row % 3 == 0 ? xls::Variant() : xls::Variant::Text("跟进"));
  }
  const std::string formats[] = {"", "yyyy/M/d H:mm", "", "", "", ""};
  for (auto _ : state) {
    // A new fitter for each iteration, so widths found in one pass do not carry over into the
    // next.
    xls::model::ColumnFitter fitter;
    for (size_t i = 0; i < values.size(); ++i) fitter.AddValue(static_cast<int>(i % 6), values[i], formats[i % 6], 200);
    benchmark::DoNotOptimize(fitter.Widths());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_ColumnFitterFeed)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
