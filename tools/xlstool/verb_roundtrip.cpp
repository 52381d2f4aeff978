// xlstool roundtrip IN.xls OUT.xls: load a workbook and save it again.
#include <cstdio>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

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

struct RoundTripFiles {
  std::string in;
  std::string out;
};

int RunRoundTrip(const RoundTripFiles& files) {
  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(files.in, Password());
  PrintLoadWarnings("roundtrip", files.in, document);
  DeselectHiddenSheets(document);
  document.Save(files.out);
  document.CloseFile();
  document.Disconnect();
  return 0;
}

VerbRun DefineRoundTrip(CLI::App& command) {
  auto files = std::make_shared<RoundTripFiles>();
  command.add_option("IN.xls", files->in, "The workbook to load")->required()->type_name("");
  command.add_option("OUT.xls", files->out, "The workbook to write")->required()->type_name("");
  return [files] { return RunRoundTrip(*files); };
}

}  // namespace

XLSTOOL_VERB("roundtrip", "IN.xls OUT.xls", "load a workbook and save it again (OUT must not exist)",
             DefineRoundTrip);

}  // namespace xlstool
