#pragma once
// The rows of a tab-separated table as a grid for the grid exporter, as
// `xlstool from-tsv` reads them.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/export/web_grid.h"

namespace xlstool {

// The first line holds the titles when the file has a header, every line is
// one record. The file's text is held once; a line is split into its fields
// when the exporter moves to it, so that a large file does not also hold a
// view of every field.
class TsvGrid : public xls::exporter::WebGrid {
 public:
  TsvGrid(std::string text, bool header);

  int ColumnCount() const override { return static_cast<int>(titles_.size()); }
  xls::exporter::GridColumnInfo Column(int index) const override;
  int RowCount() override { return static_cast<int>(lines_.size() - first_row_); }
  void BeginExport() override {}
  void EndExport() override {}
  void GoToRow(int row) override { SplitRow(row); }
  std::string CellText(int column, int row) override;
  // The records in order, each line split once, its fields handed out as views.
  xls::exporter::GridRowStream* RowStream() override;

 private:
  class Rows : public xls::exporter::GridRowStream {
   public:
    explicit Rows(TsvGrid& grid) : grid_(grid) {}
    bool Next() override;
    std::string_view Text(int column) override;

   private:
    TsvGrid& grid_;
    int row_ = -1;
  };

  // Lines end at "\n" (a "\r" before it goes too); a last line needs none.
  void SplitLines();
  static void SplitFields(std::string_view line, std::vector<std::string_view>& fields);
  // The text of field `column` of the line split last ("&nbsp;" when empty or missing).
  std::string_view FieldText(int column) const;
  // Splits the line of record `row` into fields_ unless it is split already.
  void SplitRow(int row);

  std::string text_;
  std::vector<std::string_view> lines_;   // every line, without its end
  std::size_t width_ = 0;                 // fields of the widest line
  std::size_t first_row_ = 0;             // 1 when the first line holds the titles
  std::vector<std::string> titles_;
  std::vector<std::string_view> fields_;  // the fields of record split_row_
  int split_row_ = -1;
  std::unique_ptr<Rows> rows_;
};

}  // namespace xlstool
