// xlstool new OUT.xls [--sheets N]: a new workbook from the embedded template.
#include <charconv>
#include <cstdio>
#include <string>

#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

// The whole command line is checked before the document is created, so a usage error writes no
// file.
int RunNew(const Args& args) {
  std::string out;
  int sheets = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    // A "--sheets" with no value after it fails this test and, starting with '-', the next one
    // too, and so ends in UsageError.
    if (args[i] == "--sheets" && i + 1 < args.size()) {
      const std::string& value = args[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), sheets);
      // The end check refuses "3x", where parsing stops at the x.
      if (ec != std::errc() || end != value.data() + value.size() || sheets < 1) throw UsageError{};
    } else if (out.empty() && !args[i].empty() && args[i][0] != '-') {
      out = args[i];
    } else {
      throw UsageError{};
    }
  }
  if (out.empty()) throw UsageError{};

  xls::facade::XlsDocument document;
  document.Connect();
  document.NewFile(sheets);
  document.Save(out);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

}  // namespace

XLSTOOL_VERB("new", "OUT.xls [--sheets N]", "write a new workbook made from the template, with N empty worksheets",
             RunNew);

}  // namespace xlstool
