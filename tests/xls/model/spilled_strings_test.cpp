// The shared strings of the streamed road against the table in memory: the
// same SST, CONTINUE and EXTSST bytes and the same indexes, whether the
// strings stay in the buffer, spill to the file, or sort in many runs;
// repeats found across the spill; a folder that cannot take the file fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/model/spilled_strings.h"
#include "xls/model/sst.h"

namespace xls::model {
namespace {

namespace fs = std::filesystem;

// ASCII, 8-bit past ASCII, 16-bit, mixed long ones that change width at a
// CONTINUE, and empty; many repeated.
std::vector<std::string> Texts(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  const char* const kPieces[] = {"a", "Z", "é", "ü", "经", "手", "人", " ", "9", "\xc3\xbf"};
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) {
    if (!texts.empty() && random() % 3 == 0) {
      texts.push_back(texts[random() % texts.size()]);
      continue;
    }
    std::string text;
    const size_t length = random() % 50 == 0 ? 3000 + random() % 6000 : random() % 24;
    const bool narrow = random() % 2 == 0;
    for (size_t c = 0; c < length; ++c) text += kPieces[random() % (narrow ? 4 : 10)];
    if (length > 3000 && random() % 2 == 0) text += "末";
    texts.push_back(text);
  }
  return texts;
}

class SpilledStringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("spilled-strings-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // ExpectSameTable with the strings spilled at once and with them all in
  // memory; each distinct text counted once, every add as a reference.
  void ExpectSameTableSpilledOrNot(const std::vector<std::string>& texts) {
    for (size_t bound : {size_t{1}, size_t{64} << 20}) {
      SCOPED_TRACE(testing::Message() << "bound " << bound);
      SST sst;
      SpilledStrings spilled(folder_, bound);
      ExpectSameTable(sst, spilled, texts);
      EXPECT_EQ(spilled.Count(), static_cast<int32_t>(std::set<std::string>(texts.begin(), texts.end()).size()));
      EXPECT_EQ(spilled.Count(), sst.Count());
      EXPECT_EQ(spilled.TotalRefs(), texts.size());
    }
  }

  // Adds `texts` to both tables, checks the written bytes, sizes and indexes.
  void ExpectSameTable(SST& sst, SpilledStrings& spilled, const std::vector<std::string>& texts) {
    std::vector<int64_t> entries;
    std::vector<uint32_t> ids;
    for (const std::string& text : texts) {
      entries.push_back(sst.AddString(text));
      ids.push_back(spilled.AddText(text));
    }
    MemoryWriter expected;
    MemoryWriter actual;
    EXPECT_EQ(spilled.TotalSize(), sst.TotalSize());
    sst.SaveToStream(expected);
    spilled.SaveToStream(actual);
    EXPECT_TRUE(expected.bytes() == actual.bytes());
    EXPECT_EQ(static_cast<int64_t>(actual.bytes().size()), spilled.TotalSize());
    for (size_t i = 0; i < texts.size(); ++i) {
      if (spilled.FinalIndex(ids[i]) != sst.EntryIndex(entries[i])) {
        ADD_FAILURE() << "index of text " << i;
        break;
      }
    }
  }

  fs::path folder_;
};

TEST_F(SpilledStringsTest, WritesWhatTheTableInMemoryWritesAtEveryBound) {
  const std::vector<std::string> texts = Texts(20000, 7);
  const struct {
    size_t bound;
    bool spills;
  } cases[] = {{1, true}, {5000, true}, {60000, true}, {size_t{64} << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bound " << c.bound);
    SST sst;
    SpilledStrings spilled(folder_, c.bound);
    ExpectSameTable(sst, spilled, texts);
    EXPECT_EQ(spilled.Spilled(), c.spills);
    EXPECT_EQ(spilled.Count(), sst.Count());
    // Strings added after a save join the table for the next one.
    ExpectSameTable(sst, spilled, Texts(3000, 8));
    EXPECT_TRUE(fs::is_empty(folder_));
  }
}

TEST_F(SpilledStringsTest, TextsAroundTheLengthOfTheRecentTextsFindTheirFirstId) {
  // Repeats of texts just shorter and just longer than what the cache of
  // recent texts holds (ASCII, and Chinese that ends mid-way past it),
  // among others that push them out of the cache and back.
  std::vector<std::string> texts;
  for (int round = 0; round < 3; ++round) {
    for (size_t size = 100; size <= 130; ++size) {
      texts.push_back(std::string(size, 'k'));
      std::string chinese;
      while (chinese.size() < size) chinese += "经";
      texts.push_back(chinese);
      texts.push_back(std::to_string(round * 1000 + static_cast<int>(size)));
    }
  }
  ExpectSameTableSpilledOrNot(texts);
}

TEST_F(SpilledStringsTest, TextsOfEveryLengthThatDifferInOneByteKeepTheirOwnIds) {
  // Every length from empty to past the recent texts' slots, each with one
  // byte changed at the start, at the end, inside each 8-byte word and to a
  // NUL: the hash reads a text's last bytes in pieces of its own, and texts
  // whose hashes meet must still be told apart by their bytes.
  std::vector<std::string> texts;
  for (size_t size = 0; size <= 140; ++size) {
    std::string base(size, 'a');
    for (size_t i = 0; i < size; ++i) base[i] = static_cast<char>('a' + i % 26);
    texts.push_back(base);
    for (size_t at = 0; at < size; at += (at + 1 == size || size < 12) ? 1 : 7) {
      for (char changed : {'\0', '#'}) {
        std::string variant = base;
        variant[at] = changed;
        texts.push_back(variant);
      }
    }
    if (size > 0) texts.push_back(base.substr(0, size - 1) + '\0');
    texts.push_back(base);  // a repeat, found by its bytes
  }
  ExpectSameTableSpilledOrNot(texts);
}

TEST_F(SpilledStringsTest, ARepeatOfASpilledStringFindsItsFirstId) {
  SpilledStrings spilled(folder_, 1);
  // Long enough to miss the cache of short texts: found through the file.
  const std::string first(200, 'q');
  const uint32_t id = spilled.AddText(first);
  for (int i = 0; i < 5000; ++i) spilled.AddText(std::string(60, 'a') + std::to_string(i));
  ASSERT_TRUE(spilled.Spilled());
  EXPECT_EQ(spilled.AddText(first), id);
  EXPECT_EQ(spilled.Count(), 5001);
  EXPECT_EQ(spilled.TotalRefs(), 5002u);
}

TEST_F(SpilledStringsTest, EncodedStringsWithRunsAndTheirReferencesJoinTheTexts) {
  // The form the table in memory hands over at a save: encoded, with counts.
  SST sst;
  SST source;
  SpilledStrings spilled(folder_, 1);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "文本 " + std::to_string(i % 1000);
    const RTFRunList runs = (i / 1000) % 2 ? RTFRunList{{0, 1}, {2, 5}} : RTFRunList{};
    sst.AddString(text, runs);
    const int64_t entry = source.AddString(text, runs);
    spilled.Add(source.GetEntry(entry).subspan(SST::kEntryHeaderSize), 1);
  }
  MemoryWriter expected;
  MemoryWriter actual;
  sst.SaveToStream(expected);
  spilled.SaveToStream(actual);
  EXPECT_TRUE(expected.bytes() == actual.bytes());
  EXPECT_EQ(spilled.Count(), 2000);
}

TEST_F(SpilledStringsTest, AFolderThatCannotTakeTheFileFailsTheAddThatSpills) {
  SpilledStrings spilled(folder_ / "missing", 1);
  try {
    for (int i = 0; i < 10000; ++i) spilled.AddText("text " + std::to_string(i));
    ADD_FAILURE() << "no error";
  } catch (const XlsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Can't create file \"" + (folder_ / "missing").string() + "\"", 0), 0u)
        << e.what();
  }
}

TEST_F(SpilledStringsTest, TheTableInMemoryAndTheSpilledOneSaveAsOne) {
  // Texts set on cells of the table in memory and texts of streamed cells,
  // some the same: one SST, each string once, every reference counted.
  const std::vector<std::string> shared = Texts(4000, 11);
  const std::vector<std::string> streamed = Texts(6000, 12);
  SST reference;
  SST merged;
  std::vector<int64_t> entries;
  merged.SpillStrings(folder_, 1);
  for (const std::string& text : shared) {
    reference.AddString(text);
    entries.push_back(merged.AddString(text));
  }
  std::vector<uint32_t> ids;
  for (const std::string& text : streamed) {
    reference.AddString(text);
    ids.push_back(merged.AddStreamedText(text));
  }
  EXPECT_EQ(merged.TotalSize(), reference.TotalSize());
  MemoryWriter expected;
  MemoryWriter actual;
  reference.SaveToStream(expected);
  merged.SaveToStream(actual);
  EXPECT_TRUE(expected.bytes() == actual.bytes());
  for (size_t i = 0; i < shared.size(); ++i) {
    ASSERT_EQ(merged.EntryIndex(entries[i]), reference.EntryIndex(reference.AddString(shared[i])));
  }
  for (size_t i = 0; i < streamed.size(); ++i) {
    ASSERT_EQ(merged.StreamedIndex(ids[i]), reference.EntryIndex(reference.AddString(streamed[i])));
  }
}

TEST_F(SpilledStringsTest, ClearingTheTableDropsTheSpilledStringsToo) {
  SST sst;
  sst.SpillStrings(folder_, 1);
  for (int i = 0; i < 2000; ++i) sst.AddStreamedText("text " + std::to_string(i));
  sst.Clear();
  EXPECT_EQ(sst.TotalSize(), 18);  // an empty SST and EXTSST
  EXPECT_THROW(sst.AddStreamedText("more"), XlsError);
}

}  // namespace
}  // namespace xls::model
