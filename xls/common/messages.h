#pragma once
// The engine's fixed messages, kept together. Texts with a placeholder are
// passed through Format() below ("%s" and "%d" are replaced in order).

#include <string>
#include <string_view>

namespace xls::messages {

inline constexpr std::string_view kFileInvalid = "Error reading Excel records. File invalid";
inline constexpr std::string_view kEndOfStream = "End of stream reached with %d bytes left to read";
inline constexpr std::string_view kInvalidOleStreamOperation = "Invalid OLE Stream operation on stream: \"%s\"";
inline constexpr std::string_view kNewStreamIoError = "New Stream IO Error";
inline constexpr std::string_view kInvalidExcelVersion = "Template file is saved with an invalid Excel version";

// Workbook globals and cell formats.
inline constexpr std::string_view kSheetNameExists = "Sheet name already exists: %s";
inline constexpr std::string_view kSheetNameNotFound = "Sheet name not found: %s";
inline constexpr std::string_view kSectionNotLoaded = "A section of the workbook is not loaded";
inline constexpr std::string_view kCantDeleteSheetWithMacros = "Can't delete a sheet on a file containing macros";
inline constexpr std::string_view kInvalidSheetNumber = "Sheet number \"%d\" invalid. Must be between %d and %d";
inline constexpr std::string_view kIndexOutOfRange = "The index \"%d\" of the property \"%s\" is not in the range %d-%d";
inline constexpr std::string_view kTooManyEntries = "Too many entries for this kind of record (%d out of a maximum of %d)";

// Replaces each "%s" or "%d" of `pattern` with the next argument, in order.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);
std::string Format(std::string_view pattern, long long number);

}  // namespace xls::messages
