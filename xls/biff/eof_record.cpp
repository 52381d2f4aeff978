/*
 * Copies the record as its concrete type behind a base pointer.
 */
#include "xls/biff/eof_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> EOFRecord::DoCopyTo() const { return std::make_unique<EOFRecord>(*this); }

}  // namespace xls::biff
