// The record lists: running sizes that always equal the bytes written, the
// sub-list placeholder, and the column search of row-column lists.

#include <gtest/gtest.h>

#include <array>

#include "tests/xls/biff/record_test_util.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/biff/records.h"

namespace xls::biff {
namespace {

using testing::Bytes;
using testing::RecordBytes;
using testing::Save;

// Compares the total the list keeps as it changes with the length of a real save, so a change that
// misses its bookkeeping shows up at the next call.
void ExpectSizeIsBytes(const BaseRecordList& list) {
  EXPECT_EQ(list.TotalSize(), static_cast<int64_t>(Save(list).size()));
}

// A plain record that takes 4 header bytes plus `size` body bytes when saved.
std::unique_ptr<BaseRecord> Opaque(uint16_t id, size_t size) { return std::make_unique<BaseRecord>(id, Bytes(size, 1)); }

TEST(BaseRecordList, RunningTotalFollowsEveryChange) {
  BaseRecordList list;
  EXPECT_EQ(list.TotalSize(), 0);
  list.Add(Opaque(0x0863, 10));
  auto chained = Opaque(0x00EC, 3);
  chained->AddContinue(std::make_unique<ContinueRecord>(Bytes{1, 2}));
  list.Add(std::move(chained));
  list.Add(std::make_unique<IgnoreRecord>(kIdTabId, Bytes{1, 2}));
  list.Insert(0, Opaque(0x0022, 2));
  list.Add(nullptr);  // an empty position
  // 10 + 4 for the first record, 3 + 4 for the chained one and 2 + 4 for its CONTINUE, nothing for
  // the dropped record or the null position, and 2 + 4 for the one inserted in front.
  EXPECT_EQ(list.TotalSize(), 14 + 7 + 6 + 0 + 6);
  ExpectSizeIsBytes(list);

  // The insert at 0 pushed the 14-byte record to index 1. Deleting it leaves 6 + 13, and the
  // CONTINUE goes on being counted with its owner.
  list.Delete(1);
  EXPECT_EQ(list.TotalSize(), 13 + 6);
  ExpectSizeIsBytes(list);
  // Extract hands the record to the caller, so it stays alive for the IndexOf check below while
  // the list stops counting it.
  auto taken = list.Extract(0);
  EXPECT_EQ(taken->Id(), 0x0022);
  EXPECT_EQ(list.TotalSize(), 13);
  // The last position is the null one. Filling it with an empty body adds just the 4 header bytes.
  list.SetItem(list.Count() - 1, Opaque(0x0863, 0));
  EXPECT_EQ(list.TotalSize(), 17);
  ExpectSizeIsBytes(list);
  EXPECT_EQ(list.IndexOf(list[1]), 1);
  EXPECT_EQ(list.IndexOf(taken.get()), -1);

  // A member that grows in place reports it.
  BaseRecord* first = list[0];
  Bytes bigger = first->Data().ToVector();
  bigger.resize(bigger.size() + 5);
  first->SetData(bigger);
  // SetData changes the record without telling the list, so the caller must pass on the
  // difference. Without this call the total would stay 5 short.
  list.AdaptSize(5);
  ExpectSizeIsBytes(list);

  BaseRecordList copy;
  copy.CopyFrom(list);
  EXPECT_EQ(copy.TotalSize(), list.TotalSize());
  EXPECT_EQ(Save(copy), Save(list));
  list.Clear();
  EXPECT_EQ(list.TotalSize(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(SubListRecord, WritesTheWholeSubListAtItsPlaceAndCountsZero) {
  BaseRecordList formats;
  formats.Add(Opaque(0x041E, 4));
  formats.Add(Opaque(0x041E, 6));
  BaseRecordList misc;
  misc.Add(Opaque(0x0042, 2));
  // The placeholder refers to `formats` and copies nothing, so that list must still exist whenever
  // `misc` is saved.
  misc.Add(SubListRecord::CreateAndAssign(&formats));
  misc.Add(Opaque(0x0022, 2));
  // The two ordinary records take 6 bytes each and the placeholder counts as 0. The sub-list has
  // its own total of 18, so the two totals add up to the 30 bytes saved without counting anything
  // twice.
  EXPECT_EQ(misc.TotalSize(), 12);
  EXPECT_EQ(misc.TotalSize() + formats.TotalSize(), static_cast<int64_t>(Save(misc).size()));
  Bytes expected = RecordBytes(0x0042, {1, 1});
  for (const Bytes& part : {RecordBytes(0x041E, Bytes(4, 1)), RecordBytes(0x041E, Bytes(6, 1)),
                            RecordBytes(0x0022, {1, 1})}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(Save(misc), expected);
  // Adding to the sub-list later shows up where the placeholder stands.
  formats.Add(Opaque(0x041E, 1));
  EXPECT_EQ(Save(misc).size(), expected.size() + 5);
}

// The row is stored at offset 0 and the column at offset 2. Only the low bytes are filled, so both
// arguments must stay below 256.
std::unique_ptr<BaseRowColRecord> Cell(uint16_t row, uint16_t col) {
  Bytes body(6, 0);
  body[0] = static_cast<uint8_t>(row);
  body[2] = static_cast<uint8_t>(col);
  return std::make_unique<BaseRowColRecord>(0x0201, body);
}

TEST(BaseRowColRecordList, FindSortsFirstAndGivesTheInsertionPosition) {
  BaseRowColRecordList list;
  for (uint16_t col : {7, 2, 9, 4}) list.Add(Cell(0, col));
  EXPECT_FALSE(list.Sorted());
  int index = -1;
  EXPECT_TRUE(list.Find(4, index));
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(5, index));
  // In the sorted columns 2, 4, 7, 9 a missing 5 belongs before 7, at index 2. A column past the
  // last one gives Count(), here 4.
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(0, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find(200, index));
  EXPECT_EQ(index, 4);
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.RowCol(i)->Column(), (std::array<int, 4>{2, 4, 7, 9})[i]);
}

TEST(BaseRowColRecordList, RangeWritesAndCountsOnlyRecordsInside) {
  BaseRowColRecordList list;
  for (uint16_t col : {1, 3, 5}) list.Add(Cell(2, col));
  list.Add(Cell(4, 3));
  const CellRange range{2, 0, 5, 3};  // columns 2-5, rows 0-3
  MemoryWriter writer;
  list.SaveRangeToStream(writer, range);
  // Columns 3 and 5 of row 2 are inside. Column 1 is left of the range and row 4 below it. Each
  // record is 4 + 6 bytes.
  EXPECT_EQ(writer.bytes().size(), 2u * 10);
  EXPECT_EQ(list.TotalRangeSize(range, false), 20);
}

TEST(BaseRowColRecord, ArrangeMovesRowsAndColumnsWithinTheSheet) {
  auto cell = Cell(10, 5);
  // Three rows go in at row 10, which moves the cell to 13. The two columns go in at 6, right of
  // column 5, so the column stays.
  cell->ArrangeInsertRowsAndCols(10, 3, 6, 2);
  EXPECT_EQ(cell->Row(), 13);
  EXPECT_EQ(cell->Column(), 5);
  // 13 - 20 and 5 + 300 both leave the sheet and are held at its edges, row 0 and column 255.
  cell->ArrangeCopyRowsAndCols(-20, 300);
  EXPECT_EQ(cell->Row(), 0);
  EXPECT_EQ(cell->Column(), 255);
}

}  // namespace
}  // namespace xls::biff
