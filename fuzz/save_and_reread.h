#pragma once
// The end of the whole-workbook targets: every sheet is visited the way the
// export does, then the workbook is saved; a refusal (XlsError) there is
// fine, but what was saved must load again, or the fuzzer reports it.
#include <sstream>
#include <string>
#include <utility>

#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace fuzz {

template <typename TouchSheet>
void SaveAndReread(xls::facade::XlsDocument& document, TouchSheet touch_sheet) {
  std::string saved;
  try {
    for (int sheet = 1; sheet <= document.SheetCount(); ++sheet) {
      document.SetActiveSheet(sheet);
      touch_sheet(document);
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    document.SaveToStream(out);
    saved = std::move(out).str();
  } catch (const xls::XlsError&) {
    return;
  }
  xls::facade::XlsDocument reread;
  reread.Connect();
  std::istringstream in(saved, std::ios::binary);
  reread.LoadFromStream(in);
}

}  // namespace fuzz
