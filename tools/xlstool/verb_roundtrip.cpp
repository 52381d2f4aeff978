// xlstool roundtrip IN.xls OUT.xls: load a workbook and save it again.
#include <cstdio>
#include <string>

#include "tools/xlstool/load_warnings.h"
#include "tools/xlstool/verbs.h"
#include "xls/facade/xls_document.h"
#include "xls/model/sheet.h"
#include "xls/model/workbook_globals.h"

namespace xlstool {
namespace {

// Some producers mark every sheet selected, hidden ones included, which the
// engine refuses to save. Such a file keeps only its active tab selected.
void DeselectHiddenSheets(xls::facade::XlsDocument& document) {
  xls::facade::Workbook& workbook = document.GetWorkbook();
  const int active = document.ActiveSheet();
  for (int sheet = 1; sheet <= document.SheetCount() && sheet <= workbook.SheetCount(); ++sheet) {
    document.SetActiveSheet(sheet);
    if (document.ActiveSheetVisible() || !workbook.Sheets(sheet - 1).Selected()) continue;
    const int tab = workbook.Globals().ActiveSheet() + 1;
    std::fprintf(stderr, "xlstool roundtrip: hidden sheet %d is selected; only sheet %d stays selected\n", sheet,
                 tab);
    document.SelectSheet(tab);
    break;
  }
  document.SetActiveSheet(active);
}

int RunRoundTrip(const Args& args) {
  if (args.size() != 2) throw UsageError{};
  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(args[0], Password());
  PrintLoadWarnings("roundtrip", args[0], document);
  DeselectHiddenSheets(document);
  document.Save(args[1]);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

}  // namespace

XLSTOOL_VERB("roundtrip", "IN.xls OUT.xls", "load a workbook and save it again (OUT must not exist)", RunRoundTrip);

}  // namespace xlstool
