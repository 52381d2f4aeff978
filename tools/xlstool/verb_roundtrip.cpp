// xlstool roundtrip IN.xls OUT.xls: load a workbook and save it again.
#include <string>

#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"

namespace xlstool {
namespace {

int RunRoundTrip(const Args& args) {
  if (args.size() != 2) throw UsageError{};
  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(args[0]);
  document.Save(args[1]);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

}  // namespace

XLSTOOL_VERB("roundtrip", "IN.xls OUT.xls", "load a workbook and save it again (OUT must not exist)", RunRoundTrip);

}  // namespace xlstool
