#include "xls/text/cell_text_conversion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "xls/common/utf.h"
#include "xls/text/currency_format.h"
#include "xls/text/date_parser.h"
#include "xls/text/number_reading.h"

namespace xls::text {
namespace {

using model::LocaleSettings;

// Blanks and control characters (everything up to U+0020) at both ends go.
std::string_view TrimBlanksAndControls(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return std::string_view(text.data() + begin, end - begin);  // in range by the loops: no checked substr
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `c` is the first byte of `token` in either ASCII letter case.
bool StartsToken(char c, const std::string& token) { return !token.empty() && AsciiUpper(token.front()) == AsciiUpper(c); }

// `text` starts (ends) with a non-empty `token`; the first (last) byte
// settles most texts without a call to compare the rest.
bool StartsWith(std::string_view text, std::string_view token) {
  return !token.empty() && !text.empty() && text.front() == token.front() && text.starts_with(token);
}
bool EndsWith(std::string_view text, std::string_view token) {
  return !token.empty() && !text.empty() && text.back() == token.back() && text.ends_with(token);
}

// `text` equals the upper-case ASCII `upper` in any letter case.
bool EqualsNoCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

// Removes the thousands separators when they all sit where grouping puts
// them; otherwise `work` stays as it is, so that the number reading fails.
// Positions are counted in characters (UTF-16 units), not bytes.
std::string RemoveThousandsSeparators(std::string_view work, const LocaleSettings& locale) {
  const std::u16string w = Utf8ToUtf16(work);
  const std::u16string t = Utf8ToUtf16(locale.thousand_separator);
  const std::u16string d = Utf8ToUtf16(locale.decimal_separator);
  if (t.size() != 1) return std::string(work);  // the grouping rule speaks of one character
  const char16_t separator = t[0];

  const size_t first_decimal = d.empty() ? std::u16string::npos : w.find(d);
  const std::u16string int_part = first_decimal == std::u16string::npos ? w : w.substr(0, first_decimal);
  if (first_decimal != std::u16string::npos && w.find(separator, first_decimal) != std::u16string::npos) {
    return std::string(work);
  }
  if (!w.empty() && w[0] == separator) return std::string(work);
  // The 4th, 8th, 12th ... characters counted from the end of the integer
  // part must be separators (or the sign), and separators may stand nowhere
  // else: "1,5" is not fifteen.
  for (size_t from_end = 1; from_end <= int_part.size(); ++from_end) {
    const char16_t c = int_part[int_part.size() - from_end];
    const bool group_position = from_end % 4 == 0;
    if (group_position && c != separator && c != u'-') return std::string(work);
    if (!group_position && c == separator) return std::string(work);
  }
  std::u16string reduced;
  reduced.reserve(w.size());
  for (char16_t c : w) {
    if (c != separator) reduced += c;
  }
  return Utf16ToUtf8(reduced);
}

// The decimal separator occurs in `work` at its second character or later.
bool HasDecimalsAfterFirst(std::string_view work, const LocaleSettings& locale) {
  if (locale.decimal_separator.empty()) return false;
  const size_t at = work.find(locale.decimal_separator);
  return at != std::string_view::npos && at > 0;
}

// Replaces every "AMPM" (any case) outside double-quoted parts by "AM/PM".
std::string ExpandAmPm(std::string_view format) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '"') quoted = !quoted;
    if (!quoted && i + 4 <= format.size() && EqualsNoCase(format.substr(i, 4), "AMPM")) {
      out += "AM/PM";
      i += 3;
      continue;
    }
    out += format[i];
  }
  return out;
}

bool IsDecimalInteger(std::string_view field) {
  if (field.empty()) return false;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "12.30", "1.2.3": numbers joined by dots, which must not become a time.
bool IsDottedNumbers(std::string_view s) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    fields.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (fields.size() < 2 || !IsDecimalInteger(fields[0]) || !IsDecimalInteger(fields[1])) return false;
  return fields.size() == 2 || IsDecimalInteger(fields[2]);
}

// The format of the cell as it is (XF 0's for a position without a cell).
CellFormat PresentFormat(CellTextTarget& target, int row, int col) {
  const int xf = target.GetCellFormat(row, col);
  return target.GetFormatList(xf < 0 ? 0 : xf);
}

// The format a cell is asked to take, with the caller's memo of its XFs.
struct GivenFormat {
  const CellFormat* format;  // nullptr: none given
  FormatXfMemo* memo;        // nullptr: no memo
};

void StoreWithXF(CellTextTarget& target, int row, int col, Variant&& value, int xf) {
  target.TakeCellValueX(row, col, CellValue{std::move(value), xf, false});
}

// Stores `value` with the given format as it is, or with the cell's present
// format when none is given.
void StoreWithFormat(CellTextTarget& target, int row, int col, Variant&& value, GivenFormat given) {
  if (given.format == nullptr) {
    StoreWithXF(target, row, col, std::move(value), target.AddFormat(PresentFormat(target, row, col)));
    return;
  }
  if (given.memo == nullptr) {
    StoreWithXF(target, row, col, std::move(value), target.AddFormat(*given.format));
    return;
  }
  if (given.memo->xf < 0) given.memo->xf = target.AddFormat(*given.format);
  StoreWithXF(target, row, col, std::move(value), given.memo->xf);
}

// The XF of a copy of the given format (or of the cell's present format)
// whose number format is `number_format`.
int NumberFormatXF(CellTextTarget& target, int row, int col, GivenFormat given, std::string_view number_format) {
  FormatXfMemo* memo = given.format != nullptr ? given.memo : nullptr;
  if (memo != nullptr && memo->number_format_xf >= 0 && memo->number_format == number_format) {
    return memo->number_format_xf;
  }
  CellFormat format = given.format != nullptr ? *given.format : PresentFormat(target, row, col);
  format.Format = number_format;
  const int xf = target.AddFormat(format);
  if (memo != nullptr) {
    memo->number_format = number_format;
    memo->number_format_xf = xf;
  }
  return xf;
}

// Stores `value` with a copy of the given format (or of the cell's present
// format) whose number format is `number_format`.
void StoreWithNumberFormat(CellTextTarget& target, int row, int col, Variant&& value, GivenFormat given,
                           std::string_view number_format) {
  StoreWithXF(target, row, col, std::move(value), NumberFormatXF(target, row, col, given, number_format));
}

// Booleans and texts: with a format its XF, without one the cell's own format.
void StorePlain(CellTextTarget& target, int row, int col, Variant&& value, GivenFormat given) {
  if (given.format != nullptr) {
    StoreWithFormat(target, row, col, std::move(value), given);
  } else {
    target.SetCellValue(row, col, value);
  }
}

// The number path: the value and, when the text asks for one (exponent,
// percent, currency), the number format to show it with; none when the
// text does not read as a number. Failures while reading or building the
// number format count as "not a number".
struct NumberReading {
  double value;
  std::optional<std::string> number_format;
};

// Whether the trimmed `s` can read as a number at all: it must start with a
// digit, a sign, the decimal separator, a percent sign or the currency
// string. Most texts are settled by this, without the full reading.
bool MayBeNumber(std::string_view s, const LocaleSettings& locale) {
  if (s.empty()) return false;
  const char c = s.front();
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '%' || StartsWith(s, locale.decimal_separator) ||
         StartsWith(s, locale.currency_string);
}

std::optional<NumberReading> ReadNumberCell(std::string_view s, const LocaleSettings& locale) {
  if (!MayBeNumber(s, locale)) return std::nullopt;
  std::string_view work = s;
  bool is_percent = false;
  bool has_currency = false;
  const std::string& cur = locale.currency_string;
  if (!work.empty() && work.front() == '%') {
    work.remove_prefix(1);
    is_percent = true;
  } else if (work.size() > 1 && work.back() == '%') {
    work.remove_suffix(1);
    is_percent = true;
  } else if (StartsWith(work, cur)) {
    work.remove_prefix(cur.size());
    has_currency = true;
  } else if (EndsWith(work, cur)) {
    work.remove_suffix(cur.size());
    has_currency = true;
  }
  // Nothing to remove is the common case, without the UTF-16 round trip.
  std::string without_separators;
  if (!locale.thousand_separator.empty() && work.find(locale.thousand_separator) != std::string_view::npos) {
    without_separators = RemoveThousandsSeparators(work, locale);
    work = without_separators;
  }

  const std::optional<double> number = ReadLocaleNumber(work, locale.decimal_separator);
  if (!number) return std::nullopt;
  // Looked for on the whole text, and only once it reads as a number.
  // A plain loop: find_first_of would call memchr once per character.
  const auto first_e = std::find_if(s.begin(), s.end(), [](char c) { return c == 'e' || c == 'E'; });
  const bool has_exponent = first_e != s.end() && first_e != s.begin();
  try {
    NumberReading reading{*number, std::nullopt};
    if (is_percent) reading.value /= 100;
    if (has_exponent) {
      reading.number_format = "0.00E+00";
    } else if (is_percent) {
      reading.number_format = HasDecimalsAfterFirst(work, locale) ? "0.00%" : "0%";
    } else if (has_currency) {
      reading.number_format = CurrencyFormat(locale, HasDecimalsAfterFirst(work, locale));
    }
    return reading;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool MayBeBoolean(std::string_view s) {
  return !s.empty() && (s.front() == 't' || s.front() == 'T' || s.front() == 'f' || s.front() == 'F');
}

// What one conversion works with besides its cell: where it stores, the
// format given (with the caller's memo), the date-time formats with the
// locale, and the caller's text when it may be moved into a text cell.
// Passed on as one reference: a conversion runs for every cell.
struct Conversion {
  CellTextTarget& target;
  GivenFormat given;
  DateTimeFormats formats;
  std::string* owned_text;  // nullptr: the text is the caller's
  const LocaleSettings& locale() const { return *formats.locale; }
};

// Out of line: the view's road stays short.
[[gnu::noinline]] void StoreTextValue(const Conversion& c, int row, int col, std::string_view text) {
  StorePlain(c.target, row, col, Variant::Text(c.owned_text != nullptr ? std::move(*c.owned_text) : std::string(text)),
             c.given);
}

// A plain text cell: moved into its value when owned, else handed over as a
// view when a format is given.
void StoreText(const Conversion& c, int row, int col, std::string_view text) {
  if (c.owned_text == nullptr && c.given.format != nullptr && c.given.memo != nullptr) {
    if (c.given.memo->xf < 0) c.given.memo->xf = c.target.AddFormat(*c.given.format);
    c.target.SetCellTextX(row, col, text, c.given.memo->xf);
    return;
  }
  StoreTextValue(c, row, col, text);
}

// The date-time reading's checks on the date parser's serial of `s`.
std::optional<DateTimeShown> ShownOf(std::optional<double> serial, std::string_view s, const LocaleSettings& locale) {
  if (!serial) return std::nullopt;
  const double whole_days = std::trunc(*serial);
  if (whole_days == 0 && IsDottedNumbers(s)) return std::nullopt;

  // A plain loop: find_first_of would call memchr once per character.
  const bool has_date_mark = std::any_of(s.begin(), s.end(), [](char c) { return c == '.' || c == '/' || c == '-'; }) ||
                             (!locale.date_separator.empty() && s.find(locale.date_separator) != std::string_view::npos);
  const bool has_date = has_date_mark && whole_days > 0;
  const bool has_time = s.find(':') != std::string_view::npos ||
                        (!locale.time_separator.empty() && s.find(locale.time_separator) != std::string_view::npos);
  if (!has_date && !has_time) return std::nullopt;
  return DateTimeShown{*serial, has_date, has_time};
}

// The number format that shows a date-time reading.
std::string DateTimeFormat(const DateTimeShown& shown, std::string_view date_format, std::string_view time_format,
                           const LocaleSettings& locale) {
  std::string format;
  if (shown.has_date) format = date_format.empty() ? std::string_view(locale.short_date_format) : date_format;
  if (shown.has_time) {
    if (shown.has_date) format += ' ';
    format += ExpandAmPm(time_format.empty() ? std::string_view(locale.short_time_format) : time_format);
  }
  return format;
}

// The XF of a date-time cell: a column of dates asks for the same one each
// time, remembered by what the reading shows, so that its number format is
// built once.
int DateTimeXF(CellTextTarget& target, int row, int col, const DateTimeShown& shown, GivenFormat given,
               const DateTimeFormats& formats) {
  const auto look_up = [&] {
    return NumberFormatXF(target, row, col, given, DateTimeFormat(shown, formats.date, formats.time, *formats.locale));
  };
  FormatXfMemo* memo = given.format != nullptr ? given.memo : nullptr;
  if (memo == nullptr) return look_up();
  int& remembered = memo->date_time.XfFor(shown, formats);
  if (remembered < 0) remembered = look_up();
  return remembered;
}

// Stores a number with the given format, or without one with the cell's
// present format; false, storing nothing, when that cannot be read (the
// text is then not taken as a number).
bool StoreNumber(CellTextTarget& target, int row, int col, const NumberReading& number, GivenFormat given) {
  std::optional<CellFormat> present;
  if (given.format == nullptr) {
    try {
      present = PresentFormat(target, row, col);
    } catch (const std::exception&) {
      return false;
    }
  }
  const GivenFormat number_given = present ? GivenFormat{&*present, nullptr} : given;
  if (number.number_format) {
    StoreWithNumberFormat(target, row, col, Variant::Number(number.value), number_given, *number.number_format);
  } else {
    StoreWithFormat(target, row, col, Variant::Number(number.value), number_given);
  }
  return true;
}

// The readings in turn for a text the glance did not settle (`s` trimmed).
// Out of line, so that the plain texts' road through Convert stays short.
[[gnu::noinline]] void StoreTyped(const Conversion& c, int row, int col, std::string_view text, std::string_view s) {
  if (std::optional<NumberReading> number = ReadNumberCell(s, c.locale())) {
    if (StoreNumber(c.target, row, col, *number, c.given)) return;
  }

  const bool is_true = EqualsNoCase(s, "TRUE");
  if (is_true || EqualsNoCase(s, "FALSE")) {
    StorePlain(c.target, row, col, Variant::Boolean(is_true), c.given);
    return;
  }

  if (std::optional<DateTimeShown> shown = ShownOf(ParseDateTime(s, c.locale()), s, c.locale())) {
    // A date-time value, so that a workbook with 1904 dates moves it.
    const int xf = DateTimeXF(c.target, row, col, *shown, c.given, c.formats);
    StoreWithXF(c.target, row, col, Variant::DateTime(shown->serial), xf);
    return;
  }

  StoreText(c, row, col, text);
}

void Convert(const Conversion& c, int row, int col, std::string_view text) {
  const std::string_view s = TrimBlanksAndControls(text);
  // Most texts of a table are plain: settled by their first bytes.
  if (!MayBeTypedText(s, c.locale())) {
    StoreText(c, row, col, text);
    return;
  }
  StoreTyped(c, row, col, text, s);
}

}  // namespace

int& DateTimeXfMemo::XfFor(const DateTimeShown& shown, const DateTimeFormats& formats) {
  // The number format is made of these two alone (DateTimeFormat).
  const std::string_view date = formats.date.empty() ? formats.locale->short_date_format : formats.date;
  const std::string_view time = formats.time.empty() ? formats.locale->short_time_format : formats.time;
  if (date != date_ || time != time_) {
    xf_.fill(-1);
    date_ = date;
    time_ = time;
  }
  return xf_[(shown.has_date ? 1 : 0) + (shown.has_time ? 2 : 0)];
}

std::optional<DateTimeReading> ReadDateTime(std::string_view s, std::string_view date_format,
                                            std::string_view time_format, const LocaleSettings& locale) {
  const std::optional<DateTimeShown> shown = ShownOf(ParseDateTime(s, locale), s, locale);
  if (!shown) return std::nullopt;
  return DateTimeReading{shown->serial, DateTimeFormat(*shown, date_format, time_format, locale)};
}

bool MayBeTypedText(std::string_view s, const LocaleSettings& locale) {
  if (s.empty()) return false;
  const char c = s.front();
  // The first byte alone settles most texts: what a number, a Boolean or a
  // time with its AM/PM mark in front starts with...
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '%') return true;
  const char upper = AsciiUpper(c);
  if (upper == 'T' || upper == 'F' || upper == 'A' || upper == 'P') return true;
  // ...and nothing else starts a typed text but one of the locale's own
  // strings (or blanks before a time), which the readers' glances compare.
  const bool may_start_locale_string = c == ' ' || c == '\t' || StartsToken(c, locale.decimal_separator) ||
                                       StartsToken(c, locale.currency_string) ||
                                       StartsToken(c, locale.time_am_string) || StartsToken(c, locale.time_pm_string);
  return may_start_locale_string && (MayBeNumber(s, locale) || MayBeBoolean(s) || MayBeDateTime(s, locale));
}

TextKind ReadTextKind(std::string_view text, const LocaleSettings& locale, bool glance) {
  const std::string_view s = TrimBlanksAndControls(text);
  if (glance && !MayBeTypedText(s, locale)) return TextKind::kText;
  // What a number starts with is part of its reading, not only a shortcut:
  // without it a text such as ".,.10" would read as 0.1 where the decimal
  // separator is ".." and the thousands separator ",".
  if (ReadNumberCell(s, locale)) return TextKind::kNumber;
  if (EqualsNoCase(s, "TRUE") || EqualsNoCase(s, "FALSE")) return TextKind::kBoolean;
  if (ShownOf(ParseDateTimeFully(s, locale), s, locale)) return TextKind::kDateTime;
  return TextKind::kText;
}

void SetCellString(CellTextTarget& target, int row, int col, std::string_view text, const CellFormat& fm,
                   std::string_view date_format, std::string_view time_format, const LocaleSettings& locale) {
  Convert(Conversion{target, {&fm, nullptr}, {date_format, time_format, &locale}, nullptr}, row, col, text);
}

void SetCellString(CellTextTarget& target, int row, int col, std::string&& text, const CellFormat& fm,
                   FormatXfMemo& memo, std::string_view date_format, std::string_view time_format,
                   const LocaleSettings& locale) {
  Convert(Conversion{target, {&fm, &memo}, {date_format, time_format, &locale}, &text}, row, col, text);
}

void SetCellStringView(CellTextTarget& target, int row, int col, std::string_view text, const CellFormat& fm,
                       FormatXfMemo& memo, std::string_view date_format, std::string_view time_format,
                       const LocaleSettings& locale) {
  Convert(Conversion{target, {&fm, &memo}, {date_format, time_format, &locale}, nullptr}, row, col, text);
}

void SetCellString(CellTextTarget& target, int row, int col, std::string_view text, std::string_view date_format,
                   std::string_view time_format, const LocaleSettings& locale) {
  Convert(Conversion{target, {nullptr, nullptr}, {date_format, time_format, &locale}, nullptr}, row, col, text);
}

}  // namespace xls::text
