/*
 * Translates between one-byte error codes and their texts by scanning one small table in either
 * direction; the first match wins.
 */
#include "xls/formula/error_codes.h"

namespace xls::formula {

namespace {

struct ErrorCode {
  uint8_t code;
  std::string_view text;
};

constexpr ErrorCode kErrors[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
                                 {0x1D, "#NAME?"},  {0x24, "#NUM!"},   {0x2A, "#N/A"}};

}  // namespace

std::string_view ErrorCodeText(uint8_t code) {
  for (const ErrorCode& error : kErrors) {
    if (error.code == code) return error.text;
  }
  return kErrors[0].text;
}

int ErrorCodeOf(std::string_view text) {
  for (const ErrorCode& error : kErrors) {
    if (error.text.size() == text.size()) {
      bool same = true;
      for (size_t i = 0; i < text.size(); ++i) {
        const char a = error.text[i];
        const char b = text[i];
        // The typed text may be in lower case, the table may not: 'n' is 110, and 110 - 32 is 78,
        // the table's 'N'.
        if (a != b && !(b >= 'a' && b <= 'z' && a == b - 32)) same = false;
      }
      if (same) return error.code;
    }
  }
  return -1;
}

}  // namespace xls::formula
