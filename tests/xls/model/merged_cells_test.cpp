// Merged ranges and page breaks in their records: reading, writing anew in
// place, splitting by the per-record limit, and refusing counts that run
// past a record's body.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "xls/biff/record_factory.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/common/xls_error.h"
#include "xls/model/merged_cells.h"
#include "xls/model/page_breaks.h"

namespace xls::model {
namespace {

using ::testing::ElementsAre;

std::unique_ptr<biff::BaseRecord> Record(uint16_t id, std::vector<uint8_t> body) {
  return biff::CreateRecord(id, biff::RecordBody(body));
}

std::vector<uint16_t> Ids(const biff::BaseRecordList& list) {
  std::vector<uint16_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i]->Id());
  return ids;
}

// Takes the corners as top, left, bottom, right, whereas a MERGECELLS body stores top, bottom,
// left, right.
biff::CellRange Range(int top, int left, int bottom, int right) {
  biff::CellRange r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  return r;
}

TEST(MergedCells, ReadsEveryRecordInOrder) {
  biff::BaseRecordList list;
  // The body is a count of 1, then top 1, bottom 2, left 3 and right 4, each in two bytes with the
  // low byte first.
  list.Add(Record(biff::kIdMergeCells, {1, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
  list.Add(Record(biff::kIdCondFmt, {0, 0}));
  list.Add(Record(biff::kIdMergeCells, {1, 0, 9, 0, 9, 0, 0, 0, 1, 0}));
  // The CONDFMT between the two records must neither end the search nor add a range.
  const std::vector<biff::CellRange> merged = ReadMergedRanges(list);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].top, 1);
  EXPECT_EQ(merged[0].bottom, 2);
  EXPECT_EQ(merged[0].left, 3);
  EXPECT_EQ(merged[0].right, 4);
  EXPECT_EQ(merged[1].top, 9);
  EXPECT_EQ(merged[1].right, 1);
}

TEST(MergedCells, ACountPastTheBodyIsRefused) {
  biff::BaseRecordList list;
  // A count of 2 needs 2 + 2 * 8 = 18 bytes, but the body has only 10. The second list below has a
  // body too short even for the count.
  list.Add(Record(biff::kIdMergeCells, {2, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
  EXPECT_THROW(ReadMergedRanges(list), XlsError);
  biff::BaseRecordList empty_body;
  empty_body.Add(Record(biff::kIdMergeCells, {}));
  EXPECT_THROW(ReadMergedRanges(empty_body), XlsError);
}

TEST(MergedCells, WritingReplacesTheRecordsWhereTheFirstWas) {
  biff::BaseRecordList list;
  list.Add(Record(biff::kIdCondFmt, {0, 0}));
  list.Add(Record(biff::kIdMergeCells, {1, 0, 1, 0, 2, 0, 3, 0, 4, 0}));
  list.Add(Record(biff::kIdCf, {0, 0}));
  list.Add(Record(biff::kIdMergeCells, {0, 0}));
  // One range above the limit forces a second record. The last range differs from the others, so
  // reading it back shows that the overflow kept its place at the end.
  std::vector<biff::CellRange> merged(kMaxMergedRangesPerRecord + 1, Range(0, 0, 1, 1));
  merged.back() = Range(5, 6, 7, 8);
  WriteMergedRanges(list, merged);
  // Both new records stand where the first old one was, before the CF, and the empty MERGECELLS
  // after the CF is gone.
  EXPECT_THAT(Ids(list), ElementsAre(biff::kIdCondFmt, biff::kIdMergeCells, biff::kIdMergeCells, biff::kIdCf));
  EXPECT_EQ(list[1]->DataSize(), 2 + 8 * kMaxMergedRangesPerRecord);
  EXPECT_EQ(list[2]->DataSize(), 2 + 8);
  const std::vector<biff::CellRange> back = ReadMergedRanges(list);
  ASSERT_EQ(back.size(), merged.size());
  EXPECT_EQ(back.back().top, 5);
  EXPECT_EQ(back.back().right, 8);
  // The list's running size follows the records.
  int64_t size = 0;
  for (int i = 0; i < list.Count(); ++i) size += list[i]->TotalSize();
  // Records were removed and inserted, so the total that the list keeps must agree with a fresh
  // sum over its records.
  EXPECT_EQ(list.TotalSize(), size);

  // With no ranges left, the records are removed altogether; no record with a zero count stays
  // behind.
  WriteMergedRanges(list, {});
  EXPECT_THAT(Ids(list), ElementsAre(biff::kIdCondFmt, biff::kIdCf));
}

TEST(MergedCells, OverlapMeansASharedCell) {
  const biff::CellRange a = Range(1, 1, 3, 3);
  // The bounds are inclusive, so sharing only the corner cell (3, 3) is an overlap. The next range
  // crosses the first one without having any corner inside it.
  EXPECT_TRUE(RangesOverlap(a, Range(3, 3, 4, 4)));
  EXPECT_TRUE(RangesOverlap(a, Range(0, 2, 10, 2)));
  // Row 4 starts right below the last row 3: ranges that merely touch have no cell in common.
  EXPECT_FALSE(RangesOverlap(a, Range(4, 1, 5, 3)));
  EXPECT_FALSE(RangesOverlap(a, Range(1, 4, 3, 5)));
}

TEST(PageBreaks, WrittenSortedInOneRecordAndReadBack) {
  biff::BaseRecordList list;
  list.Add(Record(biff::kIdHorizontalPageBreaks, {1, 0, 9, 0, 0, 0, 255, 0}));
  std::vector<PageBreak> breaks = ReadPageBreaks(list);
  ASSERT_THAT(breaks, ElementsAre(PageBreak{9, 0, 255}));
  // Added after the break at 9 on purpose, so that only sorting during the write can bring 3 to
  // the front.
  breaks.push_back({3, 0, 255});
  WritePageBreaks(list, biff::kIdHorizontalPageBreaks, breaks);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_THAT(ReadPageBreaks(list), ElementsAre(PageBreak{3, 0, 255}, PageBreak{9, 0, 255}));
  // 4 header bytes, 2 for the count and 6 for each of the two breaks make 18.
  EXPECT_EQ(list.TotalSize(), 4 + 2 + 12);
  WritePageBreaks(list, biff::kIdHorizontalPageBreaks, {});
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.TotalSize(), 0);
}

TEST(PageBreaks, ACountPastTheBodyIsRefused) {
  biff::BaseRecordList list;
  // Two breaks would need 2 + 2 * 6 = 14 bytes, and the body has 8.
  list.Add(Record(biff::kIdVerticalPageBreaks, {2, 0, 9, 0, 0, 0, 255, 0}));
  EXPECT_THROW(ReadPageBreaks(list), XlsError);
}

}  // namespace
}  // namespace xls::model
