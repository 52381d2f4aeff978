/*
 * Clones a STYLE record through its copy constructor, keeping its own type.
 */
#include "xls/biff/style_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> StyleRecord::DoCopyTo() const { return std::make_unique<StyleRecord>(*this); }

}  // namespace xls::biff
