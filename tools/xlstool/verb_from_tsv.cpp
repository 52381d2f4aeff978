// xlstool from-tsv IN.tsv OUT.xls [--header]: a workbook made by the grid
// exporter from a tab-separated table, each cell typed by the cell text
// conversion (numbers, percentages, currency, Booleans, dates, text).
#include <algorithm>
#include <cstdint>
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
// file has a header, every line is one record. The file's text is held once;
// a line is split into its fields when the exporter moves to it, so that a
// large file does not also hold a view of every field.
class TsvGrid : public xls::exporter::WebGrid {
 public:
  TsvGrid(std::string text, bool header) : text_(std::move(text)) {
    SplitLines();
    titles_.resize(width_);
    if (header && !lines_.empty()) {
      std::vector<std::string_view> titles;
      SplitFields(lines_[0], titles);
      for (size_t i = 0; i < titles.size(); ++i) titles_[i] = std::string(titles[i]);
      first_row_ = 1;
    }
  }

  int ColumnCount() const override { return static_cast<int>(titles_.size()); }
  xls::exporter::GridColumnInfo Column(int index) const override {
    xls::exporter::GridColumnInfo column;
    column.Title = titles_.at(index);
    return column;
  }
  int RowCount() override { return static_cast<int>(lines_.size() - first_row_); }
  void BeginExport() override {}
  void EndExport() override {}
  void GoToRow(int row) override { SplitRow(row); }
  std::string CellText(int column, int row) override {
    SplitRow(row);
    const auto field = static_cast<size_t>(column);
    if (field >= fields_.size() || fields_[field].empty()) return "&nbsp;";
    return std::string(fields_[field]);
  }

 private:
  // Lines end at "\n" (a "\r" before it goes too); a last line needs none.
  void SplitLines() {
    const std::string_view text = text_;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      width_ = std::max(width_, static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
      pos = end + 1;
    }
  }

  static void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    while (true) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
  }

  // Splits the line of record `row` into fields_ unless it is split already.
  void SplitRow(int row) {
    if (row == split_row_) return;
    const size_t line = first_row_ + static_cast<size_t>(row);
    if (row < 0 || line >= lines_.size()) {
      fields_.clear();
    } else {
      SplitFields(lines_[line], fields_);
    }
    split_row_ = row;
  }

  std::string text_;
  std::vector<std::string_view> lines_;   // every line, without its end
  size_t width_ = 0;                      // fields of the widest line
  size_t first_row_ = 0;                  // 1 when the first line holds the titles
  std::vector<std::string> titles_;
  std::vector<std::string_view> fields_;  // the fields of record split_row_
  int split_row_ = -1;
};

// The whole file (a pipe too); a folder, which opens but reads as nothing,
// is refused like a missing file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::error_code ignored;
  if (!file || std::filesystem::is_directory(path, ignored)) {
    throw xls::XlsError(xls::messages::Format(xls::messages::kCantOpenFile, {path}));
  }
  // A regular file is read in one piece into a string of its size; a pipe,
  // whose size is unknown, through a growing buffer.
  const std::uintmax_t size = std::filesystem::file_size(path, ignored);
  if (!ignored && std::filesystem::is_regular_file(path, ignored) && size < std::string().max_size()) {
    std::string text(static_cast<size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    // A file that grew meanwhile, or one that reports no size (as files
    // under /proc do), has more to give.
    std::ostringstream rest;
    rest << file.rdbuf();
    text += std::move(rest).str();
    return text;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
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

  TsvGrid grid(ReadWholeFile(in), header);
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
