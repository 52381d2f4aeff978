#pragma once
// Body-size check shared by the cell record classes: a loaded record too
// short for its fields is refused with "Record with ID 0x%x is invalid".

#include <cstdint>
#include <vector>

#include "xls/biff/record_body.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

// Returns `data` unchanged when it holds at least `min_size` bytes.
inline RecordBody CheckedBody(uint16_t id, RecordBody data, size_t min_size) {
  if (data.size() < min_size) ThrowInvalidRecord(id);
  return data;
}

}  // namespace xls::biff
