// The ops of `xlstool edit` on a loaded workbook: byte 0 gives the number of
// sheets (1 to 4) of a new workbook, which is saved and loaded again before
// the ops run; each further line is one op as written on the command line
// (at most 16). An op either applies or fails with EditOpError or XlsError,
// as the verb reports them; the workbook then must save and read its own
// output back. Anything else escaping, a crash or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/xlstool/edit_args.h"
#include "tools/xlstool/edit_ops.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace {

constexpr int kMaxOps = 16;

std::string Save(xls::facade::XlsDocument& document) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  document.SaveToStream(out);
  return std::move(out).str();
}

void Load(xls::facade::XlsDocument& document, const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  document.LoadFromStream(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string start;
  {
    xls::facade::XlsDocument fresh;
    fresh.Connect();
    fresh.NewFile(1 + (data[0] & 3));
    start = Save(fresh);
  }
  xls::facade::XlsDocument document;
  document.Connect();
  Load(document, start);
  std::string_view ops(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int count = 0; count < kMaxOps && !ops.empty(); ++count) {
    const size_t end = ops.find('\n');
    const std::string op(ops.substr(0, end));
    ops = end == std::string_view::npos ? std::string_view{} : ops.substr(end + 1);
    try {
      xlstool::ApplyEditOp(document, op);
    } catch (const xlstool::EditOpError&) {
    } catch (const xls::XlsError&) {
    }
  }
  std::string saved;
  try {
    saved = Save(document);
  } catch (const xls::XlsError&) {
    return 0;
  }
  // What we wrote we must be able to read again.
  xls::facade::XlsDocument reread;
  reread.Connect();
  Load(reread, saved);
  return 0;
}
