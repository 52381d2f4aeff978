// Opens arbitrary bytes as a compound file, reads its "Workbook" stream and
// writes a copy: any input must end in XlsError or success, never a crash,
// a hang or a read outside the buffer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/ole2/compound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    std::istringstream in(bytes);
    xls::ole2::Ole2File file(in);
    file.SelectStream("Workbook");
    std::vector<uint8_t> buffer(8224);
    // Bounded: a damaged size may claim gigabytes the file cannot hold.
    for (int i = 0; i < 4096 && !file.Eof(); ++i) {
      const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), file.Length() - file.Position());
      file.ReadMem(buffer.data(), static_cast<int32_t>(n));
    }
  } catch (const xls::XlsError&) {
  }
  try {
    std::istringstream in(bytes);
    std::ostringstream out;
    xls::ole2::Ole2File file(in);
    file.PrepareForWrite(out, "Workbook", {});
    file.WriteRaw(data, std::min<size_t>(size, 10000));
    file.Close();
  } catch (const xls::XlsError&) {
  }
  return 0;
}
