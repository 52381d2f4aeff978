#include "xls/model/column_fitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/number_format_display.h"
#include "xls/model/text_width.h"

namespace xls::model {
namespace {

// No ASCII character is wider than this many digits ("@"); a character of
// more bytes is at most two thirds of a digit a byte (a wide one takes three
// or four bytes for its two digits, a two-byte one is narrow).
constexpr double kWidestAsciiCharacter = 1.83;
constexpr double kWidestPerOtherByte = 2.0 / 3.0;

// The high bits of a word's bytes, summed: a multiply adds the bytes' 0/1
// flags into the top byte, without the library call a portable popcount is.
size_t HighBits(uint64_t word) {
  return static_cast<size_t>((((word & 0x8080808080808080ULL) >> 7) * 0x0101010101010101ULL) >> 56);
}

// Bytes of `text` that are no ASCII character, counted eight at a time.
size_t NonAsciiBytes(std::string_view text) {
  size_t count = 0;
  size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + pos, 8);
    count += HighBits(word);
  }
  // The last bytes one by one: a copy of fewer than eight into a word costs
  // a library call and a stalled load.
  for (; pos < text.size(); ++pos) count += static_cast<unsigned char>(text[pos]) >> 7;
  return count;
}

// A looser bound than WidthBound's, found faster: every ASCII character as
// wide as the widest.
double QuickWidthBound(std::string_view text) {
  const size_t other = NonAsciiBytes(text);
  return static_cast<double>(text.size() - other) * kWidestAsciiCharacter +
         static_cast<double>(other) * kWidestPerOtherByte;
}

// How wide `text` can be at most, found without decoding it: lets a text
// that cannot widen its column skip measuring. ASCII characters count their
// own widths (all lines together), other bytes their bound, summed in
// units that give both exactly (a third of the font's 1/556 of a digit), as
// integers: they add up faster than a chain of floating-point sums.
double WidthBound(std::string_view text) {
  constexpr double kUnit = 556 * 3;
  // By byte: an ASCII character's width, else the bound of a byte of more.
  static const std::array<uint32_t, 0x100> byte_widths = [] {
    std::array<uint32_t, 0x100> widths{};
    for (char32_t c = 0; c < 0x100; ++c) {
      widths[c] = static_cast<uint32_t>(std::lround((c < 0x80 ? CharacterWidth(c) : kWidestPerOtherByte) * kUnit));
    }
    return widths;
  }();
  uint64_t units = 0;
  for (const char c : text) units += byte_widths[static_cast<unsigned char>(c)];
  return static_cast<double>(units) / kUnit;
}
constexpr double kMaxColumnCharacters = 255;

// Formats remembered; the keys of DateTimeShapeKey (15 bits).
constexpr size_t kMaxFormats = 64;
constexpr size_t kShapeCount = size_t{1} << 15;
constexpr double kDaysTo10000 = 2958466;  // serial of 1 January 10000

// A format of one section that shows dates and times, no elapsed time (which
// has no bound) and no digits of its own.
bool IsBoundedDateFormat(std::string_view format) {
  if (format.find_first_of(";[0#?") != std::string_view::npos) return false;
  return FormatNumber(0, format) != FormatNumber(1.5, format);  // shows something that moves with the date
}

constexpr double kLastSecond = (23 * 3600 + 59 * 60 + 59) / 86400.0;

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};

// Digits of the whole part of a number below 1e11 (1 for one below 1).
int DigitCount(double magnitude) {
  int digits = 1;
  while (digits < 11 && magnitude >= kPowersOfTen[digits]) ++digits;
  return digits;
}

// Read once: the commonest numbers' widths are summed without a call.
const double kPointWidth = CharacterWidth('.');
const double kMinusWidth = CharacterWidth('-');

// Whether a number below 2^63 in magnitude is whole, in two conversions
// (std::trunc is a library call on the baseline instruction set).
bool IsWhole(double value) { return static_cast<double>(static_cast<long long>(value)) == value; }

// Width, in digits, of a general number of one to three decimals below 1e7
// (hours, prices), as NumberWidth finds it; < 0 for any other number. Such
// a value times 10^decimals is a whole number in doubles: its error is far
// below what the ten significant digits of the general format show, so
// NumberWidth's rounding gives the same digits.
double ShortDecimalWidth(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e7)) return -1;  // seven digits and three decimals fit the ten shown
  for (int decimals = 1; decimals <= 3; ++decimals) {
    const double shifted = magnitude * kPowersOfTen[decimals];
    if (!IsWhole(shifted)) continue;
    const auto digits = static_cast<long long>(shifted);
    if (digits % 10 == 0) return -1;  // a whole number or one of fewer decimals: the full road
    const auto whole = static_cast<double>(digits / static_cast<long long>(kPowersOfTen[decimals]));
    return DigitCount(whole) + decimals + kPointWidth + (value < 0 ? kMinusWidth : 0);
  }
  return -1;
}

// Dates whose texts are the widest a format shows: every month's 28th at
// 23:59:59.999 and 12:59 (in September: every weekday), years of four digits.
const std::vector<double>& DateProbes() {
  static const std::vector<double> probes = [] {
    std::vector<double> serials;
    const double first_of_month_2026[] = {46023, 46054, 46082, 46113, 46143, 46174,
                                          46204, 46235, 46266, 46296, 46327, 46357};
    for (double first : first_of_month_2026) {
      serials.push_back(first + 27 + kLastSecond);
      serials.push_back(first + 27 + (12 * 60 + 59) / 1440.0);
    }
    for (int day = 20; day < 27; ++day) serials.push_back(46266 + day + kLastSecond);
    return serials;
  }();
  return probes;
}

}  // namespace

ColumnFitter::ColumnFitter(int default_font_size20, ColumnFitLimits limits)
    : widest_(static_cast<size_t>(kMaxCol) + 1, -1.0),
      default_font_size20_(default_font_size20 > 0 ? default_font_size20 : 200),
      limits_(limits) {
  // A column is at most 255 characters wide; the minimum never passes the maximum.
  limits_.max_characters = std::clamp(limits_.max_characters, 0.0, kMaxColumnCharacters);
  limits_.min_characters = std::clamp(limits_.min_characters, 0.0, limits_.max_characters);
}

double ColumnFitter::Scale(int font_size20, bool bold) {
  // Cells come in runs of one font: the division is made once per run.
  if (font_size20 != scale_font_size20_ || bold != scale_bold_) {
    scale_font_size20_ = font_size20;
    scale_bold_ = bold;
    scale_ = (font_size20 > 0 ? font_size20 : default_font_size20_) / static_cast<double>(default_font_size20_) *
             (bold ? kBoldWidening : 1.0);
  }
  return scale_;
}

void ColumnFitter::AddText(int column, std::string_view displayed_text, int font_size20, bool bold) {
  if (column < 0 || column > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, column));
  if (displayed_text.empty()) return;
  const double scale = Scale(font_size20, bold);
  double& widest = widest_[static_cast<size_t>(column)];
  if (AtMaximum(widest)) return;
  // Every byte an ASCII character of the widest kind bounds the bound itself,
  // without reading the text.
  if (static_cast<double>(displayed_text.size()) * kWidestAsciiCharacter * scale <= widest) return;
  if (QuickWidthBound(displayed_text) * scale <= widest) return;
  if (WidthBound(displayed_text) * scale <= widest) return;
  widest = std::max(widest, TextWidth(displayed_text) * scale);
}

void ColumnFitter::AddValue(int column, const Variant& value, std::string_view number_format, int font_size20,
                            bool bold, bool date1904) {
  if (value.IsEmpty()) return;
  const bool number = value.kind() == Variant::Kind::kNumber || value.kind() == Variant::Kind::kDateTime;
  if (!number || column < 0 || column > kMaxCol) {
    if (value.kind() == Variant::Kind::kText && number_format.find_first_of("@;") == std::string_view::npos) {
      AddText(column, value.AsText(), font_size20, bold);
    } else {
      AddText(column, DisplayedText(value, number_format, date1904), font_size20, bold);
    }
    return;
  }
  AddNumber(column, value.AsNumber(), number_format, font_size20, bold, date1904);
}

void ColumnFitter::AddNumber(int column, double value, std::string_view number_format, int font_size20, bool bold,
                             bool date1904) {
  if (column < 0 || column > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, column));
  double& widest = widest_[static_cast<size_t>(column)];
  if (AtMaximum(widest)) return;
  const double scale = Scale(font_size20, bold);
  FormatFacts& facts = FactsOf(number_format);
  // A column already as wide as anything the format can show needs no text
  // (a date format shows a value that is no date in the general format).
  const double serial = value + (date1904 ? 1462 : 0);
  const bool bounded = !facts.by_shape || (serial >= 0 && serial < kDaysTo10000);
  if (bounded && widest > 0 && facts.bound * scale <= widest) return;
  widest = std::max(widest, NumberWidth(value, facts, date1904) * scale);
}

ColumnFitter::NumberStyle ColumnFitter::PrepareNumbers(std::string_view number_format, int font_size20, bool bold) {
  const FormatFacts& facts = FactsOf(number_format);
  return NumberStyle{facts.general, facts.by_shape, facts.bound, Scale(font_size20, bold)};
}

bool ColumnFitter::AddCommonNumber(int column, double value, const NumberStyle& style, bool date1904) {
  // The commonest cells, as the full road finds their widths: the widest
  // of a column only grows, so taking the larger gives the same. No calls:
  // the function needs no frame.
  if (column < 0 || column > kMaxCol) return false;
  double& widest = widest_[static_cast<size_t>(column)];
  if (style.general) {
    if (value >= 0 && value < 1e10 && IsWhole(value)) {
      widest = std::max(widest, DigitCount(value) * style.scale);
      return true;
    }
    if (const double width = ShortDecimalWidth(value); width >= 0) {
      widest = std::max(widest, width * style.scale);
      return true;
    }
  } else if (style.by_shape) {
    const double serial = value + (date1904 ? 1462 : 0);
    return serial >= 0 && serial < kDaysTo10000 && widest > 0 && style.bound * style.scale <= widest;
  }
  return false;
}

double ColumnFitter::NumberWidth(double value, FormatFacts& facts, bool date1904) {
  const double magnitude = std::fabs(value);
  if (facts.general) {
    // A whole number shows its digits (the most common cell: ids, counts).
    if (magnitude < 1e10 && value == std::trunc(value)) {
      return DigitCount(magnitude) + (value < 0 ? CharacterWidth('-') : 0);
    }
    // The general format shows up to ten significant digits, trailing zeros dropped.
    if (magnitude < 1e10 && (magnitude >= 1e-9 || value == 0)) {
      const int max_decimals = 10 - DigitCount(magnitude);
      // The digits as the format rounds them, then their trailing zeros dropped.
      auto scaled = static_cast<long long>(std::llround(magnitude * kPowersOfTen[max_decimals]));
      int decimals = max_decimals;
      while (decimals > 0 && scaled % 10 == 0) scaled /= 10, --decimals;
      long long whole = scaled;
      for (int i = 0; i < decimals; ++i) whole /= 10;
      return DigitCount(static_cast<double>(whole)) + decimals + (decimals > 0 ? CharacterWidth('.') : 0) +
             (value < 0 && scaled != 0 ? CharacterWidth('-') : 0);
    }
  } else if (facts.by_shape) {
    const double serial = value + (date1904 ? 1462 : 0);
    if (serial >= 0 && serial < kDaysTo10000) {
      const uint32_t key = DateTimeShapeKey(value, date1904);
      if (facts.shape_widths.empty()) facts.shape_widths.assign(kShapeCount, -1.0F);
      float& known = facts.shape_widths[key];
      if (known < 0) known = static_cast<float>(TextWidth(FormatNumber(value, facts.format, date1904)));
      return known;
    }
  }
  return TextWidth(FormatNumber(value, facts.format, date1904));
}

ColumnFitter::FormatFacts& ColumnFitter::FactsOf(std::string_view number_format) {
  for (FormatFacts& facts : formats_) {
    if (facts.format == number_format) return facts;
  }
  FormatFacts facts;
  facts.format.assign(number_format);
  facts.bound = std::numeric_limits<double>::infinity();
  facts.general = number_format.empty() || number_format == "General";
  if (facts.general) {
    facts.bound = TextWidth("-1.23456789E+11");  // eleven characters, the widest of them
  } else if (IsBoundedDateFormat(number_format)) {
    facts.by_shape = true;
    facts.bound = 0;
    for (double serial : DateProbes()) facts.bound = std::max(facts.bound, TextWidth(FormatNumber(serial, number_format)));
  }
  // A workbook has a few dozen formats; past the bound they are read anew each time.
  if (formats_.size() >= kMaxFormats) formats_.pop_back();
  formats_.push_back(std::move(facts));
  return formats_.back();
}

bool ColumnFitter::AtMaximum(double widest) const {
  // The test Width's clamp makes: past it a wider text changes nothing.
  return widest > 0 && widest * limits_.adjustment + limits_.padding_characters >= limits_.max_characters;
}

std::optional<int> ColumnFitter::Width(int column) const {
  if (column < 0 || column > kMaxCol) return std::nullopt;
  const double widest = widest_[static_cast<size_t>(column)];
  if (widest <= 0) return std::nullopt;
  const double characters = std::clamp(widest * limits_.adjustment + limits_.padding_characters,
                                       limits_.min_characters, limits_.max_characters);
  return static_cast<int>(std::lround(characters * 256));
}

std::vector<std::pair<int, int>> ColumnFitter::Widths() const {
  std::vector<std::pair<int, int>> widths;
  for (int column = 0; column <= kMaxCol; ++column) {
    if (const std::optional<int> width = Width(column)) widths.emplace_back(column, *width);
  }
  return widths;
}

void ColumnFitter::Clear() { std::fill(widest_.begin(), widest_.end(), -1.0); }

}  // namespace xls::model
