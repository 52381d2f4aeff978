#pragma once
// Catches sector chains that loop: a chain holds each sector once, so a walk
// that meets a sector a second time is going round in circles (a damaged
// file, or a truncated one whose FAT reads as zeros). Also catches links that
// leave the table.

#include <cstdint>
#include <string>
#include <vector>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::ole2 {

class ChainGuard {
 public:
  // A guard for chains through a table of `table_size` entries.
  explicit ChainGuard(size_t table_size) : seen_(table_size, false) {}

  // Records that the walk reached `sect`; throws "Error reading Excel
  // records. File invalid" when it lies outside the table or was reached before.
  void Visit(uint32_t sect) {
    if (sect >= seen_.size() || seen_[sect]) ThrowFileInvalid();
    seen_[sect] = true;
  }

 private:
  std::vector<bool> seen_;
};

}  // namespace xls::ole2
