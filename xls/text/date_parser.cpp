#include "xls/text/date_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

namespace xls::text {
namespace {

using model::DateOrder;
using model::LocaleSettings;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.empty() || text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
  }
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 March of year 0 of the proleptic Gregorian calendar.
long long DaysFromCivil(int year, int month, int day) {
  const long long y = month <= 2 ? year - 1 : year;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// A left-to-right reader over the text.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  size_t pos() const { return pos_; }
  void set_pos(size_t pos) { pos_ = pos; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The character at the position; only when not AtEnd().
  char Next() const { return text_[pos_]; }
  std::string_view Rest() const { return text_.substr(pos_); }

  // Skips blanks; tells whether there were any.
  bool SkipBlanks() {
    const size_t start = pos_;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  // Up to `max_digits` digits (more digits reject the number).
  struct Number {
    int value = 0;
    int digits = 0;
  };
  std::optional<Number> ReadNumber(int max_digits) {
    Number n;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      if (++n.digits > max_digits) return std::nullopt;
      n.value = n.value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (n.digits == 0) return std::nullopt;
    return n;
  }

  // Consumes `token` (compared case-insensitively for ASCII) when it is next.
  bool Accept(std::string_view token) {
    if (!StartsWithNoCase(text_.substr(pos_), token)) return false;
    pos_ += token.size();
    return true;
  }

  // Consumes one of `tokens`; returns the one consumed.
  std::optional<std::string_view> AcceptAny(std::span<const std::string_view> tokens) {
    for (std::string_view token : tokens) {
      if (Accept(token)) return token;
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

struct Date {
  int year, month, day;
};

int ExpandTwoDigitYear(int year) { return year < 30 ? 2000 + year : 1900 + year; }

bool IsValidDate(const Date& d) {
  return d.year >= 100 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}

std::optional<Date> ReadDateFields(Scanner& in, const LocaleSettings& locale) {
  // The locale's own separator first. Fixed arrays: this runs for every text cell.
  const std::array<std::string_view, 4> all = {locale.date_separator, "-", "/", "."};
  const std::span<const std::string_view> separators =
      locale.date_separator.empty() ? std::span(all).subspan(1) : std::span(all);

  auto first = in.ReadNumber(4);
  if (!first) return std::nullopt;
  auto separator = in.AcceptAny(separators);
  if (!separator) return std::nullopt;
  auto second = in.ReadNumber(2);
  if (!second || !in.Accept(*separator)) return std::nullopt;
  auto third = in.ReadNumber(4);
  if (!third) return std::nullopt;

  Date date{};
  if (first->digits >= 3) {
    if (third->digits > 2) return std::nullopt;
    date = {first->value, second->value, third->value};
  } else {
    const DateOrder order = model::DateOrderOf(locale.short_date_format).value_or(DateOrder::kYearMonthDay);
    // Two-digit years only where the locale itself writes the year last.
    const bool two_digit_year = third->digits == 2 && order != DateOrder::kYearMonthDay;
    if (third->digits != 4 && !two_digit_year) return std::nullopt;
    const int year = third->digits == 2 ? ExpandTwoDigitYear(third->value) : third->value;
    if (order == DateOrder::kDayMonthYear) {
      date = {year, second->value, first->value};
    } else {
      date = {year, first->value, second->value};
    }
  }
  if (!IsValidDate(date)) return std::nullopt;
  return date;
}

// A date at the reader's position; the position is unchanged when there is none.
std::optional<Date> ReadDate(Scanner& in, const LocaleSettings& locale) {
  const size_t start = in.pos();
  std::optional<Date> date = ReadDateFields(in, locale);
  if (!date) in.set_pos(start);
  return date;
}

enum class Meridiem { kNone, kAm, kPm };

Meridiem ReadMeridiem(Scanner& in, const LocaleSettings& locale) {
  // The locale's strings first, then the English ones. An empty token never
  // matches (Accept refuses an empty prefix).
  const std::array<std::pair<std::string_view, Meridiem>, 4> tokens = {{{locale.time_pm_string, Meridiem::kPm},
                                                                         {locale.time_am_string, Meridiem::kAm},
                                                                         {"AM", Meridiem::kAm},
                                                                         {"PM", Meridiem::kPm}}};
  for (const auto& [token, meridiem] : tokens) {
    if (in.Accept(token)) return meridiem;
  }
  return Meridiem::kNone;
}

// Whether `text` may begin with a meridiem token of ReadMeridiem.
bool StartsWithMeridiem(std::string_view text, const LocaleSettings& locale) {
  const char upper = AsciiUpper(text.front());
  if (upper == 'A' || upper == 'P') return true;
  // The first byte settles most texts before the whole mark is compared.
  const auto starts_with_mark = [&](const std::string& mark) {
    return !mark.empty() && AsciiUpper(mark.front()) == upper && StartsWithNoCase(text, mark);
  };
  return starts_with_mark(locale.time_am_string) || starts_with_mark(locale.time_pm_string);
}

// Seconds since midnight, or none.
std::optional<int> ReadTime(Scanner& in, const LocaleSettings& locale) {
  const std::array<std::string_view, 2> all = {":", locale.time_separator};
  const std::span<const std::string_view> separators =
      locale.time_separator.empty() || locale.time_separator == ":" ? std::span(all).first(1) : std::span(all);

  Meridiem meridiem = ReadMeridiem(in, locale);
  if (meridiem != Meridiem::kNone) in.SkipBlanks();
  auto hour = in.ReadNumber(2);
  if (!hour) return std::nullopt;
  auto separator = in.AcceptAny(separators);
  if (!separator) return std::nullopt;
  auto minute = in.ReadNumber(2);
  if (!minute) return std::nullopt;
  int second = 0;
  const size_t before_seconds = in.pos();
  if (in.Accept(*separator)) {
    auto s = in.ReadNumber(2);
    if (!s) {
      in.set_pos(before_seconds);
    } else {
      second = s->value;
    }
  }
  if (meridiem == Meridiem::kNone) {
    const size_t before_meridiem = in.pos();
    in.SkipBlanks();
    meridiem = ReadMeridiem(in, locale);
    if (meridiem == Meridiem::kNone) in.set_pos(before_meridiem);
  }

  int h = hour->value;
  if (meridiem != Meridiem::kNone) {
    if (h > 12) return std::nullopt;
    if (h == 12) h = 0;
    if (meridiem == Meridiem::kPm) h += 12;
  }
  if (h > 23 || minute->value > 59 || second > 59) return std::nullopt;
  return h * 3600 + minute->value * 60 + second;
}

// Two digits at `p`, or -1.
int TwoDigits(const char* p) { return IsDigit(p[0]) && IsDigit(p[1]) ? (p[0] - '0') * 10 + (p[1] - '0') : -1; }

// The form the database writes, "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or
// "YYYY-MM-DD HH:MM:SS", read without the general reader; none for any other
// text or an impossible date or time, which the general reader then judges.
// A four-digit year first fixes the field order under every locale; only a
// locale whose own tokens could claim a character of this form is left out.
std::optional<double> ReadDatabaseDateTime(std::string_view text, const LocaleSettings& locale) {
  if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
  const char* p = text.data();
  if (p[4] != '-' || p[7] != '-') return std::nullopt;
  const int century = TwoDigits(p);
  const int year_in_century = TwoDigits(p + 2);
  const int month = TwoDigits(p + 5);
  const int day = TwoDigits(p + 8);
  if (century < 0 || year_in_century < 0 || month < 0 || day < 0) return std::nullopt;
  const Date date{century * 100 + year_in_century, month, day};
  if (!IsValidDate(date)) return std::nullopt;
  if (!locale.date_separator.empty() && locale.date_separator.front() == '-' && locale.date_separator != "-") {
    return std::nullopt;
  }

  int seconds_of_day = 0;
  if (text.size() > 10) {
    if (p[10] != ' ' || p[13] != ':' || (text.size() == 19 && p[16] != ':')) return std::nullopt;
    const auto claims_digit = [](const std::string& token) { return !token.empty() && IsDigit(token.front()); };
    if (claims_digit(locale.time_am_string) || claims_digit(locale.time_pm_string)) return std::nullopt;
    const int hour = TwoDigits(p + 11);
    const int minute = TwoDigits(p + 14);
    const int second = text.size() == 19 ? TwoDigits(p + 17) : 0;
    if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    seconds_of_day = hour * 3600 + minute * 60 + second;
  }
  const double days = OleDateSerial(date.year, date.month, date.day);
  const double fraction = seconds_of_day / 86400.0;
  return days < 0 ? days - fraction : days + fraction;  // as ParseDateTime writes dates before the epoch
}

// Any other date and/or time the reader accepts.
std::optional<double> ReadGeneralDateTime(std::string_view text, const LocaleSettings& locale) {
  Scanner in(text);
  in.SkipBlanks();
  if (in.AtEnd()) return std::nullopt;
  std::optional<Date> date = ReadDate(in, locale);
  std::optional<int> time;
  if (date) {
    if (in.SkipBlanks() && !in.AtEnd()) {
      time = ReadTime(in, locale);
      if (!time) return std::nullopt;
    }
  } else {
    time = ReadTime(in, locale);
    if (!time) return std::nullopt;
  }
  in.SkipBlanks();
  if (!in.AtEnd()) return std::nullopt;

  const double days = date ? OleDateSerial(date->year, date->month, date->day) : 0.0;
  const double fraction = time ? *time / 86400.0 : 0.0;
  // OLE dates before the epoch carry the time of day as a positive fraction
  // below the (negative) day number.
  return days < 0 ? days - fraction : days + fraction;
}


}  // namespace

double OleDateSerial(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
}

bool MayBeDateTime(std::string_view text, const LocaleSettings& locale) {
  Scanner in(text);
  in.SkipBlanks();
  return !in.AtEnd() && (IsDigit(in.Next()) || StartsWithMeridiem(in.Rest(), locale));
}

std::optional<double> ParseDateTime(std::string_view text, const LocaleSettings& locale) {
  // A report's every row carries such a date; it is worth its own reader,
  // and it passes the quick checks below anyway (it starts with a digit).
  if (std::optional<double> serial = ReadDatabaseDateTime(text, locale)) return serial;
  // Most other texts are refused by these two quick checks, without trying
  // every separator and meridiem token: both start with a digit (or a time
  // with its AM/PM mark), and both need digits.
  if (!MayBeDateTime(text, locale)) return std::nullopt;
  if (std::none_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  return ReadGeneralDateTime(text, locale);
}

std::optional<double> ParseDateTimeFully(std::string_view text, const LocaleSettings& locale) {
  if (std::optional<double> serial = ReadDatabaseDateTime(text, locale)) return serial;
  return ReadGeneralDateTime(text, locale);
}

}  // namespace xls::text
