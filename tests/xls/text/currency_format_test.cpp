/*
 * Checks, character for character, the number format that CurrencyFormat builds from a locale's
 * currency settings. The result has a positive section, a semicolon and a red negative section,
 * and each section takes its layout from its own setting. A locale built by Euro goes in with a
 * flag that turns decimals on or off, and the returned text is compared whole, so escapes and
 * spacing count too.
 */
#include "xls/text/currency_format.h"

#include <gtest/gtest.h>

namespace xls::text {
namespace {

// Neither form number is range-checked here, which lets a test pass 16 to reach the fallback.
model::LocaleSettings Euro(int positive, int negative) {
  model::LocaleSettings s;
  s.currency_string = "€";
  s.currency_format = positive;
  s.negative_currency_format = negative;
  s.currency_decimals = 2;
  return s;
}

TEST(CurrencyFormatTest, PositivePartFollowsTheCurrencyFormat) {
  EXPECT_EQ(CurrencyFormat(Euro(0, 1), false), "€###,###;[Red]-€###,###");
  EXPECT_EQ(CurrencyFormat(Euro(1, 1), false), "###,###€;[Red]-€###,###");
  EXPECT_EQ(CurrencyFormat(Euro(2, 1), false), "€\\ ###,###;[Red]-€###,###");
  EXPECT_EQ(CurrencyFormat(Euro(3, 1), false), "###,###\\ €;[Red]-€###,###");
}

TEST(CurrencyFormatTest, NegativePartFollowsAllSixteenNegativeForms) {
  // The index is the negative form, and each entry is what follows the positive "€###,###.00".
  // Forms 0, 4, 14 and 15 use brackets, so their entries start with "_)", which still belongs to
  // the positive section and pads it by a bracket's width to keep the digits aligned.
  const char* expected[] = {
      "_);[Red]\\(€###,###.00\\)",  ";[Red]-€###,###.00",          ";[Red]€-###,###.00",
      ";[Red]€###,###.00-",         "_);[Red]\\(###,###.00€\\)",  ";[Red]-###,###.00€",
      ";[Red]###,###.00-€",         ";[Red]###,###.00€-",         ";[Red]-###,###.00\\ €",
      ";[Red]-€\\ ###,###.00",      ";[Red]###,###.00\\ €-",      ";[Red]€\\ ###,###.00-",
      ";[Red]€\\ -###,###.00",      ";[Red]###,###.00-\\ €",      "_);[Red]\\(€\\ ###,###.00\\)",
      "_);[Red]\\(###,###.00\\ €\\)",
  };
  for (int negative = 0; negative < 16; ++negative) {
    EXPECT_EQ(CurrencyFormat(Euro(0, negative), true), std::string("€###,###.00") + expected[negative])
        << "negative form " << negative;
  }
  // Out of range: the bracketed form of 0.
  EXPECT_EQ(CurrencyFormat(Euro(0, 16), true), std::string("€###,###.00") + expected[0]);
}

TEST(CurrencyFormatTest, DecimalsFollowTheLocale) {
  model::LocaleSettings three = Euro(0, 1);
  three.currency_decimals = 3;
  EXPECT_EQ(CurrencyFormat(three, true), "€###,###.000;[Red]-€###,###.000");
  // With zero decimals the point goes as well, so the text equals the one built with the flag off.
  model::LocaleSettings none = Euro(0, 1);
  none.currency_decimals = 0;
  EXPECT_EQ(CurrencyFormat(none, true), "€###,###;[Red]-€###,###");
}

}  // namespace
}  // namespace xls::text
