/*
 * Throws the engine's fixed messages as XlsError, filling in the record id where needed.
 */
#include "xls/common/xls_error.h"

#include <cstdio>

#include "xls/common/messages.h"

namespace xls {

void ThrowFileInvalid() { throw XlsError(std::string(messages::kFileInvalid)); }

void ThrowInvalidRecord(uint16_t id) {
  // Room for four digits, the most a 16-bit id needs, and the terminator.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(id));
  std::string text(messages::kInvalidRecordId);
  text.replace(text.find("%x"), 2, hex);
  throw XlsError(text);
}

}  // namespace xls
