#include "xls/text/number_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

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


// The reading takes short cuts for plain decimals; each must give the very
// double the library's reader gives for the same digits.
TEST(NumberReadingTest, GivesTheLibraryReadersDoubleBitForBit) {
  std::vector<std::string> texts = {"0.1", "0.3", "14.5", "9007199254740992", "9007199254740993",
                                    "9007199254740993.5", "123456789012345.6", "1.7976931348623157", "0.0000000000000000000001",
                                    "0.00000000000000000000012", "1234567890123456789", "12345678901234567890",
                                    "00000000000000000000001.5", "-0", "-0.0", "43832.44229166667"};
  std::mt19937_64 random(20270102);
  for (int n = 0; n < 20000; ++n) {
    const int digits = 1 + static_cast<int>(random() % 20);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 4 != 0) text.insert(random() % (text.size() + 1), ".");
    if (text == ".") continue;
    if (random() % 3 == 0) text.insert(0, "-");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    double expected = 0;
    const char* first = text.data() + (text[0] == '-' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), expected, std::chars_format::general);
    ASSERT_EQ(ec, std::errc());
    ASSERT_EQ(ptr, text.data() + text.size());
    if (text[0] == '-') expected = -expected;
    const std::optional<double> got = ReadLocaleNumber(text, ".");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(expected));
    // The same digits under a two-byte separator.
    std::string other = text;
    if (const size_t dot = other.find('.'); dot != std::string::npos) other.replace(dot, 1, "\xC2\xB7");
    const std::optional<double> got_other = ReadLocaleNumber(other, "\xC2\xB7");
    ASSERT_TRUE(got_other.has_value());
    EXPECT_EQ(std::bit_cast<uint64_t>(*got_other), std::bit_cast<uint64_t>(expected));
  }
}

}  // namespace
}  // namespace xls::text
