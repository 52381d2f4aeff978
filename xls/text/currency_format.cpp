/*
 * Builds a two-section number format, positive then negative, from the locale's layout codes. Both
 * sections share one digit pattern, so they show the same decimals.
 */
#include "xls/text/currency_format.h"

namespace xls::text {

std::string CurrencyFormat(const model::LocaleSettings& locale, bool with_decimals) {
  std::string num = "###,###";
  // The test for a positive count also keeps a negative one from becoming a huge size_t in append.
  if (with_decimals && locale.currency_decimals > 0) {
    num += '.';
    num.append(static_cast<size_t>(locale.currency_decimals), '0');
  }
  const std::string& cur = locale.currency_string;
  // The backslash makes the blank a literal character of the format.
  const std::string space = "\\ ";

  std::string format;
  switch (locale.currency_format) {
    case 1: format = num + cur; break;
    case 2: format = cur + space + num; break;
    case 3: format = num + space + cur; break;
    default: format = cur + num; break;
  }
  // Layouts with parentheses first add "_)" to the positive section, leaving the width of a
  // parenthesis so that digits line up. With "$", two decimals and both codes 0, the result is
  // $###,###.00_);[Red]\($###,###.00\).
  switch (locale.negative_currency_format) {
    case 1: format += ";[Red]-" + cur + num; break;
    case 2: format += ";[Red]" + cur + "-" + num; break;
    case 3: format += ";[Red]" + cur + num + "-"; break;
    case 4: format += "_);[Red]\\(" + num + cur + "\\)"; break;
    case 5: format += ";[Red]-" + num + cur; break;
    case 6: format += ";[Red]" + num + "-" + cur; break;
    case 7: format += ";[Red]" + num + cur + "-"; break;
    case 8: format += ";[Red]-" + num + space + cur; break;
    case 9: format += ";[Red]-" + cur + space + num; break;
    case 10: format += ";[Red]" + num + space + cur + "-"; break;
    case 11: format += ";[Red]" + cur + space + num + "-"; break;
    case 12: format += ";[Red]" + cur + space + "-" + num; break;
    case 13: format += ";[Red]" + num + "-" + space + cur; break;
    case 14: format += "_);[Red]\\(" + cur + space + num + "\\)"; break;
    case 15: format += "_);[Red]\\(" + num + space + cur + "\\)"; break;
    default: format += "_);[Red]\\(" + cur + num + "\\)"; break;  // 0 and anything out of range
  }
  return format;
}

}  // namespace xls::text
