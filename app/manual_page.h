#pragma once
// The program's manual page (roff, section 8), written from the settings
// table that --help also reads, so that the two cannot drift apart. The
// build writes it with `weekly-report --manual`.
#include <string>

namespace app {

std::string ManualPage();

}  // namespace app
