// One grid export of ROWS report-like records (nine columns: ids, posting
// times, a few handlers, projects, the link and button texts, hours and
// notes, many of them unique) through the streamed road or the road that
// builds each sheet's cells in memory; run by bench/export_rows.sh under
// /usr/bin/time for the peak resident memory of each.
//
//   export_rows_bench ROWS streamed|memory FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "xls/export/grid_excel_export.h"

namespace {

class ReportLikeGrid : public xls::exporter::WebGrid {
 public:
  explicit ReportLikeGrid(int rows) : rows_(rows) {}
  int ColumnCount() const override { return 9; }
  xls::exporter::GridColumnInfo Column(int index) const override {
    static const char* const kTitles[] = {"序号", "日期", "经手人", "项目名称", "处理方式", "", "", "耗时", "后续计划"};
    xls::exporter::GridColumnInfo column;
    column.Title = kTitles[index];
    return column;
  }
  int RowCount() override { return rows_; }
  void BeginExport() override {}
  void EndExport() override {}
  void GoToRow(int row) override { row_ = row; }
  std::string CellText(int column, int /*row*/) override {
    const int id = rows_ - row_;
    switch (column) {
      case 0: return std::to_string(id);
      case 1:
        return "2024-" + Two(1 + id % 12) + "-" + Two(1 + id % 28) + " " + Two(id % 24) + ":" + Two(id % 60) + ":00";
      case 2: return "经手人" + std::to_string(id % 30);
      case 3: return "项目 " + std::to_string(id % 977);
      case 4: return "处理方式 " + std::to_string(id);
      case 5: return "详细信息";
      case 6: return "测试";
      case 7: return std::to_string(id % 9) + "." + std::to_string(id % 10);
      default: return id % 3 == 0 ? "&nbsp;" : "跟进 " + std::to_string(id);
    }
  }

 private:
  static std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
  int rows_;
  int row_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: export_rows_bench ROWS streamed|fitted|memory FOLDER\n");
    return 2;
  }
  ReportLikeGrid grid(std::atoi(argv[1]));
  xls::exporter::GridExcelExporter exporter;
  exporter.SetGrid(&grid);
  exporter.Options().ExportHeader = true;
  const std::string road = argv[2];
  // "fitted": the streamed road with the columns fitted as the rows go past.
  exporter.SetStreamedExport(road == "streamed" || road == "fitted");
  exporter.Options().FitColumns = road == "fitted";
  exporter.SetExportDirectory(argv[3]);
  int sheets = 0;
  exporter.OnProgress = [&](xls::exporter::GridExcelExporter&, int, int sheet_tot, int, int) { sheets = sheet_tot; };
  exporter.XLSExport("rows.xls", nullptr, "", -1, 1, xls::exporter::InsertMode::Clear);
  std::printf("%d\n", sheets);
  return 0;
}
