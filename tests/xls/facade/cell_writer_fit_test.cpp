// Columns fitted by the cell writer as its cells go past: a streamed sheet,
// whose repeated texts are measured once per column and XF, gets the widths
// of a sheet in memory, and both the widths the auto-fit of that sheet gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xls/facade/cell_writer.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;

struct FittedCell {
  int row;
  int col;
  std::string text;
  int size20 = 200;
  bool bold = false;
};

constexpr int kColumns = 4;

// The widths of columns 1 to kColumns after writing `cells` into a new
// sheet, streamed or not; with `autofit`, those the auto-fit of the written
// sheet gives instead (the sheet in memory only).
std::vector<int> WrittenWidths(const std::vector<FittedCell>& cells, bool streamed, bool autofit) {
  XlsDocument document;
  document.Connect();
  document.NewFile(1);
  const fs::path folder = fs::temp_directory_path() / ("cell-writer-fit-test-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const SpillSettings spill{folder, 1 << 20, 1 << 20};
  {
    CellWriter writer(document, false, streamed ? &spill : nullptr, !autofit);
    EXPECT_EQ(writer.Streamed(), streamed);
    std::map<std::pair<int, bool>, FormatXfMemo> memos;  // by font
    for (const FittedCell& cell : cells) {
      CellFormat format = document.GetFormatList(kDefaultXF);
      format.Font.Size20 = cell.size20;
      if (cell.bold) format.Font.Style.Include(FontStyle::Bold);
      if (cell.text.find('\n') != std::string::npos) format.WrapText = true;
      writer.SetCellStringView(cell.row, cell.col, cell.text, format, memos[{cell.size20, cell.bold}], "", "");
    }
    writer.Finish();
  }
  if (autofit) document.AutofitCol(1, kColumns);
  std::vector<int> widths;
  for (int col = 1; col <= kColumns; ++col) widths.push_back(document.ColumnWidth(col));
  document.CloseFile();
  document.Disconnect();
  fs::remove_all(folder);
  return widths;
}

// Rows 1 to `rows`, each cell of column c the text texts[c - 1][row % size] in its font.
std::vector<FittedCell> Repeating(int rows, const std::vector<std::vector<FittedCell>>& texts) {
  std::vector<FittedCell> cells;
  for (int row = 1; row <= rows; ++row) {
    for (size_t c = 0; c < texts.size(); ++c) {
      if (texts[c].empty()) continue;
      FittedCell cell = texts[c][static_cast<size_t>(row) % texts[c].size()];
      cell.row = row;
      cell.col = static_cast<int>(c) + 1;
      cells.push_back(cell);
    }
  }
  return cells;
}

TEST(CellWriterFitTest, RepeatedTextsOfAnyFontGiveTheWidthsOfMeasuringEveryCell) {
  const std::string wide = "华东区域数据中心机房扩容（二期）";
  const struct {
    const char* name;
    std::vector<FittedCell> cells;
  } cases[] = {
      {"a repeat in a larger font", {{1, 1, wide, 200}, {2, 1, wide, 400}, {3, 1, wide, 200}}},
      {"a repeat in bold", {{1, 1, "ops-team", 200}, {2, 1, "ops-team", 200, true}}},
      {"the same text in another column, larger",
       {{1, 1, wide, 200}, {2, 2, wide, 200}, {3, 2, wide, 300}, {4, 1, "短", 600}}},
      {"fonts alternating by row",
       Repeating(2000, {{{0, 0, "张伟", 200}, {0, 0, "j.smith", 300}, {0, 0, wide, 160}},
                        {{0, 0, "中等长度", 200}, {0, 0, "中等长度", 240}}})},
      {"numbers, dates and texts",
       Repeating(1000, {{{0, 0, "42"}, {0, 0, "-7"}, {0, 0, "3.25"}, {0, 0, "1e5"}},
                        {{0, 0, "2024-01-05 10:30:00"}, {0, 0, "2026-12-28 23:59:59"}},
                        {{0, 0, "9:15"}, {0, 0, "TRUE"}},
                        {{0, 0, "中文 and English 混合"}, {0, 0, ""}}})},
      {"line feeds", Repeating(500, {{{0, 0, "第一行\n第二行很长很长很长"}, {0, 0, "a\nb"}}, {}, {{0, 0, "x"}}})},
      {"empty columns", Repeating(500, {{}, {{0, 0, ""}}, {}, {{0, 0, wide}}})},
      // Invalid bytes store as U+FFFD: these share the string of two real
      // ones, which measure wider than the overlong 'A' met first.
      {"texts with invalid bytes",
       {{1, 1, "\xC1\x81"}, {2, 1, "\xEF\xBF\xBD\xEF\xBF\xBD"}, {3, 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {4, 2, "\xC1\x81"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> streamed = WrittenWidths(c.cells, true, false);
    EXPECT_EQ(streamed, WrittenWidths(c.cells, false, false));
    EXPECT_EQ(streamed, WrittenWidths(c.cells, false, true));
  }
}

}  // namespace
}  // namespace xls::facade
