#pragma once
// Body-size check shared by the cell record classes: a loaded record too
// short for its fields is refused with "Record with ID 0x%x is invalid".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xls/biff/record_body.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

[[noreturn]] inline void ThrowInvalidRecord(uint16_t id) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(id));
  std::string text(messages::kInvalidRecordId);
  text.replace(text.find("%x"), 2, hex);
  throw XlsError(text);
}

// Returns `data` unchanged when it holds at least `min_size` bytes.
inline RecordBody CheckedBody(uint16_t id, RecordBody data, size_t min_size) {
  if (data.size() < min_size) ThrowInvalidRecord(id);
  return data;
}

}  // namespace xls::biff
