// xlstool edit IN.xls OUT.xls OP...: opens IN, applies the ops in order
// through the facade (see edit_ops.h for the list) and saves OUT. OUT must
// not exist; when an op fails nothing is written.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tools/xlstool/edit_args.h"
#include "tools/xlstool/edit_ops.h"
#include "tools/xlstool/load_warnings.h"
#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

int RunEdit(const Args& args) {
  if (args.size() < 2 || args[0].empty() || args[1].empty()) {
    std::fprintf(stderr, "ops:\n%s", EditOpsUsage().c_str());
    throw UsageError{};
  }
  std::error_code ec;
  if (std::filesystem::exists(args[1], ec)) throw std::runtime_error("'" + args[1] + "' exists; not replaced");
  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(args[0], Password());
  PrintLoadWarnings("edit", args[0], document);
  for (size_t i = 2; i < args.size(); ++i) {
    try {
      ApplyEditOp(document, args[i]);
    } catch (const std::exception& e) {
      // Name the op that failed, whether the command line or the engine refused it.
      throw std::runtime_error("op '" + args[i] + "': " + e.what());
    }
  }
  document.Save(args[1]);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

}  // namespace

XLSTOOL_VERB("edit", "IN.xls OUT.xls OP...", "apply ops (xlstool edit with no arguments lists them) and save OUT",
             RunEdit);

}  // namespace xlstool
