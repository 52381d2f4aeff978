#pragma once
// Where the records of a sheet's section go while it is read: the table that
// Sheet::ReadSection follows. A worksheet routes cells, notes, ranges and the
// drawing to their lists; a kept sheet (chart, any other kind) keeps every
// record in one list.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "xls/biff/records.h"

namespace xls::model {

struct SectionRoutes {
  using Take = std::function<void(std::unique_ptr<biff::BaseRecord>)>;

  // Records of a listed id go to their entry.
  std::unordered_map<uint16_t, Take> by_id;
  // Every other record.
  Take otherwise;
  // A BOF inside the section (an embedded substream); without one the file
  // is refused.
  Take on_bof;
  // Asked first about every record but BOF: takes it and returns true, or
  // leaves it to the table.
  std::function<bool(std::unique_ptr<biff::BaseRecord>&)> claim;
};

}  // namespace xls::model
