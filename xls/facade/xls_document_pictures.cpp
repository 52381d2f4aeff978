// Pictures: not offered. Each operation says so with the fixed message the
// other picture operations give, instead of doing nothing.
#include <string>
#include <vector>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

[[noreturn]] void FailPictures() { throw XlsError(std::string(messages::kPicturesNotSupported)); }

}  // namespace

std::string XlsDocument::GetPictureName(int, int) { FailPictures(); }
void XlsDocument::AssignPicture(int, const std::string&, const std::vector<uint8_t>&) { FailPictures(); }
void XlsDocument::AssignPicture(int, int, const std::vector<uint8_t>&) { FailPictures(); }
void XlsDocument::AssignPictureProperties(int, int, int, int, int) { FailPictures(); }
std::vector<uint8_t> XlsDocument::GetPicture(int, int) { FailPictures(); }
void XlsDocument::ClearImage() { FailPictures(); }

}  // namespace xls::facade
