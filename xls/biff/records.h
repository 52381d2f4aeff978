#pragma once
// Record framing of the BIFF8 workbook stream: the record objects, the
// look-ahead record reader and the readers that follow a body across its
// CONTINUE records.
//
// Every record keeps its body bytes as loaded and writes them back with the
// CONTINUE split it came in with; subclasses read and change single fields in
// place. TotalSize is always the exact number of bytes SaveToStream writes,
// because the workbook places the sheet positions from sizes before it writes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/record_body.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/common/variant.h"

namespace xls::biff {

// The 4-byte header in front of every record body.
struct RecordHeader {
  uint16_t id = 0;
  uint16_t size = 0;
};

// A rectangle of cells, 0-based and inclusive on all sides.
struct CellRange {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class ContinueRecord;
class BaseRecordList;

// The base of every record: id, body bytes and the chain of CONTINUE records
// that followed it in the stream. A record of an id the engine does not
// interpret is a plain BaseRecord and is written back byte for byte.
class BaseRecord {
 public:
  // Takes the body; a body is at most 65535 bytes (the header's u16 size).
  BaseRecord(uint16_t id, RecordBody data);
  // Deep copy, CONTINUE chain included.
  BaseRecord(const BaseRecord& other);
  BaseRecord& operator=(const BaseRecord&) = delete;
  virtual ~BaseRecord();

  uint16_t Id() const { return id_; }
  const RecordBody& Data() const { return data_; }
  std::span<const uint8_t> Body() const { return data_; }
  uint16_t DataSize() const { return static_cast<uint16_t>(data_.size()); }
  // Replaces the body (the owner list must AdaptSize by the size change).
  void SetData(RecordBody data);

  // The first CONTINUE record of the chain, or nullptr.
  ContinueRecord* Continue() const { return continue_.get(); }
  // Attaches the first CONTINUE record; a second one fails with
  // "Trying to add more than one CONTINUE record to the same record".
  void AddContinue(std::unique_ptr<ContinueRecord> next);

  // A deep copy of the record with its own class; nullptr for nullptr.
  static std::unique_ptr<BaseRecord> CopyTo(const BaseRecord* record);
  std::unique_ptr<BaseRecord> CopyTo() const { return DoCopyTo(); }

  // Writes header and body, then the CONTINUE chain.
  virtual void SaveToStream(ByteWriter& workbook);
  // Bytes SaveToStream writes: body + 4, plus the chain.
  virtual int64_t TotalSize() const;
  // Body bytes of the record and its chain, without headers.
  virtual int64_t TotalSizeNoHeaders() const;

  // Hook of the record reader: takes a record that belongs to this one
  // (TABLE or ARRAY after a FORMULA, HLINKTOOLTIP after an HLINK). Only those
  // classes accept one; the base fails with "Error reading Excel records. File invalid".
  virtual void AttachFollower(std::unique_ptr<BaseRecord> follower);

 protected:
  // Every class overrides this with a copy of its own type.
  virtual std::unique_ptr<BaseRecord> DoCopyTo() const;
  // Writes id, DataSize and (when DataSize > 0) `data`, which must hold DataSize bytes.
  void SaveDataToStream(ByteWriter& workbook, const uint8_t* data) const;
  // Writes the CONTINUE chain (used by SaveToStream overrides).
  void SaveContinueToStream(ByteWriter& workbook) const;
  int64_t ContinueTotalSize() const;

  // Checked little-endian access to the body; out-of-range offsets fail with
  // "Error reading Excel records. File invalid".
  // Inline: cells read their row, column and XF this way in every search.
  uint16_t GetU16At(size_t offset) const { return GetU16(Body(), offset); }
  uint32_t GetU32At(size_t offset) const { return GetU32(Body(), offset); }
  double GetDoubleAt(size_t offset) const { return GetDouble(Body(), offset); }
  void SetU16At(size_t offset, uint16_t value);
  void SetU32At(size_t offset, uint32_t value);
  void SetDoubleAt(size_t offset, double value);

 private:
  uint16_t id_;
  RecordBody data_;
  std::unique_ptr<ContinueRecord> continue_;
};

// Constructor of a record class by id: the factory table holds one per id.
using RecordCreator = std::unique_ptr<BaseRecord> (*)(uint16_t id, RecordBody data);

template <typename T>
std::unique_ptr<BaseRecord> MakeRecord(uint16_t id, RecordBody data) {
  return std::make_unique<T>(id, std::move(data));
}

// CONTINUE (0x003C): more body of the record before it.
class ContinueRecord : public BaseRecord {
 public:
  ContinueRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}
  explicit ContinueRecord(RecordBody data);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// A record that is read and dropped: it writes nothing and counts 0.
class IgnoreRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// Placeholder that writes a whole record list, which it does not own, at its
// position of a section's record order. It counts 0 bytes: the owner of the
// sub-list counts the list. A copy points at the same list.
class SubListRecord : public BaseRecord {
 public:
  explicit SubListRecord(BaseRecordList* sub_list);
  static std::unique_ptr<SubListRecord> CreateAndAssign(BaseRecordList* sub_list);
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  BaseRecordList* SubList() const { return sub_list_; }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  BaseRecordList* sub_list_;
};

// A record whose body starts with row (u16) and column (u16). Creation
// refuses a body under 4 bytes with "Record with ID 0x%x is invalid".
class BaseRowColRecord : public BaseRecord {
 public:
  BaseRowColRecord(uint16_t id, RecordBody data);

  static constexpr size_t kRowOffset = 0;
  static constexpr size_t kColumnOffset = 2;

  uint16_t Row() const { return GetU16At(kRowOffset); }
  uint16_t Column() const { return GetU16At(kColumnOffset); }
  void SetRow(uint16_t row) { SetU16At(kRowOffset, row); }
  void SetColumn(uint16_t column) { SetU16At(kColumnOffset, column); }

  // Moves the record when rows are inserted at or above it (and columns at
  // or left of it); counts may be negative for deletions. The base shifts
  // row and column and clamps them to the sheet.
  virtual void ArrangeInsertRowsAndCols(int32_t insert_row_pos, int32_t insert_row_count, int32_t insert_col_pos,
                                        int32_t insert_col_count);
  // Moves the record of a copied block by the given offsets.
  virtual void ArrangeCopyRowsAndCols(int32_t row_offset, int32_t col_offset);
  // The final size for a save; only formula cells use `needs_recalc`.
  virtual int64_t FixTotalSize(bool needs_recalc);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// A cell record: row, column and XF index (u16 at 4). The joining operations
// let neighbouring cells be written as one MULRK or MULBLANK record.
class CellRecord : public BaseRowColRecord {
 public:
  CellRecord(uint16_t id, RecordBody data);

  // A new cell: a zero-filled body of `data_size` bytes (at least 6) with row, column and XF set.
  static RecordBody NewCellData(uint16_t data_size, uint16_t row, uint16_t col, uint16_t xf);

  static constexpr size_t kXfIndexOffset = 4;
  // Where the value of a NUMBER, RK, LABELSST or BOOLERR cell starts.
  static constexpr size_t kValueOffset = 6;

  uint16_t XF() const { return GetU16At(kXfIndexOffset); }
  void SetXF(uint16_t xf) { SetU16At(kXfIndexOffset, xf); }

  // The cell's value; the base is empty.
  virtual Variant GetValue() const;
  // Stores a value; the base does nothing.
  virtual void SetValue(const Variant& value);
  // True when this cell and `next_record` can be written as one joined record.
  virtual bool CanJoinNext(const CellRecord* next_record, int32_t max_col) const;
  // First part of a joined record (header included); the base writes the whole record.
  virtual void SaveFirstMul(ByteWriter& workbook, int32_t joined_record_size);
  virtual void SaveMidMul(ByteWriter& workbook);
  virtual void SaveLastMul(ByteWriter& workbook);
  virtual int64_t TotalSizeFirst() const;
  virtual int64_t TotalSizeMid() const;
  virtual int64_t TotalSizeLast() const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// Reads the next header: the made-up end header (EOF id, size 0) when fewer
// than 4 bytes are left, else the 4 header bytes.
RecordHeader ReadRecordHeader(ByteReader& data_stream);

// Reads the record whose header is in `record_header` (already consumed),
// creates it by id, reads its CONTINUE records and followers, and leaves the
// header of the next record in `record_header`. The caller owns the result.
std::unique_ptr<BaseRecord> ReadRecord(ByteReader& data_stream, RecordHeader& record_header);

// Reads `count` bytes of a body at `ofs` into `dest` (skips them when dest is
// nullptr), moving on along the CONTINUE chain; `record` and `ofs` are
// advanced. Fails with "Error reading record" past the end of the chain.
void ReadRecordMem(const BaseRecord*& record, int32_t& ofs, int32_t count, void* dest);

// Reads the `char_count` characters of a BIFF8 string at `ofs`. Each CONTINUE
// record begins with a fresh option byte; an 8-bit string that meets a 16-bit
// segment is widened and `wide` becomes true. On return the characters are in
// `short_data` (8-bit, one byte a character) when `wide` is false, else in
// `wide_data`.
void ReadRecordStr(const BaseRecord*& record, int32_t& ofs, int32_t char_count, bool& wide, std::string& short_data,
                   std::u16string& wide_data);

}  // namespace xls::biff
