#include "xls/text/number_reading.h"

#include <gtest/gtest.h>

#include <optional>

namespace xls::text {
namespace {

TEST(NumberReadingTest, ReadsWholeDecimalNumbersUnderTheDecimalSeparator) {
  struct Case {
    const char* text;
    const char* decimal;
    std::optional<double> expected;
  } cases[] = {
      {"12", ".", 12},           {"-12.5", ".", -12.5},     {"+3", ".", 3},
      {".5", ".", 0.5},          {"5.", ".", 5},            {"1e5", ".", 100000},
      {"1.5E-3", ".", 0.0015},   {" 42 ", ".", 42},         {"12,5", ",", 12.5},
      {"1\xC2\xB7" "5", "\xC2\xB7", 1.5},  // a two-byte separator
      {"12,5", ".", std::nullopt},  {"1.234.5", ".", std::nullopt}, {"", ".", std::nullopt},
      {"-", ".", std::nullopt},     {".", ".", std::nullopt},       {"1e", ".", std::nullopt},
      {"e5", ".", std::nullopt},    {"0x1A", ".", std::nullopt},    {"inf", ".", std::nullopt},
      {"nan", ".", std::nullopt},   {"1e999", ".", std::nullopt},   {"1 2", ".", std::nullopt},
      {"--1", ".", std::nullopt},   {"12.5", ",", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> got = ReadLocaleNumber(c.text, c.decimal);
    if (c.expected) {
      EXPECT_TRUE(got.has_value()) << '"' << c.text << '"';
      if (got) EXPECT_DOUBLE_EQ(*got, *c.expected) << '"' << c.text << '"';
    } else {
      EXPECT_FALSE(got.has_value()) << '"' << c.text << '"';
    }
  }
}

}  // namespace
}  // namespace xls::text
