/*
 * Checks at construction that the body reaches the end of the options word, 8 + 2 = 10 bytes.
 */
#include "xls/biff/col_info_record.h"

#include "xls/biff/cell_record_checks.h"

namespace xls::biff {

ColInfoRecord::ColInfoRecord(uint16_t id, RecordBody data)
    : BaseRecord(id, CheckedBody(id, std::move(data), kOptionsOffset + 2)) {}

std::unique_ptr<BaseRecord> ColInfoRecord::DoCopyTo() const { return std::make_unique<ColInfoRecord>(*this); }

}  // namespace xls::biff
