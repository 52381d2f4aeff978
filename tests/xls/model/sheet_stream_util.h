#pragma once
// Helpers of the worksheet tests: building record streams by hand, reading
// the workbook stream of a real file, and splitting written bytes into records.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/xls/hex_bytes.h"
#include "xls/biff/records.h"
#include "xls/model/sheet.h"
#include "xls/model/sst.h"

namespace xls::model::testing {

using Bytes = std::vector<uint8_t>;

using test_support::Hex;
// One record: header and body.
Bytes Record(uint16_t id, const Bytes& body);
Bytes Record(uint16_t id, const std::string& hex_body);
Bytes Concat(std::initializer_list<Bytes> parts);

struct WrittenRecord {
  uint16_t id;
  Bytes body;
  friend bool operator==(const WrittenRecord&, const WrittenRecord&) = default;
  friend bool operator<(const WrittenRecord& a, const WrittenRecord& b) {
    return a.id != b.id ? a.id < b.id : a.body < b.body;
  }
};
std::vector<WrittenRecord> SplitRecords(std::span<const uint8_t> bytes);

// The "Workbook" stream of a compound file.
Bytes WorkbookStream(std::span<const uint8_t> file);
Bytes ReadFile(const std::string& path);

// A sheet read from a workbook stream, with the bytes it was read from.
struct LoadedSheet {
  uint16_t bof_type = 0;
  Bytes original;
  std::unique_ptr<Sheet> sheet;
};

// Loads the shared strings of the globals into `sst` and every sheet after them.
std::vector<LoadedSheet> LoadSheets(const Bytes& stream, SST& sst);

// Loads one sheet from `bytes` (starting with its BOF) into `sheet`.
void LoadSheet(const Bytes& bytes, Sheet& sheet, SST& sst);

}  // namespace xls::model::testing
