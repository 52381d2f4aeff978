// The parts of the API the engine does not offer. Each says so with a fixed
// message instead of doing nothing.
#include <string>
#include <vector>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

[[noreturn]] void Fail(std::string_view message) { throw XlsError(std::string(message)); }

}  // namespace

int XlsDocument::GetPicturesCount() { Fail(messages::kPicturesNotSupported); }
void XlsDocument::AddImage(int, int, const std::vector<uint8_t>&) { Fail(messages::kPicturesNotSupported); }
void XlsDocument::DeleteImage(int) { Fail(messages::kPicturesNotSupported); }
void XlsDocument::CopyToClipboard() { Fail(messages::kClipboardNotSupported); }
void XlsDocument::PasteFromClipboard(int, int) { Fail(messages::kClipboardNotSupported); }
void XlsDocument::RefreshChartRanges() { Fail(messages::kChartRangesNotSupported); }

// Pivot tables are kept as loaded and computed by the program that opens the file.
void XlsDocument::RefreshPivotTables() { LoadedWorkbook(); }

}  // namespace xls::facade
