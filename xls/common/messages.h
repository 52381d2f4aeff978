/*
 * Holds the engine's error texts as compile-time constants and declares the functions that fill
 * their placeholders. The constants are inline, so files that include the header share one object
 * for each, and the views point at string literals, which last as long as the program. A text
 * without a placeholder can be used as it stands; one with placeholders goes through Format(),
 * which matches arguments by position alone. Reordering or adding a placeholder therefore means
 * changing the calls that use that text as well.
 */
#pragma once
// The engine's fixed messages, kept together. Texts with a placeholder are
// passed through Format() below ("%s" and "%d" are replaced in order, by fmt).

#include <string>
#include <string_view>

namespace xls::messages {

// Has no placeholder, so it suits code that knows only a buffer and not the file behind it;
// kFileIsInvalid is the form that takes the file's name.
inline constexpr std::string_view kFileInvalid = "Error reading Excel records. File invalid";
// Takes a single number, so the numeric Format() serves: with 12 the text reads "End of stream
// reached with 12 bytes left to read".
inline constexpr std::string_view kEndOfStream = "End of stream reached with %d bytes left to read";
inline constexpr std::string_view kInvalidOleStreamOperation = "Invalid OLE Stream operation on stream: \"%s\"";
inline constexpr std::string_view kNewStreamIoError = "New Stream IO Error";
inline constexpr std::string_view kFileIsInvalid = "The file \"%s\" is invalid";
// The same refusal, saying what the file is instead.
inline constexpr std::string_view kNotCompoundFile = "The file \"%s\" is invalid: it is not a compound file";
inline constexpr std::string_view kOldBiffFile =
    "The file \"%s\" is invalid: it is an Excel 2.x to 4.0 workbook (BIFF2 to BIFF4), a format this engine does not read";
inline constexpr std::string_view kNoWorkbookStream =
    "The file \"%s\" is invalid: the compound file holds no \"Workbook\" or \"Book\" stream";
inline constexpr std::string_view kCantDeleteRoot = "Can't delete root";
inline constexpr std::string_view kOutputStreamError = "Cannot write the compound file to its output stream";
inline constexpr std::string_view kInvalidExcelVersion = "Template file is saved with an invalid Excel version";

// Workbook globals and cell formats.
inline constexpr std::string_view kSheetNameExists = "Sheet name already exists: %s";
inline constexpr std::string_view kSheetNameNotFound = "Sheet name not found: %s";
inline constexpr std::string_view kSectionNotLoaded = "A section of the workbook is not loaded";
inline constexpr std::string_view kRangeSaveNotSupported = "Saving a range of a sheet is not supported";
inline constexpr std::string_view kCantDeleteSheetWithMacros = "Can't delete a sheet on a file containing macros";
// Takes the number given, then the lowest and the highest allowed. The numeric Format() would fill
// only the first of the three, so the numbers are passed as text: "5", "1", "3" end in "Must be
// between 1 and 3".
inline constexpr std::string_view kInvalidSheetNumber = "Sheet number \"%d\" invalid. Must be between %d and %d";
// The arguments are the index, the property, the low end and the high end, in that order. The dash
// between the last two is plain text: 1 and 8 read "1-8".
inline constexpr std::string_view kIndexOutOfRange = "The index \"%d\" of the property \"%s\" is not in the range %d-%d";
// The actual count comes first, then the limit. Swapped arguments would still format without an
// error and give a misleading text.
inline constexpr std::string_view kTooManyEntries = "Too many entries for this kind of record (%d out of a maximum of %d)";

// Record framing and shared strings. kInvalidRecordId carries the record id in hexadecimal.
inline constexpr std::string_view kPasswordProtected = "File is password protected";
inline constexpr std::string_view kWrongPassword = "Wrong password";
// Format() recognises only "%s" and "%d" and copies "%x" through unchanged, so the id cannot be
// filled in by that function.
inline constexpr std::string_view kInvalidRecordId = "Record with ID 0x%x is invalid";
inline constexpr std::string_view kMoreThanOneContinue = "Trying to add more than one CONTINUE record to the same record";
inline constexpr std::string_view kErrorReadingRecord = "Error reading record";
inline constexpr std::string_view kInvalidStringRecord = "Invalid String record";
inline constexpr std::string_view kStrLenLength = "StrLenLength should be 1 or 2";
// A char array, unlike the views above: it converts to const char* and ends in a zero byte, which
// the type string_view does not promise.
inline constexpr char kAssertRefsAboveZero[] = "Refs should be >0";
inline constexpr char kAssertSetupRecord[] = "Error in Setup Record";
inline constexpr char kAssertMarginRecord[] = "Error in Margin Record";

// Cell storage and worksheets.
inline constexpr std::string_view kInvalidRow = "Invalid Row (%d)";
// Format() prints the number as handed over. Since the engine counts from 0 and the facade from 1,
// the caller decides which of the two the reader sees.
inline constexpr std::string_view kInvalidColumn = "Invalid Column (%d)";
inline constexpr std::string_view kMissingRowRecord = "Missing ROW Record for row %d";
// The value goes in as it is. Placeholders are looked for in the pattern alone, so a cell text
// that itself holds "%s" or "{}" is not expanded again.
inline constexpr std::string_view kInvalidCellValue = "Invalid cell value: \"%s\"";
inline constexpr std::string_view kInvalidCellErrorCode = "Invalid cell error code: \"%s\"";
inline constexpr std::string_view kInvalidFormula = "Invalid formula: \"%s\"";

// Defined names, hyperlinks, comments and auto-filters.
inline constexpr std::string_view kInvalidRangeName = "Invalid name: \"%s\"";
inline constexpr std::string_view kRangeNameExists = "Name already exists: %s";
inline constexpr std::string_view kNameIsNotRange = "The name \"%s\" does not refer to a range of cells";
inline constexpr std::string_view kHyperLinkTooLong = "The hyperlink is too long";
inline constexpr std::string_view kHyperLinkNoTarget = "The hyperlink has no target";
inline constexpr std::string_view kInvalidCellRange = "Invalid cell range";
inline constexpr std::string_view kNoAutoFilter = "The sheet has no auto-filter";
inline constexpr std::string_view kCommentTooLong = "The comment is too long";
inline constexpr std::string_view kDrawingNotSupported = "Adding a comment to this drawing is not supported";

// Workbook facade.
inline constexpr std::string_view kCantWriteToFile = "Can't write to file \"%s\". Check it is not in use by another user";
inline constexpr std::string_view kCantFindFile = "Can't find the file \"%s\"";
// Gives the name only; kCantCreateFile also carries the system's reason and so needs two
// arguments.
inline constexpr std::string_view kCantOpenFile = "Can't open the file \"%s\"";
// A file the system could not create or complete: its name, then the system's own error text.
inline constexpr std::string_view kCantCreateFile = "Can't create file \"%s\": %s";
inline constexpr std::string_view kSelectVisibleSheet = "To save this file, you must select a visible sheet";
inline constexpr std::string_view kNoVisibleSheets = "There are not visible sheets on the file";
inline constexpr std::string_view kWorkbookNotLoaded = "The workbook is not loaded";

// Sheets, cells and layout beyond the export road.
inline constexpr std::string_view kCantDeleteLastSheet = "Can't delete the last sheet of a workbook";
inline constexpr std::string_view kDeletedSheetNameClash =
    "Can't delete the sheet: one of its names is also a workbook name";
inline constexpr std::string_view kNotAWorksheet = "The active sheet is not a worksheet";
inline constexpr std::string_view kMergedRangesOverlap = "Merged ranges can't overlap";
inline constexpr std::string_view kTooManyMergedRanges = "Too many merged ranges on the sheet";
inline constexpr std::string_view kSettingNotKept = "The sheet has no record to keep the setting \"%s\"";
inline constexpr std::string_view kPicturesNotSupported = "Pictures are not supported";
inline constexpr std::string_view kClipboardNotSupported = "The clipboard is not supported";
inline constexpr std::string_view kChartRangesNotSupported = "Refreshing chart ranges is not supported";
// The value must be passed as text: the numeric Format() takes a whole number, so 0.05 would be
// cut to 0. The limits are part of the text and have to be edited here if the accepted range
// changes.
inline constexpr std::string_view kAutofitAdjustment = "The auto-fit adjustment \"%s\" is not in the range 0.1-10";
inline constexpr std::string_view kBoundsNotSet = "The column bounds are not set";
inline constexpr std::string_view kNoBlockPrepared = "No block of cells is prepared";
// The order is the same as in kTooManyEntries: the actual count, then the maximum.
inline constexpr std::string_view kBlockTooLarge = "The block of cells is too large (%d values out of a maximum of %d)";
inline constexpr std::string_view kEndSheetWithoutBegin = "EndSheet without BeginSheet";

// Grid export.
inline constexpr std::string_view kNoGridAssigned = "There is no grid assigned to this component";
inline constexpr char kAssertGridNotNil[] = "Grid can't be nil";

// Replaces each "%s" or "%d" of `pattern` with the next argument, in order.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);
// Fills the first placeholder only, whether it is "%s" or "%d"; further ones stay in the result as
// written. With kMissingRowRecord and 12 it gives "Missing ROW Record for row 12".
std::string Format(std::string_view pattern, long long number);

}  // namespace xls::messages
