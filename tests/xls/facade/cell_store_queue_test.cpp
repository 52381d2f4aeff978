// The export's second-thread cell stores: carried out in the order given,
// across many batches, with the first store error reaching the caller.
#include "xls/facade/cell_store_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "xls/common/cell_value.h"
#include "xls/common/threading.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

class CellStoreQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.Connect();
    document_.NewFile(1);
  }

  facade::XlsDocument document_;
};

// A text the shared string table refuses: longer than 65,535 characters.
std::string TooLongText() { return std::string(70000, 'a'); }

TEST_F(CellStoreQueueTest, StoresLandInTheOrderGivenAcrossBatches) {
  constexpr int kRows = 3000;  // several batches of three columns
  const int bold = document_.AddFormat([] {
    CellFormat format;
    format.Font.Style.Include(FontStyle::Bold);
    return format;
  }());
  {
    CellStoreQueue queue(document_);
    for (int row = 1; row <= kRows; ++row) {
      queue.SetCellValueX(row, 1, CellValue{Variant::Number(row), -1, false});
      queue.TakeCellValueX(row, 2, CellValue{Variant::Text(std::to_string(row)), bold, false});
      queue.SetCellValue(row, 3, Variant::Text("first"));
      // A later store of the same position wins, as with direct stores.
      queue.SetCellValue(row, 3, Variant::Boolean(row % 2 == 0));
      queue.SetCellFormat(row, 1, bold);
    }
    queue.Finish();
  }
  for (int row : {1, 1024, 1025, 2048, kRows}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(document_.GetCellValue(row, 1), Variant::Number(row));
    EXPECT_EQ(document_.GetCellFormat(row, 1), bold);
    EXPECT_EQ(document_.GetCellValue(row, 2), Variant::Text(std::to_string(row)));
    EXPECT_EQ(document_.GetCellFormat(row, 2), bold);
    EXPECT_EQ(document_.GetCellValue(row, 3), Variant::Boolean(row % 2 == 0));
  }
  EXPECT_EQ(document_.MaxRow(), kRows);
}

TEST_F(CellStoreQueueTest, AStoreAfterFinishGoesStraightToTheDocument) {
  CellStoreQueue queue(document_);
  queue.SetCellValue(1, 1, Variant::Number(1));
  queue.Finish();
  const int xf = document_.AddFormat(CellFormat{});
  queue.SetCellValueX(2, 1, CellValue{Variant::Text("late"), xf, false});
  EXPECT_EQ(document_.GetCellValue(2, 1), Variant::Text("late"));
  EXPECT_EQ(queue.GetCellFormat(2, 1), xf);
  EXPECT_EQ(document_.GetCellValue(1, 1), Variant::Number(1));
}

TEST_F(CellStoreQueueTest, GetCellFormatSeesEveryStoreQueuedBeforeIt) {
  CellStoreQueue queue(document_);
  const int xf = document_.AddFormat(CellFormat{});
  for (int row = 1; row <= 5000; ++row) queue.SetCellValueX(row, 1, CellValue{Variant::Number(1), xf, false});
  EXPECT_EQ(queue.GetCellFormat(5000, 1), xf);
  EXPECT_EQ(queue.GetCellFormat(5001, 1), -1);
  queue.Finish();
}

TEST_F(CellStoreQueueTest, TheFirstStoreErrorReachesTheCallerAndLaterStoresAreNotMade) {
  CellStoreQueue queue(document_);
  queue.SetCellValue(1, 1, Variant::Number(1));
  queue.SetCellValue(2, 1, Variant::Text(TooLongText()));
  queue.SetCellValue(3, 1, Variant::Text(TooLongText()));
  // The error comes at a later hand-over or at Finish, never lost.
  std::string error;
  try {
    for (int row = 4; row <= 20000; ++row) queue.SetCellValue(row, 1, Variant::Number(row));
    queue.Finish();
  } catch (const XlsError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "Invalid String record");
  // Finish after the error gives the same error again.
  EXPECT_THROW(queue.Finish(), XlsError);
  EXPECT_EQ(document_.GetCellValue(1, 1), Variant::Number(1));
  EXPECT_EQ(document_.GetCellValue(3, 1), Variant());
  EXPECT_EQ(document_.GetCellValue(20000, 1), Variant());
}

TEST_F(CellStoreQueueTest, AQueueLeftWithoutFinishEndsItsWorkerAndKeepsTheDocumentUsable) {
  {
    CellStoreQueue queue(document_);
    for (int row = 1; row <= 10000; ++row) queue.SetCellValue(row, 1, Variant::Number(row));
  }
  // Whatever was stored before the queue ended is whole; the document goes on.
  document_.SetCellValue(1, 2, Variant::Text("after"));
  EXPECT_EQ(document_.GetCellValue(1, 2), Variant::Text("after"));
  EXPECT_LE(document_.MaxRow(), 10000);
}

// Switches helper threads off for one scope, as when none can be had.
class NoHelperThreads {
 public:
  NoHelperThreads() { SetHelperThreadsAllowed(false); }
  ~NoHelperThreads() { SetHelperThreadsAllowed(true); }
};

enum class StoreWay { kDirect, kQueueOnHelper, kQueueWithoutHelper };

// A sheet of numbers, texts (some repeated), Booleans, dates, blanks with a
// format, explicit formats and overwritten cells over several batches,
// stored one way, saved, as bytes.
std::string WorkbookBytes(StoreWay way) {
  XlsDocument document;
  document.Connect();
  document.NewFile(1);
  CellFormat bold;
  bold.Font.Style.Include(FontStyle::Bold);
  const int bold_xf = document.AddFormat(bold);
  CellFormat dated;
  dated.Format = "yyyy-mm-dd";
  const int date_xf = document.AddFormat(dated);
  auto fill = [&](text::CellTextTarget& target, auto&& set_format) {
    for (int row = 1; row <= 2500; ++row) {
      target.SetCellValue(row, 1, Variant::Number(row * 1.5));
      target.TakeCellValueX(row, 2, CellValue{Variant::Text("项目 " + std::to_string(row % 97)), bold_xf, false});
      target.SetCellValueX(row, 3, CellValue{Variant::DateTime(40000 + row), date_xf, false});
      target.SetCellValue(row, 4, Variant::Boolean(row % 3 == 0));
      if (row % 5 == 0) target.SetCellValue(row, 4, Variant::Text("later wins"));
      if (row % 7 == 0) set_format(row, 6, bold_xf);
    }
  };
  switch (way) {
    case StoreWay::kDirect:
      fill(document, [&](int row, int col, int xf) { document.SetCellFormat(row, col, xf); });
      break;
    case StoreWay::kQueueOnHelper:
    case StoreWay::kQueueWithoutHelper: {
      std::optional<NoHelperThreads> no_helpers;
      if (way == StoreWay::kQueueWithoutHelper) no_helpers.emplace();
      CellStoreQueue queue(document);
      fill(queue, [&](int row, int col, int xf) { queue.SetCellFormat(row, col, xf); });
      queue.Finish();
      break;
    }
  }
  std::stringstream out;
  document.SaveToStream(out);
  return out.str();
}

TEST(CellStoreQueueBytes, StoresThroughTheQueueGiveTheBytesOfDirectStores) {
  const std::string direct = WorkbookBytes(StoreWay::kDirect);
  ASSERT_GT(direct.size(), 50000u);
  const struct {
    StoreWay way;
    const char* name;
  } cases[] = {{StoreWay::kQueueOnHelper, "queue on a helper thread"},
               {StoreWay::kQueueWithoutHelper, "queue without a helper thread"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(WorkbookBytes(c.way) == direct);
  }
}

TEST_F(CellStoreQueueTest, WithoutAHelperThreadEveryStoreIsMadeInPlace) {
  NoHelperThreads no_helpers;
  CellStoreQueue queue(document_);
  queue.SetCellValue(1, 1, Variant::Number(7));
  // Seen at once, without a hand-over.
  EXPECT_EQ(document_.GetCellValue(1, 1), Variant::Number(7));
  EXPECT_THROW(queue.SetCellValue(2, 1, Variant::Text(TooLongText())), XlsError);
  queue.Finish();
}

}  // namespace
}  // namespace xls::facade
