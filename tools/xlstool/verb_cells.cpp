// xlstool cells FILE.xls: every non-empty cell of every worksheet, one a line:
//   SHEET <tab> ROW <tab> COLUMN <tab> KIND <tab> VALUE <tab> XF <tab> NUMBER FORMAT [<tab> FORMULA]
// with 1-based numbers; a formula cell adds its text ("=SUM(B1:B3)"). KIND is number, text, boolean or error, prefixed with
// "formula:" for a formula's cached result (formula:empty when it has none).
// Tabs, line breaks and backslashes in texts are written as \t, \n, \r, \\.
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/xlstool/load_warnings.h"
#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Kind name and value text of a cell value.
std::pair<std::string, std::string> Describe(const xls::Variant& value) {
  using Kind = xls::Variant::Kind;
  switch (value.kind()) {
    case Kind::kNumber:
    case Kind::kDateTime: return {"number", NumberText(value.AsNumber())};
    case Kind::kText: return {"text", Escape(value.AsText())};
    case Kind::kBoolean: return {"boolean", value.AsBoolean() ? "TRUE" : "FALSE"};
    case Kind::kError: return {"error", std::string(xls::ErrorText(value.AsError()))};
    case Kind::kEmpty: break;
  }
  return {"empty", ""};
}

int RunCells(const std::string& path) {
  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(path, Password());
  PrintLoadWarnings("cells", path, document);
  std::map<int, std::string> formats;  // XF -> number format text
  for (int sheet = 1; sheet <= document.SheetCount(); ++sheet) {
    document.SetActiveSheet(sheet);
    if (!document.IsWorksheet()) continue;
    const int max_row = document.MaxRow();
    for (int row = 1; row <= max_row; ++row) {
      const int count = document.ColIndexCount(row);
      for (int index = 1; index <= count; ++index) {
        const int col = document.ColByIndex(row, index);
        const xls::CellValue cell = document.GetCellValueX(row, col);
        if (cell.value.IsEmpty() && !cell.is_formula) continue;
        auto [kind, text] = Describe(cell.value);
        if (cell.is_formula) kind = "formula:" + kind;
        auto format = formats.find(cell.xf);
        if (format == formats.end()) {
          std::string pattern = document.GetFormatList(cell.xf).Format;
          format = formats.emplace(cell.xf, pattern.empty() ? "General" : Escape(pattern)).first;
        }
        const std::string formula = cell.is_formula ? "\t" + Escape(document.GetCellFormula(row, col)) : "";
        std::printf("%d\t%d\t%d\t%s\t%s\t%d\t%s%s\n", sheet, row, col, kind.c_str(), text.c_str(), cell.xf,
                    format->second.c_str(), formula.c_str());
      }
    }
  }
  document.CloseFile();
  document.Disconnect();
  return 0;
}

VerbRun DefineCells(CLI::App& command) {
  auto path = std::make_shared<std::string>();
  command.add_option("FILE.xls", *path, "The workbook to read")->required()->type_name("");
  return [path] { return RunCells(*path); };
}

}  // namespace

XLSTOOL_VERB("cells", "FILE.xls", "list every non-empty cell: sheet, row, column, kind, value, XF, number format",
             DefineCells);

}  // namespace xlstool
