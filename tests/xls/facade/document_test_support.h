// What the facade's tests share: a document saved to bytes and loaded back,
// and the message of the engine error an action raises.
#ifndef TESTS_XLS_FACADE_DOCUMENT_TEST_SUPPORT_H_
#define TESTS_XLS_FACADE_DOCUMENT_TEST_SUPPORT_H_

#include <filesystem>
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

// The same, on the sheet that was active before.
inline void ReloadKeepingActiveSheet(XlsDocument& document) {
  const int active = document.ActiveSheet();
  Reload(document);
  document.SetActiveSheet(active);
}

// Opens a workbook of the shared corpus; false when it is not there.
inline bool OpenCorpusFile(XlsDocument& document, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(WR_CORPUS_DIR) / name;
  if (!std::filesystem::exists(path)) return false;
  document.OpenFile(path.string());
  return true;
}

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
