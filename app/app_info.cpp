/*
 * Supplies the banner as a view of a string literal, valid for the whole run.
 */
#include "app/app_info.h"

namespace app {

std::string_view AppBanner() { return "Web Application (MyApp) 1.0.0"; }

}  // namespace app
