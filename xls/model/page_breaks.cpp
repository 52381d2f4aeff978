/*
 * Converts page break records to a vector of breaks and back, with the same code for both kinds,
 * since the caller supplies the list and the record id. Reading accepts several records, but
 * writing leaves at most one.
 */
#include "xls/model/page_breaks.h"

#include <algorithm>
#include <memory>

#include "xls/biff/record_factory.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"

namespace xls::model {

std::vector<PageBreak> ReadPageBreaks(const biff::BaseRecordList& list) {
  std::vector<PageBreak> breaks;
  for (int i = 0; i < list.Count(); ++i) {
    const auto body = list[i]->Body();
    const size_t count = GetU16(body, 0);
    // Two breaks need 2 + 2 * 6 = 14 bytes; a longer body is accepted and its tail ignored.
    if (2 + count * 6 > body.size()) ThrowFileInvalid();
    for (size_t k = 0; k < count; ++k) {
      const size_t at = 2 + k * 6;
      breaks.push_back({GetU16(body, at), GetU16(body, at + 2), GetU16(body, at + 4)});
    }
  }
  return breaks;
}

void WritePageBreaks(biff::BaseRecordList& list, uint16_t id, std::vector<PageBreak> breaks) {
  // Sorts the function's own copy; breaks with equal positions may end up in either order.
  std::sort(breaks.begin(), breaks.end(), [](const PageBreak& a, const PageBreak& b) { return a.position < b.position; });
  std::unique_ptr<biff::BaseRecord> record;
  if (!breaks.empty()) {
    std::vector<uint8_t> body(2 + breaks.size() * 6);
    PutU16(body.data(), static_cast<uint16_t>(breaks.size()));
    for (size_t k = 0; k < breaks.size(); ++k) {
      uint8_t* p = body.data() + 2 + k * 6;
      PutU16(p, breaks[k].position);
      PutU16(p + 2, breaks[k].first);
      PutU16(p + 4, breaks[k].last);
    }
    record = biff::CreateRecord(id, biff::RecordBody(body));
  }
  // The old records go only after the new one is built, so an exception while building it leaves
  // the list as it was.
  list.Clear();
  if (record) list.Add(std::move(record));
}

}  // namespace xls::model
