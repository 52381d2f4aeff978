#include "xls/model/column_fitter.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

ColumnFitter::ColumnFitter(int default_font_size20, ColumnFitLimits limits)
    : widest_(static_cast<size_t>(kMaxCol) + 1, -1.0),
      default_font_size20_(default_font_size20 > 0 ? default_font_size20 : 200),
      limits_(limits) {
  // A column is at most 255 characters wide; the minimum never passes the maximum.
  limits_.max_characters = std::clamp(limits_.max_characters, 0.0, kMaxColumnCharacters);
  limits_.min_characters = std::clamp(limits_.min_characters, 0.0, limits_.max_characters);
}

void ColumnFitter::AddText(int column, std::string_view displayed_text, int font_size20, bool bold) {
  if (column < 0 || column > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, column));
  if (displayed_text.empty()) return;
  const double scale = (font_size20 > 0 ? font_size20 : default_font_size20_) /
                       static_cast<double>(default_font_size20_) * (bold ? kBoldWidening : 1.0);
  double& widest = widest_[static_cast<size_t>(column)];
  if (static_cast<double>(displayed_text.size()) * kWidestCharacter * scale <= widest) return;
  widest = std::max(widest, TextWidth(displayed_text) * scale);
}

void ColumnFitter::AddValue(int column, const Variant& value, std::string_view number_format, int font_size20,
                            bool bold, bool date1904) {
  if (value.IsEmpty()) return;
  AddText(column, DisplayedText(value, number_format, date1904), font_size20, bold);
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
