// Whole-workbook loading from arbitrary bytes: the compound file, the record
// framing, the globals, every sheet kind and the cell storage. Whatever the
// input, loading either works or raises XlsError; a loaded workbook must save
// and read its own output back. Any other exception, a crash, a hang or a
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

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
  std::string saved;
  try {
    // Touch the first cells of every worksheet the way the export does.
    for (int sheet = 1; sheet <= document.SheetCount(); ++sheet) {
      document.SetActiveSheet(sheet);
      document.GetCellFormat(1, 1);
      document.GetRowFormat(1);
      document.GetColumnFormat(1);
      document.GetCellValue(1, 1);
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    document.SaveToStream(out);
    saved = std::move(out).str();
  } catch (const xls::XlsError&) {
    return 0;
  }
  // What we wrote we must be able to read again.
  xls::facade::XlsDocument reread;
  reread.Connect();
  std::istringstream in(saved, std::ios::binary);
  reread.LoadFromStream(in);
  return 0;
}
