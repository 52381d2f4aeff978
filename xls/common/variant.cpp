/*
 * Maps error codes to string literals, so a returned view never dangles; a value outside the
 * enumerators falls past the switch.
 */
#include "xls/common/variant.h"

namespace xls {

std::string_view ErrorText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kNull: return "#NULL!";
    case ErrorCode::kDiv0: return "#DIV/0!";
    case ErrorCode::kValue: return "#VALUE!";
    case ErrorCode::kRef: return "#REF!";
    case ErrorCode::kName: return "#NAME?";
    case ErrorCode::kNum: return "#NUM!";
    case ErrorCode::kNA: return "#N/A";
  }
  return "#N/A";
}

}  // namespace xls
