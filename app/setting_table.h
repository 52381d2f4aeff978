#pragma once
// The table of every setting: section and key of the settings file,
// environment variable, flag, range and the member of Settings it fills.
#include <span>

#include "app/setting_descriptor.h"

namespace app {

// Every setting, grouped by section in the order the help and
// DescribeSettings show them.
std::span<const SettingDescriptor> SettingTable();

}  // namespace app
