#pragma once
// The style sheet and script that every page uses, served by the server
// itself, and the names of the form fields they agree on with it.
#include <string_view>

namespace web {

inline constexpr std::string_view kEventPath = "/event";
inline constexpr std::string_view kStyleSheetPath = "/static/wr.css";
inline constexpr std::string_view kScriptPath = "/static/wr.js";
inline constexpr std::string_view kTokenField = "_t";
inline constexpr std::string_view kPageField = "_p";
// Cookie that changes whenever a file is answered: the page script watches it
// to end its loading indicator, as a download leaves the page in place.
inline constexpr std::string_view kDownloadCookie = "wr_dl";

std::string_view StyleSheet();
std::string_view Script();
// The paths with a content version, so browsers may cache them for long.
std::string_view StyleSheetUrl();
std::string_view ScriptUrl();

}  // namespace web
