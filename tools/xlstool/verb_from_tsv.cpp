// xlstool from-tsv IN.tsv OUT.xls [--header]: a workbook made by the grid
// exporter from a tab-separated table, each cell typed by the cell text
// conversion (numbers, percentages, currency, Booleans, dates, text).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/xlstool/verbs.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/export/grid_excel_export.h"

namespace xlstool {
namespace {

// The rows of a TSV file as a grid: the first line holds the titles when the
// file has a header, every line is one record.
class TsvGrid : public xls::exporter::WebGrid {
 public:
  TsvGrid(std::vector<std::string> titles, std::vector<std::vector<std::string>> rows)
      : titles_(std::move(titles)), rows_(std::move(rows)) {}

  int ColumnCount() const override { return static_cast<int>(titles_.size()); }
  xls::exporter::GridColumnInfo Column(int index) const override {
    xls::exporter::GridColumnInfo column;
    column.Title = titles_.at(index);
    return column;
  }
  int RowCount() override { return static_cast<int>(rows_.size()); }
  void BeginExport() override {}
  void EndExport() override {}
  void GoToRow(int) override {}
  std::string CellText(int column, int row) override {
    const std::vector<std::string>& fields = rows_.at(row);
    if (column >= static_cast<int>(fields.size()) || fields[column].empty()) return "&nbsp;";
    return fields[column];
  }

 private:
  std::vector<std::string> titles_;
  std::vector<std::vector<std::string>> rows_;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

int RunFromTsv(const Args& args) {
  std::string in;
  std::string out;
  bool header = false;
  for (const std::string& arg : args) {
    if (arg == "--header") {
      header = true;
    } else if (!arg.empty() && arg[0] != '-' && in.empty()) {
      in = arg;
    } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
      out = arg;
    } else {
      throw UsageError{};
    }
  }
  if (in.empty() || out.empty()) throw UsageError{};

  std::ifstream file(in, std::ios::binary);
  if (!file) throw xls::XlsError(xls::messages::Format(xls::messages::kCantOpenFile, {in}));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  size_t width = 0;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(SplitTabs(line));
    width = std::max(width, rows.back().size());
  }
  std::vector<std::string> titles(width);
  if (header && !rows.empty()) {
    for (size_t i = 0; i < rows.front().size(); ++i) titles[i] = rows.front()[i];
    rows.erase(rows.begin());
  }

  TsvGrid grid(std::move(titles), std::move(rows));
  xls::exporter::GridExcelExporter exporter;
  exporter.SetGrid(&grid);
  exporter.Options().ExportHeader = header;
  const std::filesystem::path target = std::filesystem::absolute(out);
  exporter.SetExportDirectory(target.parent_path());
  exporter.XLSExport(target.filename().string(), nullptr, "", -1, 1, xls::exporter::InsertMode::Clear);
  return 0;
}

}  // namespace

XLSTOOL_VERB("from-tsv", "IN.tsv OUT.xls [--header]",
             "export a tab-separated table through the grid exporter, typing each cell from its text", RunFromTsv);

}  // namespace xlstool
