// Date-time sections of the number-format display.
#include <array>
#include <cmath>
#include <charconv>
#include <vector>

#include "xls/model/number_format_display.h"
#include "xls/model/number_format_parts.h"

namespace xls::model::format_parts {
namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because Moment::weekday, which indexes both day tables, counts from Sunday =
// 0.
constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
// 日 一 二 三 四 五 六
constexpr std::array<const char*, 7> kChineseDays = {"\xE6\x97\xA5", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89",
                                                     "\xE5\x9B\x9B", "\xE4\xBA\x94", "\xE5\x85\xAD"};

struct Token {
  char kind;  // 'L' literal, y m d h s, 'f' fraction of seconds, 'a' weekday, 'p' AM/PM, 'P' A/P, 'E' elapsed
  int length = 0;
  std::string text;  // literal text; elapsed: the unit letter
};

// Only `s` is lowered, so `word` must be given in lower case.
bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view word) {
  if (pos + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (Lower(s[pos + k]) != word[k]) return false;
  }
  return true;
}

size_t RunLength(std::string_view s, size_t pos, char letter) {
  size_t end = pos;
  while (end < s.size() && Lower(s[end]) == letter) ++end;
  return end - pos;
}

// Cuts the section into tokens from left to right. An m-run stays a plain 'm' here; whether it
// means month or minute depends on its neighbours and is settled later by IsMinute.
std::vector<Token> Tokenize(std::string_view section) {
  std::vector<Token> tokens;
  for (size_t pos = 0; pos < section.size();) {
    if (IsElapsedBracket(section, pos)) {
      const char unit = Lower(section[pos + 1]);
      const size_t run = RunLength(section, pos + 1, unit);
      tokens.push_back({'E', static_cast<int>(run), std::string(1, unit)});
      // Steps over the unit letters and both brackets: "[hh]" has a run of 2 and takes 4
      // characters.
      pos += run + 2;
      continue;
    }
    std::string literal;
    if (TakeLiteral(section, pos, literal)) {
      tokens.push_back({'L', 0, std::move(literal)});
      continue;
    }
    const char c = Lower(section[pos]);
    const size_t run = RunLength(section, pos, c);
    if (StartsWithNoCase(section, pos, "am/pm")) {
      tokens.push_back({'p', 5, ""});
      pos += 5;
    } else if (StartsWithNoCase(section, pos, "a/p")) {
      tokens.push_back({'P', 3, ""});
      pos += 3;
    } else if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || (c == 'a' && run >= 3)) {
      tokens.push_back({c, static_cast<int>(run), ""});
      // A point counts as a fraction only right after a seconds run and before zeros: "ss.00"
      // gives 's' of length 2 and 'f' of length 2. Elsewhere it is a literal.
      pos += run;
    } else if (c == '.' && !tokens.empty() && tokens.back().kind == 's' && RunLength(section, pos + 1, '0') > 0) {
      const size_t zeros = RunLength(section, pos + 1, '0');
      tokens.push_back({'f', static_cast<int>(zeros), ""});
      pos += 1 + zeros;
    } else {
      tokens.push_back({'L', 0, std::string(1, section[pos])});
      ++pos;
    }
  }
  return tokens;
}

// Whether the m-run at `index` means minutes: after an hour or before a second.
bool IsMinute(const std::vector<Token>& tokens, size_t index) {
  // Only the nearest token that is not a literal decides on each side. In "h:mm" the hour is found
  // going back, in "mm:ss" the second going forward, and in "yyyy/m/d" neither, so that m is a
  // month.
  for (size_t i = index; i-- > 0;) {
    if (tokens[i].kind == 'L') continue;
    if (tokens[i].kind == 'h' || (tokens[i].kind == 'E' && tokens[i].text == "h")) return true;
    break;
  }
  for (size_t i = index + 1; i < tokens.size(); ++i) {
    if (tokens[i].kind == 'L') continue;
    return tokens[i].kind == 's' || (tokens[i].kind == 'E' && tokens[i].text == "s");
  }
  return false;
}

}  // namespace

struct Moment {
  long long year, month, day, weekday;  // weekday 0 = Sunday
  long long hour, minute, second;
  long long sub;          // fraction of the second in 10^-fraction_digits
  long long ticks;        // the whole serial in 10^-fraction_digits seconds
  long long ticks_per_second;
};

// Serial 0 is 30 December 1899; days are counted on the proleptic Gregorian calendar.
Moment MomentOf(double serial, int fraction_digits) {
  Moment m{};
  m.ticks_per_second = static_cast<long long>(std::pow(10, fraction_digits));
  // The whole serial is rounded once, before it is split, so a carry runs through every field.
  // With no fraction digits, 1.999999 is 172799.91 seconds, becomes 172800 and shows as day 2 at
  // 0:00:00, not as a second of 60.
  m.ticks = std::llround(serial * 86400.0 * static_cast<double>(m.ticks_per_second));
  const long long ticks_per_day = 86400 * m.ticks_per_second;
  const long long days = m.ticks / ticks_per_day;
  long long rest = m.ticks % ticks_per_day;
  m.sub = rest % m.ticks_per_second;
  rest /= m.ticks_per_second;
  m.hour = rest / 3600, m.minute = rest / 60 % 60, m.second = rest % 60;
  // Day 0 was a Saturday, hence the shift by 6.
  m.weekday = (days + 6) % 7;
  // Days since 1 March of year 0 (the usual civil-from-days arithmetic).
  const long long z = days - 25569 + 719468;
  const long long era = z / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March = 0, which puts the leap day at the end of the year; five months from
  // March on have 153 days.
  const long long mp = (5 * doy + 2) / 153;
  m.day = doy - (153 * mp + 2) / 5 + 1;
  m.month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year that began the year before, so they need
  // one more.
  m.year = yoe + era * 400 + (m.month <= 2 ? 1 : 0);
  return m;
}

namespace {

// `width` is a minimum: 5 in width 2 gives "05", while 123 stays whole.
std::string Number(long long value, int width) {
  char buffer[24];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  const auto digits = static_cast<int>(end.ptr - buffer);
  std::string text(static_cast<size_t>(std::max(0, width - digits)), '0');
  return text.append(buffer, end.ptr);
}

// Counts from serial 0 and not from midnight: 1.5 shows 36 under "[h]" and 2160 under "[m]". Units
// that are not full are cut off, not rounded.
std::string Elapsed(const Moment& m, const Token& token) {
  const long long seconds = m.ticks / m.ticks_per_second;
  const long long total = token.text == "h" ? seconds / 3600 : token.text == "m" ? seconds / 60 : seconds;
  return Number(total, token.length);
}

std::string ShowToken(const std::vector<Token>& tokens, size_t i, const Moment& m, bool twelve_hours) {
  const Token& t = tokens[i];
  const int short_width = t.length >= 2 ? 2 : 1;
  switch (t.kind) {
    case 'y': return t.length <= 2 ? Number(m.year % 100, 2) : Number(m.year, 4);
    case 'm':
      // Only runs of one or two letters can be minutes; "mmm" is a month name even beside an hour.
      if (t.length <= 2 && IsMinute(tokens, i)) return Number(m.minute, short_width);
      if (t.length <= 2) return Number(m.month, short_width);
      if (t.length == 3) return std::string(kMonths[m.month - 1]).substr(0, 3);
      return t.length == 4 ? kMonths[m.month - 1] : std::string(1, kMonths[m.month - 1][0]);
    case 'd':
      if (t.length <= 2) return Number(m.day, short_width);
      return t.length == 3 ? std::string(kDays[m.weekday]).substr(0, 3) : kDays[m.weekday];
    case 'h': {
      // Hours 0 and 12 both show as 12 on the twelve-hour clock.
      const long long hour = twelve_hours ? (m.hour % 12 == 0 ? 12 : m.hour % 12) : m.hour;
      return Number(hour, short_width);
    }
    case 's': return Number(m.second, short_width);
    // The logarithm gives back the plan's digit count, so `sub` gets its leading zeros before it
    // is cut to this token's length: 50 thousandths become "050", and ".05" under two zeros.
    case 'f': return "." + Number(m.sub, static_cast<int>(std::log10(m.ticks_per_second))).substr(0, t.length);
    case 'a': return (t.length >= 4 ? "\xE6\x98\x9F\xE6\x9C\x9F" : "") + std::string(kChineseDays[m.weekday]);  // 星期
    case 'p': return m.hour < 12 ? "AM" : "PM";
    case 'P': return m.hour < 12 ? "A" : "P";
    case 'E': return Elapsed(m, t);
    default: return t.text;
  }
}

// A section read into its parts, with what the parts ask of the clock.
struct DateTimePlan {
  // The key of the kept plan. It is an owned copy, since the caller's view may not outlive the
  // call.
  std::string section;
  std::vector<Token> tokens;
  int fraction_digits = 0;
  bool twelve_hours = false;
};

// The plan of `section`. A column of dates asks for one section over and
// over, so each thread keeps the plan of the last one it read.
const DateTimePlan& PlanOf(std::string_view section) {
  // The returned reference holds only until this thread asks for a different section, which
  // overwrites the plan in place. No lock is needed, as threads do not share it.
  thread_local DateTimePlan plan;
  if (!plan.tokens.empty() && plan.section == section) return plan;
  plan.section.assign(section);
  plan.tokens = Tokenize(section);
  plan.fraction_digits = 0;
  plan.twelve_hours = false;
  for (const Token& t : plan.tokens) {
    // The longest fraction, capped at three digits, sets the precision to which the whole moment
    // is rounded.
    if (t.kind == 'f') plan.fraction_digits = std::max(plan.fraction_digits, std::min(t.length, 3));
    // One AM/PM mark switches all hours of the section, also those in front of it, so the full
    // token list must be scanned before anything is shown.
    if (t.kind == 'p' || t.kind == 'P') plan.twelve_hours = true;
  }
  return plan;
}

}  // namespace

// The plan comes first because its fraction digits decide how MomentOf rounds.
std::string FormatDateTime(double serial, std::string_view section) {
  const DateTimePlan& plan = PlanOf(section);
  const Moment moment = MomentOf(serial, plan.fraction_digits);
  std::string out;
  for (size_t i = 0; i < plan.tokens.size(); ++i) out += ShowToken(plan.tokens, i, moment, plan.twelve_hours);
  return out;
}

}  // namespace xls::model::format_parts

namespace xls::model {

// Packs what can change the look of a date besides its digits: month in bits 0 to 3, weekday in 4
// to 6, hour in 7 to 11, then one flag each for a two-digit day, minute and second. 1 January 2024
// at midnight, a Monday, gives 1 | 1 << 4 = 17. The year is left out.
uint32_t DateTimeShapeKey(double serial, bool date1904) {
  // Serials of the 1904 date system start 1462 days later, so they are moved to the 1900 count
  // first.
  const auto m = format_parts::MomentOf(serial + (date1904 ? 1462 : 0), 0);
  return static_cast<uint32_t>(m.month) | static_cast<uint32_t>(m.weekday) << 4 |
         static_cast<uint32_t>(m.hour) << 7 | (m.day >= 10 ? 1u << 12 : 0) | (m.minute >= 10 ? 1u << 13 : 0) |
         (m.second >= 10 ? 1u << 14 : 0);
}

}  // namespace xls::model
