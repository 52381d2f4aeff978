// Texts from stored data are cut to what a worksheet cell holds: at a
// character boundary, counted in UTF-16 units, never inside a surrogate pair.
#include "xls/export/cell_text_length.h"

#include <gtest/gtest.h>

#include <string>

#include "xls/common/utf.h"

namespace xls::exporter {
namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

constexpr std::size_t kMax = kMaxCellTextLength;
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units

TEST(CellTextLengthTest, TextsThatFitAreUnchanged) {
  const std::string cases[] = {
      "",
      "项目",
      Repeat("a", kMax),
      Repeat("中", kMax),                                  // 98,301 bytes, 32,767 units
      Repeat("a", kMax - 2) + kEmoji,                      // the pair ends the cell exactly
      Repeat("\xFF", kMax),                                // invalid bytes kept for the engine
  };
  for (const std::string& text : cases) EXPECT_EQ(CutToCellTextLength(text), text) << text.size();
}

TEST(CellTextLengthTest, LongerTextsKeepTheirFirstUnits) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"one unit over", Repeat("a", kMax + 1), Repeat("a", kMax)},
      {"100,000 characters", Repeat("b", 100000), Repeat("b", kMax)},
      {"Chinese", Repeat("中", 40000), Repeat("中", kMax)},
      {"pair across the cut", Repeat("a", kMax - 1) + kEmoji + "tail", Repeat("a", kMax - 1)},
      {"pair before the cut", Repeat("a", kMax - 2) + kEmoji + "tail", Repeat("a", kMax - 2) + kEmoji},
      {"pairs only", Repeat(kEmoji, 20000), Repeat(kEmoji, kMax / 2)},
      // An invalid byte is one U+FFFD to the engine, and is counted so.
      {"invalid bytes", Repeat("\xFF", kMax + 5), Repeat("\xEF\xBF\xBD", kMax)},
      {"ten megabytes", Repeat("项目名称", 10'000'000 / 12), Repeat("项目名称", kMax / 4) + "项目名"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cut = CutToCellTextLength(c.text);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(Utf8ToUtf16(cut).size(), kMax);
  }
}

}  // namespace
}  // namespace xls::exporter
