// Whole-workbook loading from arbitrary bytes: the compound file, the record
// framing, the globals, every sheet kind and the cell storage. Whatever the
// input, loading either works or raises XlsError; a loaded workbook must save
// and read its own output back. Any other exception, a crash, a hang or a
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <initializer_list>
#include <string>

#include "fuzz/save_and_reread.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xls::facade::XlsDocument document;
  document.Connect();
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    document.LoadFromStream(in);
  } catch (const xls::XlsError&) {
    return 0;
  }
  // Names, hyperlinks and comments are read, then one of each is added; a
  // refusal must leave the workbook as it was, so the save below still holds.
  for (int sheet = 1; sheet <= document.SheetCount(); ++sheet) {
    try {
      document.SetActiveSheet(sheet);
      for (int i = 1; i <= document.RangeCount(); ++i) {
        document.GetRangeName(i);
        document.GetRangeR1(i);
        document.GetRangeSheet(i);
      }
      for (int i = 1; i <= document.HyperLinkCount(); ++i) document.GetHyperLink(i);
      document.ParseComments();
      document.HasAutoFilter();
    } catch (const xls::XlsError&) {
    }
    for (const auto& edit : std::initializer_list<void (*)(xls::facade::XlsDocument&)>{
             [](xls::facade::XlsDocument& d) { d.SetCellComment(2, 2, "fuzz"); },
             [](xls::facade::XlsDocument& d) {
               d.AddHyperLink({xls::facade::HyperLinkKind::kUrl, "", "http://x", "", ""}, {1, 1, 1, 1});
             },
             [](xls::facade::XlsDocument& d) { d.SetAutoFilter(1, 1, 3, 2); },
             [](xls::facade::XlsDocument& d) { d.AddRange("Fuzz" + std::to_string(d.ActiveSheet()), 1, 1, 2, 2, 1); },
         }) {
      try {
        edit(document);
      } catch (const xls::XlsError&) {
      }
    }
  }
  // Touch the first cells of every worksheet the way the export does.
  fuzz::SaveAndReread(document, [](xls::facade::XlsDocument& d) {
    d.GetCellFormat(1, 1);
    d.GetRowFormat(1);
    d.GetColumnFormat(1);
    d.GetCellValue(1, 1);
  });
  return 0;
}
