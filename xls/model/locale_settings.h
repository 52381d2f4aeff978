#pragma once
// The process-wide, read-only copy of the locale's format settings that the
// workbook model uses: the typed cell text conversion (number, currency and
// date-time reading) and the built-in date formats 14 and 22.
//
// The copy is made once, on first use, in a thread-safe way, from the
// process's default locale (the environment's LC_* / LANG names). A category
// that runs in the C/POSIX locale takes the usual settings of a Chinese (PRC)
// desktop instead, which are also the member defaults below. The server can
// replace the copy once at start (SetLocaleSettingsOverride); tests swap it
// for a scope (ScopedLocaleSettings). All texts are UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace xls::model {

struct LocaleSettings {
  std::string currency_string = "\xC2\xA5";  // "¥"
  int currency_format = 0;                   // 0 "¥1", 1 "1¥", 2 "¥ 1", 3 "1 ¥"
  int negative_currency_format = 2;          // 0 to 15, the Windows numbering ("¥-1")
  int currency_decimals = 2;
  std::string thousand_separator = ",";
  std::string decimal_separator = ".";
  std::string date_separator = "/";
  std::string time_separator = ":";
  std::string short_date_format = "yyyy/M/d";  // a number-format pattern (y, M, d)
  std::string short_time_format = "H:mm";     // a number-format pattern (H/h, mm, ss, AM/PM)
  std::string time_am_string = "\xE4\xB8\x8A\xE5\x8D\x88";  // "上午"
  std::string time_pm_string = "\xE4\xB8\x8B\xE5\x8D\x88";  // "下午"

  bool operator==(const LocaleSettings&) const = default;
};

// The order of day, month and year in a short date pattern.
enum class DateOrder { kYearMonthDay, kMonthDayYear, kDayMonthYear };

// The order given by the first of the letters y, m, d (either case) in
// `pattern`; none when it holds none of them.
std::optional<DateOrder> DateOrderOf(std::string_view pattern);

// The settings in force for this process. The first call fills the copy
// (from the override, else from the default locale); later calls only read.
// The reference stays valid for the life of the process.
const LocaleSettings& GetLocaleSettings();

// Replaces the process-wide copy. Meant to be called once at start, before
// any export; settings handed out earlier stay valid but are no longer used.
void SetLocaleSettingsOverride(const LocaleSettings& settings);

// Reads the settings of the named locale ("" = the environment's default,
// category by category), falling back to the member defaults for every
// category that is C/POSIX or cannot be loaded.
LocaleSettings ReadLocaleSettings(const char* locale_name);

// Turns a strftime pattern (D_FMT / T_FMT) into a number-format pattern:
// %Y -> yyyy, %m -> MM, %d -> dd, %H -> HH, %M -> mm, %S -> ss, %p -> AM/PM, ...
// With `drop_seconds` the seconds and the separator in front of them go.
std::string NumberPatternFromStrftime(std::string_view pattern, bool drop_seconds = false);

// For tests: makes `settings` the process-wide copy until destroyed, then
// restores the previous one. Not for use while other threads read the copy.
class ScopedLocaleSettings {
 public:
  explicit ScopedLocaleSettings(const LocaleSettings& settings);
  ~ScopedLocaleSettings();
  ScopedLocaleSettings(const ScopedLocaleSettings&) = delete;
  ScopedLocaleSettings& operator=(const ScopedLocaleSettings&) = delete;

 private:
  LocaleSettings settings_;
  const LocaleSettings* previous_;
};

}  // namespace xls::model
