/*
 * Turns cells that arrive in row and column order into BIFF records and keeps them in a spill
 * buffer until the sheet is saved. The setters pass through MoveTo and collect one row in
 * row_cells_; EndRow encodes that row into the two buffers of the current block, and FlushBlock
 * appends those to the spill. Finish closes the last row and block and has to come before
 * SaveToStream. The save writes DIMENSIONS, then copies the spill through LabelIndexPatcher, which
 * swaps string entry ids for final indexes on the way.
 */
#include "xls/model/streamed_cells.h"

#include <algorithm>
#include <limits>
#include <string>

#include "xls/biff/dimensions.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/biff/rk_record.h"
#include "xls/common/limits.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/cell_list.h"
#include "xls/model/sst.h"

namespace xls::model {
namespace {

constexpr int kBlockRows = 32;
// Subtracted from a date's serial number when the workbook counts days from 1904: serial 1463 is
// stored as 1.
constexpr double kDays1904 = 1462.0;
constexpr uint16_t kRowBodySize = 16;
constexpr uint16_t kRowStandardOptions = 0x0100;
constexpr uint16_t kRowStandardHeight = 255;
constexpr char kOutOfOrder[] = "Streamed cells out of order";

void CheckPosition(int row, int col) {
  if (row < 0 || row > kMaxRow) throw XlsError(messages::Format(messages::kInvalidRow, row));
  if (col < 0 || col > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, col));
}

// Record header and the row, column and XF every cell record starts with.
uint8_t* PutCellStart(uint8_t* p, uint16_t id, uint16_t size, uint16_t row, uint16_t col, uint16_t xf) {
  PutU16(p, id);
  PutU16(p + 2, size);
  PutU16(p + 4, row);
  PutU16(p + 6, col);
  PutU16(p + 8, xf);
  // The value starts at byte 10, the offset at which LabelIndexPatcher::Patch finds the id of a
  // LABELSST.
  return p + 10;
}

// Puts each string's final index into the LABELSST records of a copied
// spill. Records may end past a piece; the rest of one is kept for the next.
class LabelIndexPatcher {
 public:
  LabelIndexPatcher(const SST& sst, ByteWriter& out) : sst_(sst), out_(out) {}

  void Take(std::span<uint8_t> piece) {
    size_t at = 0;
    if (!carry_.empty()) {
      // Complete the record begun in the last piece.
      while (at < piece.size() && !Whole(carry_.data(), carry_.size())) carry_.push_back(piece[at++]);
      // The piece ran out first; all its bytes are in carry_ already, so the next call goes on
      // from there.
      if (!Whole(carry_.data(), carry_.size())) return;
      Emit(std::span<uint8_t>(carry_.data(), carry_.size()));
      carry_.clear();
    }
    const size_t start = at;
    // Stops at the first record that is cut off, and also when no byte is left.
    while (Whole(piece.data() + at, piece.size() - at)) {
      Patch(piece.data() + at);
      at += RecordSize(piece.data() + at);
    }
    // Records are patched in place, so the whole run goes out in one write.
    if (at > start) out_.WriteRaw(piece.data() + start, at - start);
    carry_.assign(piece.begin() + static_cast<std::ptrdiff_t>(at), piece.end());
  }
  void Finish() const { XlsAssert(carry_.empty(), kOutOfOrder); }

 private:
  static size_t RecordSize(const uint8_t* header) { return 4u + GetU16(header + 2); }
  // `size` bytes at `data` hold at least one whole record.
  static bool Whole(const uint8_t* data, size_t size) { return size >= 4 && size >= RecordSize(data); }
  void Patch(uint8_t* record) const {
    // The id is replaced by an index of the same four bytes, so record lengths and TotalSize stay
    // right.
    if (GetU16(record) == biff::kIdLabelSst) PutU32(record + 10, sst_.StreamedIndex(GetU32(record + 10)));
  }
  void Emit(std::span<uint8_t> record) {
    Patch(record.data());
    out_.WriteRaw(record.data(), record.size());
  }

  const SST& sst_;
  ByteWriter& out_;
  std::vector<uint8_t> carry_;
};

}  // namespace

// Both `sst` and `defaults` are kept by reference and have to outlive this object.
StreamedCells::StreamedCells(SST& sst, const CellList& defaults, bool options1904,
                             std::filesystem::path spill_folder, size_t memory_bound, size_t string_bound)
    : sst_(sst), defaults_(defaults), options1904_(options1904), spill_(spill_folder, memory_bound) {
  sst_.SpillStrings(spill_folder, string_bound);
}

StreamedCells::~StreamedCells() = default;

// Within a row the column must be greater than the last one stored. After (5, 3), position (5, 4)
// is accepted and (6, 0) ends row 5, but (5, 3) fails.
void StreamedCells::MoveTo(int row, int col) {
  CheckPosition(row, col);
  XlsAssert(!finished_ && row >= row_ && (row > row_ || row_cells_.empty() || col > row_cells_.back().col),
            kOutOfOrder);
  if (row != row_) {
    // Must run before row_ changes, because the finished row is encoded with the old number. On
    // the first call row_ is -1 and there are no cells, so EndRow returns early.
    EndRow();
    row_ = row;
  }
}

void StreamedCells::AddLabel(int col, int xf, std::string_view text) {
  const uint32_t id = sst_.AddStreamedText(text);
  row_cells_.push_back(Cell{static_cast<uint16_t>(col), static_cast<uint16_t>(xf), Kind::kLabel, id, 0});
}

void StreamedCells::SetText(int row, int col, std::string_view text, int xf) {
  // These two cases need the default XF lookup and the blank rule of SetValue.
  if (text.empty() || xf < 0) {
    SetValue(row, col, CellValue{Variant::Text(std::string(text)), xf, false});
    return;
  }
  MoveTo(row, col);
  AddLabel(col, xf, text);
}

void StreamedCells::SetValue(int row, int col, const CellValue& value) {
  MoveTo(row, col);
  const Variant& v = value.value;
  const bool empty = v.kind() == Variant::Kind::kEmpty || (v.kind() == Variant::Kind::kText && v.AsText().empty());
  // A new position: without an XF of its own a value takes the default one.
  const int default_xf = (value.xf < 0 || empty) ? defaults_.DefaultXF(row, col) : -1;
  const int xf = value.xf >= 0 ? value.xf : default_xf;
  Cell cell{static_cast<uint16_t>(col), static_cast<uint16_t>(xf), Kind::kNone, 0, 0};
  switch (v.kind()) {
    case Variant::Kind::kText:
      if (empty) break;
      AddLabel(col, xf, v.AsText());
      return;
    case Variant::Kind::kNumber:
    case Variant::Kind::kDateTime:
      cell.number = v.AsNumber();
      if (v.kind() == Variant::Kind::kDateTime && options1904_) cell.number -= kDays1904;
      // A number that fits an RK word takes four bytes; any other is kept as a full double.
      cell.kind = biff::EncodeRK(cell.number, cell.word) ? Kind::kRk : Kind::kNumber;
      break;
    case Variant::Kind::kBoolean:
      cell.kind = Kind::kBoolean;
      cell.word = v.AsBoolean() ? 1 : 0;
      break;
    case Variant::Kind::kError:
      return;  // kinds the cells do not store leave the position empty
    case Variant::Kind::kEmpty:
      break;
  }
  // Empty values leave a BLANK only to carry a format of their own.
  if (empty && xf != default_xf) cell.kind = Kind::kBlank;
  // A kNone cell is kept too: it yields no record, but it counts for the order check and lets
  // SetFormat find the position.
  row_cells_.push_back(cell);
}

void StreamedCells::SetFormat(int row, int col, int xf) {
  CheckPosition(row, col);
  if (row == row_ && !row_cells_.empty() && row_cells_.back().col == col) {
    if (row_cells_.back().kind != Kind::kNone) {
      row_cells_.back().xf = static_cast<uint16_t>(xf);
      return;
    }
    // Without this, MoveTo would refuse the same column a second time.
    row_cells_.pop_back();  // the position holds no record: it gets an empty value with the XF
  }
  CellValue value;
  value.xf = xf;
  SetValue(row, col, value);
}

void StreamedCells::EndRow() {
  int max_col = -1;
  for (const Cell& cell : row_cells_) {
    if (cell.kind != Kind::kNone) max_col = cell.col;
  }
  // A row without any record gets no ROW record and leaves the sheet's range as it was.
  if (max_col < 0) {
    row_cells_.clear();
    return;
  }
  if (block_start_ < 0) {
    block_start_ = row_;
    top_ = row_;
  } else if (row_ >= block_start_ + kBlockRows) {
    FlushBlock();
    // Blocks are counted from the first row with a record, and empty ones are skipped. With a
    // start of 5 and row 80, 75 / 32 * 32 = 64, so the new block starts at row 69.
    block_start_ += (row_ - block_start_) / kBlockRows * kBlockRows;
  }
  bottom_ = row_;
  right_ = std::max(right_, max_col + 1);

  // Fields not set below stay zero, the first column at offset 6 among them.
  uint8_t record[4 + kRowBodySize] = {};
  PutU16(record, biff::kIdRow);
  PutU16(record + 2, kRowBodySize);
  PutU16(record + 4, static_cast<uint16_t>(row_));
  PutU16(record + 8, static_cast<uint16_t>(max_col + 1));
  PutU16(record + 10, kRowStandardHeight);
  PutU16(record + 16, kRowStandardOptions);
  PutU16(record + 18, kDefaultXF);
  block_rows_.WriteRaw(record, sizeof(record));
  // Cells go to a buffer of their own because all ROW records of a block precede its cells.
  WriteRowCells(block_cells_);
  row_cells_.clear();
}

void StreamedCells::WriteRowCells(MemoryWriter& out) const {
  const auto row = static_cast<uint16_t>(row_);
  const size_t count = row_cells_.size();
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count;) {
    const Cell& cell = row_cells_[i];
    if (cell.kind == Kind::kNone) {
      ++i;
      continue;
    }
    // A run of RK or blank cells in neighbouring columns becomes one MULRK or MULBLANK.
    size_t last = i;
    if (cell.kind == Kind::kRk || cell.kind == Kind::kBlank) {
      // A gap in the columns, another kind or a kNone cell between two neighbours ends the run.
      while (last + 1 < count && row_cells_[last + 1].kind == cell.kind &&
             row_cells_[last + 1].col == row_cells_[last].col + 1) {
        ++last;
      }
    }
    // Room for the largest single record, NUMBER, with its 14-byte body.
    uint8_t single[4 + 14];
    if (last > i) {
      const size_t each = cell.kind == Kind::kRk ? 6 : 2;
      // The 6 covers row, first column and last column. Three RK cells give a body of 6 + 3 * 6 =
      // 24 bytes and a record of 28.
      const size_t body = 6 + each * (last - i + 1);
      bytes.assign(4 + body, 0);
      uint8_t* p = bytes.data();
      PutU16(p, cell.kind == Kind::kRk ? biff::kIdMulRk : biff::kIdMulBlank);
      PutU16(p + 2, static_cast<uint16_t>(body));
      PutU16(p + 4, row);
      PutU16(p + 6, cell.col);
      p += 8;
      for (size_t k = i; k <= last; ++k, p += each) {
        PutU16(p, row_cells_[k].xf);
        if (cell.kind == Kind::kRk) PutU32(p + 2, row_cells_[k].word);
      }
      PutU16(p, row_cells_[last].col);
      out.WriteRaw(bytes.data(), bytes.size());
    } else {
      size_t written = 0;
      const auto start = [&](uint16_t id, uint16_t size) {
        written = 4u + size;
        return PutCellStart(single, id, size, row, cell.col, cell.xf);
      };
      switch (cell.kind) {
        case Kind::kBlank:
          start(biff::kIdBlank, 6);
          break;
        case Kind::kRk:
          PutU32(start(biff::kIdRk, 10), cell.word);
          break;
        case Kind::kNumber:
          PutDouble(start(biff::kIdNumber, 14), cell.number);
          break;
        case Kind::kBoolean: {
          uint8_t* p = start(biff::kIdBoolErr, 8);
          p[0] = static_cast<uint8_t>(cell.word);
          // Zero marks the value as a Boolean rather than an error code.
          p[1] = 0;
          break;
        }
        case Kind::kLabel:
          PutU32(start(biff::kIdLabelSst, 10), cell.word);
          break;
        case Kind::kNone:
          break;
      }
      if (written > 0) out.WriteRaw(single, written);
    }
    i = last + 1;
  }
}

// Appends ROW records before cells, the order a block has in the file; empty buffers add nothing.
void StreamedCells::FlushBlock() {
  spill_.WriteRaw(block_rows_.bytes().data(), block_rows_.bytes().size());
  spill_.WriteRaw(block_cells_.bytes().data(), block_cells_.bytes().size());
  block_rows_ = MemoryWriter();
  block_cells_ = MemoryWriter();
}

void StreamedCells::Finish() {
  if (finished_) return;
  // The last row is still only in row_cells_, so it has to be encoded before the block is flushed.
  EndRow();
  FlushBlock();
  // Only the sheet being written holds memory: a finished one that spilled
  // waits for the save in its file alone.
  spill_.ReleaseMemory();
  finished_ = true;
}

int64_t StreamedCells::TotalSize() const { return biff::Dimensions::kRecordSize + spill_.Position(); }

void StreamedCells::SaveToStream(ByteWriter& data_stream) {
  XlsAssert(finished_, kOutOfOrder);
  biff::CellRange range;
  // Without any record, the bottom lies above the top, which marks an empty range.
  if (top_ < 0) {
    range.top = 0;
    range.bottom = -1;
  } else {
    range.top = top_;
    range.bottom = bottom_;
  }
  range.right = right_ > 0 ? right_ - 1 : 0;
  biff::Dimensions::OfRange(range).Write(data_stream);
  LabelIndexPatcher patcher(sst_, data_stream);
  // Pieces may split a record anywhere; the patcher joins the parts.
  spill_.ReadBack([&](std::span<uint8_t> piece) { patcher.Take(piece); });
  patcher.Finish();
}

}  // namespace xls::model
