#pragma once
// Names of BIFF8 record ids, for listings.

#include <cstdint>
#include <string_view>

namespace xlstool {

// The record's name ("BOF", "XF", ...), or an empty view for an id not in the table.
std::string_view RecordName(uint16_t id);

}  // namespace xlstool
