// Opening workbook streams of every kind the loader tells apart: protected
// by a FILEPASS (XOR obfuscation, RC4, RC4 through CryptoAPI) and decrypted,
// old formats refused, under the stream names "Workbook" and "Book". Byte 0
// picks the stream name (bit 0) and the password given (bit 1: none, so the
// default password alone, else "fuzz"); the rest is the stream, put into a
// compound file. A workbook that loads must save and read its own output
// back. Any exception but XlsError, a crash, a hang or a sanitizer report is
// a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/save_and_reread.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/ole2/compound_file.h"
#include "xls/ole2/empty_workbook.h"

namespace {

std::string CompoundFileWith(const uint8_t* data, size_t size, const char* stream_name) {
  const auto bytes = xls::ole2::EmptyWorkbookBytes();
  xls::ole2::CompoundFile file(std::make_unique<std::istringstream>(
      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::ios::binary));
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  file.PrepareForWrite(out, "Workbook", {}, stream_name);
  file.WriteRaw(data, size);
  file.Close();
  return std::move(out).str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string container = CompoundFileWith(data + 1, size - 1, (flags & 1) != 0 ? "Book" : "Workbook");
  xls::facade::XlsDocument document;
  document.Connect();
  try {
    std::istringstream in(container, std::ios::binary);
    document.LoadFromStream(in, (flags & 2) != 0 ? "fuzz" : "");
  } catch (const xls::XlsError&) {
    return 0;
  }
  fuzz::SaveAndReread(document, [](xls::facade::XlsDocument& d) { d.GetCellValue(1, 1); });
  return 0;
}
