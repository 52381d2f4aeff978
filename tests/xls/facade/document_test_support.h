// What the facade's tests share: a document saved to bytes and loaded back,
// and the message of the engine error an action raises.
#ifndef TESTS_XLS_FACADE_DOCUMENT_TEST_SUPPORT_H_
#define TESTS_XLS_FACADE_DOCUMENT_TEST_SUPPORT_H_

#include <sstream>
#include <string>
#include <utility>

#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {

inline std::string SaveToBytes(XlsDocument& document) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  document.SaveToStream(out);
  return std::move(out).str();
}

inline void LoadBytes(XlsDocument& document, const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  document.LoadFromStream(in);
}

// Saves the document and loads what it wrote, as a reader of the file would.
inline void Reload(XlsDocument& document) { LoadBytes(document, SaveToBytes(document)); }

// Runs `action` and returns the message of the XlsError it raises ("" when none).
template <typename F>
std::string ErrorOf(F&& action) {
  try {
    action();
  } catch (const XlsError& e) {
    return e.what();
  }
  return "";
}

}  // namespace xls::facade

#endif  // TESTS_XLS_FACADE_DOCUMENT_TEST_SUPPORT_H_
