#pragma once
// The factory table: the record class for each id. An id that is not in the
// table gives a plain BaseRecord, written back byte for byte.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/records.h"

namespace xls::biff {

// Creates the record object of `id` owning `data`. FILEPASS fails with
// "File is password protected"; class constructors may refuse bad bodies.
std::unique_ptr<BaseRecord> CreateRecord(uint16_t id, RecordBody data);

// The constructor the table lists for `id` (nullptr for ids not in the table).
RecordCreator FindRecordCreator(uint16_t id);

}  // namespace xls::biff
