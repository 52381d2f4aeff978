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


// Texts at the edges of the scan and of the exact division, each against
// the double written out: signed zeros keep their sign, separators that
// start with a digit, a sign or the exponent mark are read as the reader
// always read them, and values past the exact integers or powers of ten,
// subnormal or huge, come from the library reader.
TEST(NumberReadingTest, ReadsTheEdgesOfTheScanAndOfTheExactDivisionBitForBit) {
  struct Case {
    std::string_view text;
    const char* decimal;
    std::optional<double> expected;
  } cases[] = {
      {"-0", ".", -0.0},
      {"-0.000", ".", -0.0},
      {"+0", ".", 0.0},
      {"-.0", ".", -0.0},
      {"0000000000000000000000000", ".", 0.0},
      {"-0e5", ".", -0.0},
      {"1.", ".", 1.0},
      {"  -.5  ", ".", -0.5},
      {"9007199254740992", ".", 9007199254740992.0},
      {"9007199254740993", ".", 9007199254740992.0},  // ties to even
      {"9007199254740995", ".", 9007199254740996.0},
      {"18446744073709551615", ".", 18446744073709551615.0},
      {"18446744073709551616.5", ".", 18446744073709551616.0},
      {"0.1234567890123456789012", ".", 0.1234567890123456789012},
      {"0.00000000000000000000001", ".", 1e-23},
      {"1e-320", ".", 1e-320},
      {"4.9406564584124654e-324", ".", 4.9406564584124654e-324},
      {"1e-400", ".", std::nullopt},
      {"1.7976931348623157e308", ".", 1.7976931348623157e308},
      {"1.7976931348623159e308", ".", std::nullopt},
      {"5.5", "5", std::nullopt},          // a separator that starts with a digit never matches
      {"55", "5", 55.0},
      {"1e5", "e", 1.5},                   // the separator is looked for before the exponent
      {"1e5e3", "e", 1500.0},
      {"1E5", "E5", 1.0},
      {"5-25", "-", 5.25},
      {"-5-25", "-", -5.25},
      {"+-25", "-", 0.25},
      {"1e-5", "-", 1e-5},
      // A separator that runs on into the trailing blanks ends the reading;
      // one that does not match at all leaves an exponent mark to be one.
      {"1E5 ", "E5 ", std::nullopt},
      {"0E000000   ", "E000000 ", std::nullopt},
      {"1E5", "E5 ", 100000.0},
      {"1. ", ". ", std::nullopt},
      {"1. 5 ", ". ", 1.5},
      {"3..14", "..", 3.14},
      {"3.14", "..", std::nullopt},
      {"3...14", "..", std::nullopt},
      {"1,5,", ",", std::nullopt},
      {"1,", ",", 1.0},
      {",", ",", std::nullopt},
      {"1 000", ".", std::nullopt},
      {"1.5 ", ".", 1.5},
      {"1.5\t", ".", std::nullopt},
      {std::string_view("1\0", 2), ".", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" under \"" << c.decimal << '"');
    const std::optional<double> got = ReadLocaleNumber(c.text, c.decimal);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(*c.expected)) << *got;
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
