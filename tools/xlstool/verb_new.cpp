// xlstool new OUT.xls [--sheets N]: a new workbook from the embedded template.
#include <limits>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

struct NewArguments {
  std::string out;
  int sheets = 1;
};

// The document is connected before the workbook is made, and saved before it is closed. An
// exception from any step skips the rest and reaches the caller.
int RunNew(const NewArguments& args) {
  xls::facade::XlsDocument document;
  document.Connect();
  document.NewFile(args.sheets);
  document.Save(args.out);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

VerbRun DefineNew(CLI::App& command) {
  // The parser writes into this object after DefineNew returns; the returned function's copy of
  // the pointer keeps it alive until the run.
  auto args = std::make_shared<NewArguments>();
  AddFileArgument(command, "OUT.xls", args->out, "The workbook to write");
  // The range is checked while parsing, so "--sheets 0" ends with the usage and status 2 before
  // RunNew starts.
  command.add_option("--sheets", args->sheets, "The number of worksheets (1 without the option)")
      ->type_name("N")
      ->check(CLI::Range(1, std::numeric_limits<int>::max()));
  return [args] { return RunNew(*args); };
}

}  // namespace

XLSTOOL_VERB("new", "OUT.xls [--sheets N]", "write a new workbook made from the template, with N empty worksheets",
             DefineNew);

}  // namespace xlstool
