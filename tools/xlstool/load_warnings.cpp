/*
 * Writes the document's load warnings to standard error, tagged with verb and file, keeping them
 * out of standard output.
 */
#include "tools/xlstool/load_warnings.h"

#include <cstdio>

namespace xlstool {

void PrintLoadWarnings(const char* verb, const std::string& file, const xls::facade::XlsDocument& document) {
  for (const std::string& left_out : document.LoadWarnings()) {
    std::fprintf(stderr, "xlstool %s: %s: left out: %s\n", verb, file.c_str(), left_out.c_str());
  }
}

}  // namespace xlstool
