#pragma once
// What a load left out of a workbook (an Excel 5.0/95 file's charts,
// drawings, names and the like), one line each on standard error.
#include <string>

#include "xls/facade/xls_document.h"

namespace xlstool {

void PrintLoadWarnings(const char* verb, const std::string& file, const xls::facade::XlsDocument& document);

}  // namespace xlstool
