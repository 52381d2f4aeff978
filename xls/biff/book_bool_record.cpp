/*
 * Copies a BOOKBOOL record as its own type behind a BaseRecord pointer.
 */
#include "xls/biff/book_bool_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> BookBoolRecord::DoCopyTo() const { return std::make_unique<BookBoolRecord>(*this); }

}  // namespace xls::biff
