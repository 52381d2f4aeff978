/*
 * Compares a ReadAheadRowStream with the stream it wraps: same records in the same order, the same
 * end, and an exception from the inner stream surfacing only after the records before it.
 * CountingStream generates predictable records, and ReadAll turns either stream into strings that
 * can be compared. The main comparison runs with helper threads allowed and disallowed.
 */
#include "xls/export/read_ahead_row_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "xls/common/threading.h"

namespace xls::exporter {
namespace {

// Records of three columns; column 1 is built in one buffer shared with
// column 2, as a grid's templates may be; fails at a record when asked to.
class CountingStream : public GridRowStream {
 public:
  CountingStream(int records, std::optional<int> fail_at = std::nullopt) : records_(records), fail_at_(fail_at) {}
  bool Next() override {
    // Throws before record_ moves, so a repeated call throws again; fail_at 0 fails on the first
    // call and fail_at 700 after 700 records.
    if (fail_at_ && record_ + 1 == *fail_at_) throw std::runtime_error("walk failed");
    return ++record_ < records_;
  }
  std::string_view Text(int column) override {
    if (column == 0) return "plain";
    // Overwrites the text behind any view returned earlier for column 1 or 2. Column 2 varies in
    // length: record 699 gets 699 b's, record 700 none.
    built_ = std::to_string(record_) + (column == 1 ? "-a" : std::string(record_ % 700, 'b'));
    return built_;
  }
  int nexts() const { return record_ + 1; }

 private:
  int records_;
  std::optional<int> fail_at_;
  int record_ = -1;
  std::string built_;
};

// Every record's texts, as the stream hands them out.
std::vector<std::string> ReadAll(GridRowStream& stream, const std::vector<int>& columns) {
  std::vector<std::string> texts;
  while (stream.Next()) {
    std::string record;
    // Copies each view at once, because the next Text call may reuse its buffer.
    for (int column : columns) record += std::string(stream.Text(column)) + "|";
    texts.push_back(record);
  }
  return texts;
}

class NoHelperThreads {
 public:
  NoHelperThreads() { SetHelperThreadsAllowed(false); }
  // Sets true whatever the setting was before, so these guards must not be nested.
  ~NoHelperThreads() { SetHelperThreadsAllowed(true); }
};

TEST(ReadAheadRowStream, HandsOutTheInnerStreamsRecordsWithAndWithoutAHelper) {
  const std::vector<int> columns = {2, 0, 1};
  for (int records : {0, 1, 511, 512, 513, 5000}) {
    for (bool helper : {true, false}) {
      SCOPED_TRACE(testing::Message() << records << (helper ? " on a helper" : " in place"));
      // Declared before the streams, so it is destroyed after them and the setting holds for their
      // whole life.
      std::optional<NoHelperThreads> off;
      if (!helper) off.emplace();
      CountingStream direct(records);
      const std::vector<std::string> expected = ReadAll(direct, columns);
      CountingStream inner(records);
      ReadAheadRowStream ahead(inner, columns);
      EXPECT_EQ(ReadAll(ahead, columns), expected);
      EXPECT_FALSE(ahead.Next());
    }
  }
}

TEST(ReadAheadRowStream, AColumnNotReadShowsEmpty) {
  CountingStream inner(3);
  ReadAheadRowStream ahead(inner, {0});
  ASSERT_TRUE(ahead.Next());
  EXPECT_EQ(ahead.Text(0), "plain");
  // The inner stream would give "0-a" here, but column 1 was not among those requested.
  EXPECT_EQ(ahead.Text(1), "&nbsp;");
  EXPECT_EQ(ahead.Text(-1), "&nbsp;");
}

TEST(ReadAheadRowStream, AFailedReadComesAfterTheRecordsBeforeIt) {
  for (int fail_at : {0, 1, 700, 3000}) {
    SCOPED_TRACE(fail_at);
    CountingStream inner(5000, fail_at);
    ReadAheadRowStream ahead(inner, {0, 1});
    int records = 0;
    try {
      while (ahead.Next()) ++records;
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "walk failed");
    }
    EXPECT_EQ(records, fail_at);
    EXPECT_THROW(ahead.Next(), std::runtime_error);
  }
}

TEST(ReadAheadRowStream, StopsReadingWhenLeftEarly) {
  CountingStream inner(1000000);
  {
    // The inner scope destroys this stream before nexts() reads record_, a plain int without a
    // lock.
    ReadAheadRowStream ahead(inner, {0, 1, 2});
    ASSERT_TRUE(ahead.Next());
  }
  // It reads no more than the batches it may hold.
  EXPECT_LT(inner.nexts(), 10000);
}

}  // namespace
}  // namespace xls::exporter
