/*
 * Copies the record as its own type through the base interface.
 */
#include "xls/biff/record_1904.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> Record1904::DoCopyTo() const { return std::make_unique<Record1904>(*this); }

}  // namespace xls::biff
