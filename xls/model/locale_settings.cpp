#include "xls/model/locale_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace xls::model {
namespace {

// The copy in force. Copies are never freed, so a reference handed out by
// GetLocaleSettings stays valid even after an override replaced it.
std::atomic<const LocaleSettings*> g_current{nullptr};
std::once_flag g_first_fill;
// Guards the list inside Keep, which the first fill and an override can reach from different
// threads.
std::mutex g_kept_mutex;

// Each copy has its own allocation, so growth of the vector moves the pointers but not the
// settings they point to.
const LocaleSettings* Keep(const LocaleSettings& settings) {
  static std::vector<std::unique_ptr<LocaleSettings>> kept;
  std::lock_guard<std::mutex> lock(g_kept_mutex);
  kept.push_back(std::make_unique<LocaleSettings>(settings));
  return kept.back().get();
}

// Names such as "C.UTF-8" count as the C locale too, so the category keeps the member defaults.
bool IsCLocaleName(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@");
}

// The locale name a category takes from the environment, as setlocale(cat, "") would.
std::string EnvironmentLocaleName(const char* category_variable) {
  // The order is the precedence: LC_ALL beats the category's variable, which beats LANG. A
  // variable set to an empty text counts as unset.
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// A locale object for one category; released by the destructor.
class CategoryLocale {
 public:
  CategoryLocale(int mask, const char* category_variable, const char* locale_name) {
    std::string name = (locale_name != nullptr && *locale_name != '\0') ? std::string(locale_name)
                                                                        : EnvironmentLocaleName(category_variable);
    // Leaves locale_ null, so loaded() is false and the Read functions return without touching the
    // settings. Text and Byte may be called only when loaded() is true.
    if (IsCLocaleName(name)) return;
    // The character set comes with LC_CTYPE: loaded too, so that texts can be checked for UTF-8.
    locale_ = newlocale(mask | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale_ != static_cast<locale_t>(nullptr)) {
      const char* codeset = nl_langinfo_l(CODESET, locale_);
      utf8_ = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
  }
  ~CategoryLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
  }
  CategoryLocale(const CategoryLocale&) = delete;
  CategoryLocale& operator=(const CategoryLocale&) = delete;

  bool loaded() const { return locale_ != static_cast<locale_t>(nullptr); }

  // The item's text; none when it is missing or cannot be taken as UTF-8
  // (a non-ASCII text of a locale with another character set).
  std::optional<std::string> Text(nl_item item) const {
    const char* value = nl_langinfo_l(item, locale_);
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!utf8_) {
      for (unsigned char c : text) {
        if (c >= 0x80) return std::nullopt;
      }
    }
    return text;
  }

  // A one-byte numeric item (CHAR_MAX when the locale leaves it unspecified).
  int Byte(nl_item item) const {
    const char* value = nl_langinfo_l(item, locale_);
    return value == nullptr ? CHAR_MAX : static_cast<unsigned char>(value[0]);
  }

 private:
  locale_t locale_ = static_cast<locale_t>(nullptr);
  bool utf8_ = false;
};

// Windows numbering of the negative currency forms from the C monetary items.
int NegativeCurrencyFormat(bool symbol_first, bool space, int sign_position) {
  //                      posn: 0   1  2   3  4
  static const int kFirst[] = {0, 1, 3, 1, 2};
  // The index is the POSIX sign position: 0 parentheses, 1 sign before everything, 2 sign after
  // everything, 3 sign just before the symbol, 4 just after it. Symbol first with a space and
  // position 4 gives 12, as in "$ -1".
  static const int kFirstSpace[] = {14, 9, 11, 9, 12};
  static const int kLast[] = {4, 5, 7, 6, 7};
  static const int kLastSpace[] = {15, 8, 10, 13, 10};
  // Unknown positions are read as a leading sign, which also keeps the index inside the tables.
  if (sign_position < 0 || sign_position > 4) sign_position = 1;
  if (symbol_first) return space ? kFirstSpace[sign_position] : kFirst[sign_position];
  return space ? kLastSpace[sign_position] : kLast[sign_position];
}

bool IsAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// The character that follows the first run of the given letters in a
// number-format pattern, when it is ASCII punctuation.
std::optional<std::string> SeparatorAfter(std::string_view pattern, std::string_view letters) {
  size_t i = pattern.find_first_of(letters);
  if (i == std::string_view::npos) return std::nullopt;
  while (i < pattern.size() && letters.find(pattern[i]) != std::string_view::npos) ++i;
  // A double quote is punctuation too, but here it opens quoted literal text. "yyyy/M/d" gives
  // "/"; "yyyy年M月d日" gives none, and the caller's default applies.
  if (i < pattern.size() && IsAsciiPunctuation(pattern[i]) && pattern[i] != '"') return std::string(1, pattern[i]);
  return std::nullopt;
}

void ReadNumeric(const char* locale_name, LocaleSettings& s) {
  CategoryLocale locale(LC_NUMERIC_MASK, "LC_NUMERIC", locale_name);
  if (!locale.loaded()) return;
  // An empty decimal separator is ignored, but an empty thousands separator is accepted, as it
  // means that the locale does not group digits.
  if (auto decimal = locale.Text(RADIXCHAR); decimal && !decimal->empty()) s.decimal_separator = *decimal;
  if (auto thousands = locale.Text(THOUSEP)) s.thousand_separator = *thousands;
}

void ReadMonetary(const char* locale_name, LocaleSettings& s) {
  CategoryLocale locale(LC_MONETARY_MASK, "LC_MONETARY", locale_name);
  if (!locale.loaded()) return;
  if (auto symbol = locale.Text(CURRENCY_SYMBOL); symbol && !symbol->empty()) s.currency_string = *symbol;
  const int digits = locale.Byte(FRAC_DIGITS);
  if (digits != CHAR_MAX && digits <= 9) s.currency_decimals = digits;
  const int p_first = locale.Byte(P_CS_PRECEDES);
  const int p_space = locale.Byte(P_SEP_BY_SPACE);
  if (p_first != CHAR_MAX) {
    const bool space = p_space != CHAR_MAX && p_space != 0;
    // Symbol first without a space gives 0; symbol last with a space gives 1 + 2 = 3.
    s.currency_format = (p_first != 0 ? 0 : 1) + (space ? 2 : 0);
  }
  const int n_first = locale.Byte(N_CS_PRECEDES);
  const int n_space = locale.Byte(N_SEP_BY_SPACE);
  const int n_posn = locale.Byte(N_SIGN_POSN);
  if (n_first != CHAR_MAX) {
    s.negative_currency_format =
        NegativeCurrencyFormat(n_first != 0, n_space != CHAR_MAX && n_space != 0, n_posn == CHAR_MAX ? 1 : n_posn);
  }
}

void ReadTime(const char* locale_name, LocaleSettings& s) {
  CategoryLocale locale(LC_TIME_MASK, "LC_TIME", locale_name);
  if (!locale.loaded()) return;
  if (auto date = locale.Text(D_FMT)) {
    std::string pattern = NumberPatternFromStrftime(*date);
    // A pattern without a year, month or day letter leaves both the date format and its separator
    // at their defaults, so the two stay in step.
    if (DateOrderOf(pattern)) {
      s.short_date_format = pattern;
      s.date_separator = SeparatorAfter(pattern, "yMd").value_or("/");
    }
  }
  if (auto time = locale.Text(T_FMT)) {
    std::string pattern = NumberPatternFromStrftime(*time, /*drop_seconds=*/true);
    if (pattern.find_first_of("Hh") != std::string::npos) {
      s.short_time_format = pattern;
      s.time_separator = SeparatorAfter(pattern, "Hh").value_or(":");
    }
  }
  // A locale without AM/PM strings (a 24-hour one) keeps none.
  if (auto am = locale.Text(AM_STR)) s.time_am_string = *am;
  if (auto pm = locale.Text(PM_STR)) s.time_pm_string = *pm;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<DateOrder> DateOrderOf(std::string_view pattern) {
  for (char c : pattern) {
    switch (c) {
      case 'y': case 'Y': return DateOrder::kYearMonthDay;
      case 'm': case 'M': return DateOrder::kMonthDayYear;
      case 'd': case 'D': return DateOrder::kDayMonthYear;
      default: break;
    }
  }
  return std::nullopt;
}

namespace {

// %D, %F, %T, %R and %r spelled out in the simple conversions they stand
// for, so that the translation sees only simple ones.
std::string ExpandCompositeConversions(std::string_view pattern) {
  std::string expanded;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      expanded += pattern[i];
      continue;
    }
    switch (pattern[i + 1]) {
      case 'D': expanded += "%m/%d/%y"; break;
      case 'F': expanded += "%Y-%m-%d"; break;
      case 'T': expanded += "%H:%M:%S"; break;
      case 'R': expanded += "%H:%M"; break;
      case 'r': expanded += "%I:%M:%S %p"; break;
      default: expanded += pattern.substr(i, 2); break;
    }
    ++i;
  }
  return expanded;
}

// The number-format text of a simple conversion (the seconds as well);
// empty for one without an equivalent, which is left out.
std::string_view NumberFormatOfConversion(char conversion, bool unpadded) {
  switch (conversion) {
    case 'Y': return "yyyy";
    case 'y': return "yy";
    case 'm': return unpadded ? "M" : "MM";
    case 'd': return unpadded ? "d" : "dd";
    case 'e': return "d";
    case 'H': return unpadded ? "H" : "HH";
    case 'k': return "H";
    case 'I': return unpadded ? "h" : "hh";
    case 'l': return "h";
    case 'M': return "mm";
    case 'S': return "ss";
    case 'p': case 'P': return "AM/PM";
    case 'b': case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'a': return "ddd";
    case 'A': return "dddd";
    case 'n': case 't': return " ";
    case '%': return "%";
    default: return {};
  }
}

// Writes the number format one literal character or conversion at a time.
// ASCII letters of literal text are gathered and quoted, so that they stay
// literal; dropped seconds take their separator (or the unit after them).
class NumberPatternWriter {
 public:
  explicit NumberPatternWriter(bool drop_seconds) : drop_seconds_(drop_seconds) {}

  void AddLiteral(char c) {
    if (skip_seconds_unit_ && static_cast<unsigned char>(c) >= 0x80) return;  // "秒" after dropped seconds
    skip_seconds_unit_ = false;
    if (IsAsciiLetter(c)) {
      quoted_ += c;
      return;
    }
    FlushQuoted();
    out_ += c;
  }

  void AddConversion(char conversion, bool unpadded) {
    skip_seconds_unit_ = false;
    FlushQuoted();
    if (conversion == 'S' && drop_seconds_) {
      DropSeconds();
    } else {
      out_ += NumberFormatOfConversion(conversion, unpadded);
    }
  }

  std::string Finish() {
    FlushQuoted();
    return std::move(out_);
  }

 private:
  void FlushQuoted() {
    if (quoted_.empty()) return;
    out_ += '"' + quoted_ + '"';
    quoted_.clear();
  }

  // The separator in front of the seconds goes, or else the unit after them.
  void DropSeconds() {
    if (!out_.empty() && IsAsciiPunctuation(out_.back()) && out_.back() != '"') {
      out_.pop_back();
    } else {
      skip_seconds_unit_ = true;
    }
  }

  const bool drop_seconds_;
  std::string out_;
  std::string quoted_;
  bool skip_seconds_unit_ = false;
};

}  // namespace

std::string NumberPatternFromStrftime(std::string_view pattern, bool drop_seconds) {
  const std::string expanded = ExpandCompositeConversions(pattern);
  NumberPatternWriter writer(drop_seconds);
  for (size_t i = 0; i < expanded.size(); ++i) {
    if (expanded[i] != '%' || i + 1 >= expanded.size()) {
      writer.AddLiteral(expanded[i]);
      continue;
    }
    // Flags between the % and the conversion; only '-' (no padding) counts.
    size_t j = i + 1;
    bool unpadded = false;
    while (j < expanded.size() && std::strchr("-_0^#EO", expanded[j]) != nullptr) {
      if (expanded[j] == '-') unpadded = true;
      ++j;
    }
    if (j >= expanded.size()) break;  // flags with no conversion after them
    writer.AddConversion(expanded[j], unpadded);
    i = j;
  }
  return writer.Finish();
}

LocaleSettings ReadLocaleSettings(const char* locale_name) {
  LocaleSettings settings;
  ReadNumeric(locale_name, settings);
  ReadMonetary(locale_name, settings);
  ReadTime(locale_name, settings);
  return settings;
}

const LocaleSettings& GetLocaleSettings() {
  // The acquire load pairs with the release stores, so a thread that sees the pointer also sees
  // the filled settings.
  if (const LocaleSettings* current = g_current.load(std::memory_order_acquire)) return *current;
  std::call_once(g_first_fill, [] {
    const LocaleSettings* filled = Keep(ReadLocaleSettings(""));
    const LocaleSettings* expected = nullptr;
    // An override installed meanwhile wins.
    g_current.compare_exchange_strong(expected, filled, std::memory_order_acq_rel);
  });
  // Loaded again instead of using the filled copy, because the exchange does nothing when an
  // override came first.
  return *g_current.load(std::memory_order_acquire);
}

void SetLocaleSettingsOverride(const LocaleSettings& settings) {
  g_current.store(Keep(settings), std::memory_order_release);
}

// GetLocaleSettings makes the first fill happen now, so previous_ is never null. The pointer
// published below refers to this object's own member, so references taken during the scope end
// with it.
ScopedLocaleSettings::ScopedLocaleSettings(const LocaleSettings& settings)
    : settings_(settings), previous_(&GetLocaleSettings()) {
  g_current.store(&settings_, std::memory_order_release);
}

// Nested scopes must end in reverse order, or the restored pointer would refer to a destroyed
// object.
ScopedLocaleSettings::~ScopedLocaleSettings() { g_current.store(previous_, std::memory_order_release); }

}  // namespace xls::model
