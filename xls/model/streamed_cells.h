#pragma once
// The cells of a new worksheet written as they arrive, for a table too large
// to hold as cell objects: each cell is encoded into its final record at
// once, a row's neighbouring RK and blank cells joined as the cell table
// joins them, and rows go out in blocks of 32 rows (ROW records, then cells)
// into a spill buffer. The sheet's cell block is then written from the
// spill, byte for byte what the cell table would write for the same cells.
//
// A text cell's LABELSST carries its string's entry id until the string
// table has been written; the copy into the Workbook stream puts each
// string's final index in its place.
//
// Positions come in order: by row, then by column, each once (SetFormat
// right after a value at the same position only changes its XF).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "xls/common/byte_stream.h"
#include "xls/common/cell_value.h"
#include "xls/common/spill_buffer.h"

namespace xls::model {

class CellList;
class SST;

class StreamedCells {
 public:
  // `defaults` gives a new cell's XF (the sheet's row and column formats);
  // `spill_folder` and `memory_bound` shape the spill buffer; the texts go
  // to the string table's spilled strings, `string_bound` bytes of them in
  // memory.
  StreamedCells(SST& sst, const CellList& defaults, bool options1904, std::filesystem::path spill_folder,
                size_t memory_bound, size_t string_bound);
  ~StreamedCells();
  StreamedCells(const StreamedCells&) = delete;
  StreamedCells& operator=(const StreamedCells&) = delete;

  // 0-based. Fails with "Invalid Row (%d)" / "Invalid Column (%d)" as the
  // cell table does; a position out of order is a fault of the caller.
  void SetValue(int row, int col, const CellValue& value);
  // A text value with an XF of its own (xf >= 0), without a copy of the text.
  void SetText(int row, int col, std::string_view text, int xf);
  void SetFormat(int row, int col, int xf);
  // The string entry of the cell stored last, when it stored a text (the
  // same id for the same text), else kNoText: lets a caller know a text it
  // met before.
  static constexpr uint32_t kNoText = UINT32_MAX;
  uint32_t LastTextId() const {
    return row_cells_.empty() || row_cells_.back().kind != Kind::kLabel ? kNoText : row_cells_.back().word;
  }
  // Writes the last block; nothing can be added after it.
  void Finish();

  // DIMENSIONS and the blocks, after Finish; SaveToStream needs the string
  // table written first, for the final indexes.
  int64_t TotalSize() const;
  void SaveToStream(ByteWriter& data_stream);

 private:
  enum class Kind : uint8_t { kNone, kBlank, kRk, kNumber, kBoolean, kLabel };
  struct Cell {
    uint16_t col;
    uint16_t xf;
    Kind kind;
    uint32_t word;  // RK word, Boolean, or string entry id
    double number;
  };

  // Checks the position, ends the row before it and starts its row.
  void MoveTo(int row, int col);
  void AddLabel(int col, int xf, std::string_view text);
  // An empty text or one without an XF, as a value; out of line, so that
  // SetText's own road stays short.
  [[gnu::noinline]] void SetTextValue(int row, int col, std::string_view text, int xf);
  void EndRow();
  void WriteRowCells(MemoryWriter& out);
  uint8_t* PutMulRecord(uint8_t* p, size_t first, size_t last) const;
  uint8_t* PutSingleRecord(uint8_t* p, const Cell& cell) const;
  void FlushBlock();

  SST& sst_;
  const CellList& defaults_;
  bool options1904_;
  SpillBuffer spill_;
  std::vector<Cell> row_cells_;  // the cells of row_, in column order
  std::vector<uint8_t> row_bytes_;  // the records of row_'s cells, encoded
  int row_ = -1;
  MemoryWriter block_rows_;   // ROW records of the block being built
  MemoryWriter block_cells_;  // its cell records
  int block_start_ = -1;      // first row of that block; -1 before the first row
  int top_ = -1;              // first and last row with a cell record
  int bottom_ = -1;
  int right_ = 0;             // last column + 1 of any row
  bool finished_ = false;
};

}  // namespace xls::model
