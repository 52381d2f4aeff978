#pragma once
// The cells of a new worksheet stored as they come (model/streamed_cells.h)
// instead of as cell objects, through the same target the typed cell text
// conversion stores into. Positions come in order, each once; the sheet
// must hold no cells. Formats are found or added in the document as usual.
// Rows and columns are 1-based, as in XlsDocument.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "xls/facade/xls_document.h"
#include "xls/model/streamed_cells.h"
#include "xls/text/cell_text_target.h"

namespace xls::facade {

// Where a streamed sheet's records wait for the save: memory up to
// `memory_bound` bytes, then a file in `folder` (empty: the system's
// temporary folder).
struct SpillSettings {
  std::filesystem::path folder;
  size_t memory_bound = 4 << 20;
  // The shared strings' share of memory, past which they spill too.
  size_t string_bound = 4 << 20;
};

class StreamedSheetWriter final : public text::CellTextTarget {
 public:
  // Nullptr when the document's active sheet cannot be streamed (it holds cells).
  static std::unique_ptr<StreamedSheetWriter> ForActiveSheet(XlsDocument& document, const SpillSettings& spill);

  void SetCellValue(int row, int col, const Variant& value) override {
    cells_->SetValue(row - 1, col - 1, CellValue{value, -1, false});
  }
  void SetCellValueX(int row, int col, const CellValue& value) override { cells_->SetValue(row - 1, col - 1, value); }
  // Encoded at once, so nothing is kept: the same as SetCellValueX, one call less.
  void TakeCellValueX(int row, int col, CellValue&& value) override { cells_->SetValue(row - 1, col - 1, value); }
  void SetCellTextX(int row, int col, std::string_view text, int xf) override {
    cells_->SetText(row - 1, col - 1, text, xf);
  }
  // A position is written once: before that it holds no cell.
  int GetCellFormat(int /*row*/, int /*col*/) override { return -1; }
  CellFormat GetFormatList(int index) override { return document_.GetFormatList(index); }
  int AddFormat(const CellFormat& format) override { return document_.AddFormat(format); }
  void SetCellFormat(int row, int col, int xf) { cells_->SetFormat(row - 1, col - 1, xf); }
  // The shared string id of the text the last cell stored, if it stored
  // one, else model::StreamedCells::kNoText.
  uint32_t LastTextId() const { return cells_->LastTextId(); }

  // Ends the last row and hands the cells to their sheet.
  void Finish();

 private:
  StreamedSheetWriter(XlsDocument& document, std::unique_ptr<model::StreamedCells> cells)
      : document_(document), sheet_(document.ActiveSheet()), cells_(std::move(cells)) {}

  XlsDocument& document_;
  int sheet_;
  std::unique_ptr<model::StreamedCells> cells_;
};

}  // namespace xls::facade
