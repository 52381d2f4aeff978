// xlstool from-tsv IN.tsv OUT.xls [--header]: a workbook made by the grid
// exporter from a tab-separated table, each cell typed by the cell text
// conversion (numbers, percentages, currency, Booleans, dates, text).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/xlstool/tsv_grid.h"
#include "tools/xlstool/verbs.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/export/grid_excel_export.h"

namespace xlstool {
namespace {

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

struct FromTsvArguments {
  std::string in;
  std::string out;
  bool header = false;
};

int RunFromTsv(const FromTsvArguments& args) {
  TsvGrid grid(ReadWholeFile(args.in), args.header);
  xls::exporter::GridExcelExporter exporter;
  exporter.SetGrid(&grid);
  exporter.Options().ExportHeader = args.header;
  const std::filesystem::path target = std::filesystem::absolute(args.out);
  exporter.SetExportDirectory(target.parent_path());
  exporter.XLSExport(target.filename().string(), nullptr, "", -1, 1, xls::exporter::InsertMode::Clear);
  return 0;
}

VerbRun DefineFromTsv(CLI::App& command) {
  auto args = std::make_shared<FromTsvArguments>();
  AddFileArgument(command, "IN.tsv", args->in, "The tab-separated table to read");
  AddFileArgument(command, "OUT.xls", args->out, "The workbook to write");
  command.add_flag("--header", args->header, "The first line names the columns");
  return [args] { return RunFromTsv(*args); };
}

}  // namespace

XLSTOOL_VERB("from-tsv", "IN.tsv OUT.xls [--header]",
             "export a tab-separated table through the grid exporter, typing each cell from its text",
             DefineFromTsv);

}  // namespace xlstool
