// The workbook-globals loader on arbitrary record streams. The input is the
// body of a globals section (a valid globals BOF is put in front, so the
// fuzzer spends its time on the records). Loading either works or raises
// XlsError; a loaded section is then used the way the export uses it, must
// write exactly TotalSize bytes and must load again from its own output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "xls/biff/records.h"
#include "xls/common/xls_error.h"
#include "xls/model/sst.h"
#include "xls/model/workbook_globals.h"
#include "xls/common/byte_stream.h"

namespace {

void Load(const std::vector<uint8_t>& stream, xls::model::WorkbookGlobals& globals) {
  xls::MemoryReader reader(stream);
  xls::biff::RecordHeader header = xls::biff::ReadRecordHeader(reader);
  std::unique_ptr<xls::biff::BaseRecord> bof = xls::biff::ReadRecord(reader, header);
  xls::model::SST unused;
  globals.LoadFromStream(reader, header, std::move(bof), unused);
}

std::vector<uint8_t> SaveChecked(xls::model::WorkbookGlobals& globals) {
  const int64_t expected = globals.TotalSize();
  xls::MemoryWriter writer;
  globals.SaveToStream(writer);
  if (static_cast<int64_t>(writer.bytes().size()) != expected) std::abort();  // sizes must match the writing
  return writer.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> stream = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  stream.insert(stream.end(), data, data + size);

  xls::model::WorkbookGlobals globals;
  try {
    Load(stream, globals);
  } catch (const xls::XlsError&) {
    return 0;
  }
  std::vector<uint8_t> saved;
  try {
    const int xf_count = globals.XF().Count();
    for (int i = 0; i < xf_count && i < 64; ++i) globals.GetFormatList(i);
    globals.GetUsedPaletteColors();
    xls::CellFormat fmt = globals.GetFormatList(15);
    fmt.Format = "0.000";
    fmt.Font.Name = "SimSun";
    globals.AddFormat(fmt);
    globals.SetColorPalette(10, 0x123456);
    globals.SetActiveSheet(0);
    if (globals.SheetCount() > 0) {
      globals.SetSheetName(0, "Sheet/1");
      globals.SheetSetOffset(0, static_cast<uint32_t>(globals.TotalSize()));
    }
    globals.sst().FixRefs();
    saved = SaveChecked(globals);
  } catch (const xls::XlsError&) {
    return 0;
  }
  xls::model::WorkbookGlobals again;
  try {
    Load(saved, again);
  } catch (const xls::XlsError&) {
    std::abort();  // what we wrote we must read again
  }
  return 0;
}
