#include "xls/model/column_fitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/number_format_display.h"
#include "xls/model/text_width.h"

namespace xls::model {
namespace {

// Bold letters run this much wider than regular ones.
constexpr double kBoldWidening = 1.1;
// No character is wider than this many digits (a wide one is 2), so a text
// of n bytes is at most n times this wide: lets a short text skip measuring.
constexpr double kWidestCharacter = 2;
constexpr double kMaxColumnCharacters = 255;

// Formats whose bounds are remembered; a workbook has a few dozen.
constexpr size_t kMaxFormatBounds = 64;

// A format of one section that shows dates and times, no elapsed time (which
// has no bound) and no digits of its own.
bool IsBoundedDateFormat(std::string_view format) {
  if (format.find_first_of(";[0#?") != std::string_view::npos) return false;
  return FormatNumber(0, format) != FormatNumber(1.5, format);  // shows something that moves with the date
}

constexpr double kLastSecond = (23 * 3600 + 59 * 60 + 59) / 86400.0;

// Digits of a whole number below 1e10 in the general format.
int DigitCount(double magnitude) {
  int digits = 1;
  for (double limit = 10; magnitude >= limit && digits < 10; limit *= 10) ++digits;
  return digits;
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

double ColumnFitter::Scale(int font_size20, bool bold) const {
  return (font_size20 > 0 ? font_size20 : default_font_size20_) / static_cast<double>(default_font_size20_) *
         (bold ? kBoldWidening : 1.0);
}

void ColumnFitter::AddText(int column, std::string_view displayed_text, int font_size20, bool bold) {
  if (column < 0 || column > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, column));
  if (displayed_text.empty()) return;
  const double scale = Scale(font_size20, bold);
  double& widest = widest_[static_cast<size_t>(column)];
  if (static_cast<double>(displayed_text.size()) * kWidestCharacter * scale <= widest) return;
  widest = std::max(widest, TextWidth(displayed_text) * scale);
}

void ColumnFitter::AddValue(int column, const Variant& value, std::string_view number_format, int font_size20,
                            bool bold, bool date1904) {
  if (value.IsEmpty()) return;
  const bool general = number_format.empty() || number_format == "General";
  if (value.kind() == Variant::Kind::kText && number_format.find_first_of("@;") == std::string_view::npos) {
    AddText(column, value.AsText(), font_size20, bold);
    return;
  }
  const bool number = value.kind() == Variant::Kind::kNumber || value.kind() == Variant::Kind::kDateTime;
  if (number && column >= 0 && column <= kMaxCol) {
    const double v = value.AsNumber();
    const double magnitude = std::fabs(v);
    // The general format shows a whole number as its digits.
    if (general && magnitude < 1e10 && v == std::trunc(v)) {
      const double width = DigitCount(magnitude) + (v < 0 ? CharacterWidth('-') : 0);
      double& widest = widest_[static_cast<size_t>(column)];
      widest = std::max(widest, width * Scale(font_size20, bold));
      return;
    }
    // A column already as wide as anything the format can show needs no text.
    const double widest = widest_[static_cast<size_t>(column)];
    if (widest > 0 && FormatBound(number_format) * Scale(font_size20, bold) <= widest) return;
  }
  AddText(column, DisplayedText(value, number_format, date1904), font_size20, bold);
}

double ColumnFitter::FormatBound(std::string_view number_format) {
  for (const auto& [format, bound] : format_bounds_) {
    if (format == number_format) return bound;
  }
  double bound = std::numeric_limits<double>::infinity();
  if (number_format.empty() || number_format == "General") {
    bound = TextWidth("-1.23456789E+11");  // eleven characters, the widest of them
  } else if (IsBoundedDateFormat(number_format)) {
    bound = 0;
    for (double serial : DateProbes()) bound = std::max(bound, TextWidth(FormatNumber(serial, number_format)));
  }
  if (format_bounds_.size() < kMaxFormatBounds) format_bounds_.emplace_back(std::string(number_format), bound);
  return bound;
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
