// xlstool edit IN.xls OUT.xls OP...: opens IN, applies the ops in order
// through the facade (see edit_ops.h for the list) and saves OUT. OUT must
// not exist; when an op fails nothing is written.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/xlstool/edit_args.h"
#include "tools/xlstool/edit_ops.h"
#include "tools/xlstool/load_warnings.h"
#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

struct EditArguments {
  std::string in;
  std::string out;
  std::vector<std::string> ops;
};

int RunEdit(const EditArguments& args) {
  std::error_code ec;
  if (std::filesystem::exists(args.out, ec)) throw std::runtime_error("'" + args.out + "' exists; not replaced");
  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(args.in, Password());
  PrintLoadWarnings("edit", args.in, document);
  for (const std::string& op : args.ops) {
    try {
      ApplyEditOp(document, op);
    } catch (const std::exception& e) {
      // Name the op that failed, whether the command line or the engine refused it.
      throw std::runtime_error("op '" + op + "': " + e.what());
    }
  }
  document.Save(args.out);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

VerbRun DefineEdit(CLI::App& command) {
  auto args = std::make_shared<EditArguments>();
  AddFileArgument(command, "IN.xls", args->in, "The workbook to load");
  AddFileArgument(command, "OUT.xls", args->out, "The workbook to write; it must not exist");
  command.add_option("OP", args->ops, "The ops, applied in order")->type_name("");
  command.footer("ops:\n" + EditOpsUsage());
  return [args] { return RunEdit(*args); };
}

}  // namespace

XLSTOOL_VERB("edit", "IN.xls OUT.xls OP...", "apply ops (xlstool edit with no arguments lists them) and save OUT",
             DefineEdit);

}  // namespace xlstool
