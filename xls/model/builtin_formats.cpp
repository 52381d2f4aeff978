/*
 * Supplies the text of the built-in number formats. Most ids read straight from a fixed table,
 * while the two short-date ids first try a text built from the host's date pattern and separators.
 * Only when that pattern yields no order does the table entry for those ids apply.
 */
#include "xls/model/builtin_formats.h"

#include <array>
#include <cctype>

#include "xls/model/locale_settings.h"

namespace xls::model {
namespace {

// Ids without a text here (0, 5-8, 23-36, 41-44) are empty. 14 and 22 are the
// fall-backs when the locale's short date pattern gives no order.
constexpr std::array<std::string_view, kBuiltInFormatCount> kBuiltIn = {
    "",                                  // 0
    "0",                                 // 1
    "0.00",                              // 2
    "#,##0",                             // 3
    "#,##0.00",                          // 4
    "", "", "", "",                      // 5-8
    "0%",                                // 9
    "0.00%",                             // 10
    "0.00E+00",                          // 11
    "?/?",                               // 12
    "# ?\?/??",                          // 13 (escaped: not a trigraph)
    "mm/dd/YYYY",                        // 14
    "DD-MMM-YY",                         // 15
    "DD-MMM",                            // 16
    "MMM-YY",                            // 17
    "h:mm AM/PM",                        // 18
    "h:mm:ss AM/PM",                     // 19
    "hh:mm",                             // 20
    "hh:mm:ss",                          // 21
    "mm/dd/YYYY hh:mm",                  // 22
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",  // 23-36
    "#,##0 _$;-#,##0 _$",                // 37
    "#,##0 _$;[Red]-#,##0 _$",           // 38
    "#,##0.00 _$;-#,##0.00 _$",          // 39
    "#,##0.00 _$;[Red]-#,##0.00 _$",     // 40
    "", "", "", "",                      // 41-44
    "mm:ss",                             // 45
    "[h]:mm:ss",                         // 46
    "mm:ss,0",                           // 47
    "##0.0E+0",                          // 48
    "@",                                 // 49
};

// Texts of ids 14 and 22 from the process-wide locale copy (empty: use the fall-back).
std::string LocaleBuiltInDateFormat(bool with_time) {
  const LocaleSettings& locale = GetLocaleSettings();
  return LocaleDateFormat(locale.short_date_format, locale.date_separator, locale.time_separator, with_time);
}

}  // namespace

// Only the order of the parts is taken from the pattern; its own separators and digit counts are
// ignored. The pattern "d.M.yy" with separator "/" starts with d and gives "dd/mm/YYYY", and
// with_time and ":" extend that to "dd/mm/YYYY hh:mm".
std::string LocaleDateFormat(std::string_view short_date_pattern, std::string_view date_separator,
                             std::string_view time_separator, bool with_time) {
  const std::string sep(date_separator);
  std::string date;
  for (char c : short_date_pattern) {
    // The cast matters because tolower is undefined for negative char values other than EOF.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == 'y') {
      date = "YYYY" + sep + "mm" + sep + "dd";
    } else if (lower == 'm') {
      date = "mm" + sep + "dd" + sep + "YYYY";
    } else if (lower == 'd') {
      date = "dd" + sep + "mm" + sep + "YYYY";
    } else {
      // Skips the break below, so the scan goes on until the first y, m or d.
      continue;
    }
    break;
  }
  // Leaves before the time is added, so that the caller sees an empty text and uses its fall-back.
  if (date.empty()) return date;
  if (with_time) date += " hh" + std::string(time_separator) + "mm";
  return date;
}

// The range check must precede the table access, as ids may come from outside 0 to 49; 50 already
// returns the empty text.
std::string BuiltInFormat(int id) {
  if (id < 0 || id >= kBuiltInFormatCount) return {};
  if (id == 14 || id == 22) {
    const std::string text = LocaleBuiltInDateFormat(id == 22);
    if (!text.empty()) return text;
  }
  return std::string(kBuiltIn[id]);
}

}  // namespace xls::model
