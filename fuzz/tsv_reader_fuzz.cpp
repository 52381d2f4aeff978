// The table reader of `xlstool from-tsv` and the export behind it on
// arbitrary text: the first byte says whether the first line holds titles,
// the rest is the file. The export either writes a workbook, which must load
// again, or raises XlsError; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch_folder.h"
#include "tools/xlstool/tsv_grid.h"
#include "xls/common/xls_error.h"
#include "xls/export/grid_excel_export.h"
#include "xls/facade/xls_document.h"

namespace {

// One folder per fuzzing process, so that parallel runs do not share the file.
const std::filesystem::path& ExportFolder() {
  static const fuzz::ScratchFolder folder("tsv_reader_fuzz");
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool header = data[0] & 1;
  xlstool::TsvGrid grid(std::string(reinterpret_cast<const char*>(data + 1), size - 1), header);
  xls::exporter::GridExcelExporter exporter;
  exporter.SetGrid(&grid);
  exporter.Options().ExportHeader = header;
  exporter.SetExportDirectory(ExportFolder());
  try {
    exporter.XLSExport("out.xls", nullptr, "", -1, 1, xls::exporter::InsertMode::Clear);
  } catch (const xls::XlsError&) {
    return 0;
  }
  // What the export wrote must read again.
  xls::facade::XlsDocument document;
  document.Connect();
  std::ifstream in(exporter.ExportPath("out.xls"), std::ios::binary);
  document.LoadFromStream(in);
  return 0;
}
