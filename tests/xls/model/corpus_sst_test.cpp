// Workbooks written by other programs: every record of the "Workbook" stream
// is read with the look-ahead reader and counts exactly what it writes, and
// every shared string table is written again and read back identically.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/xls/biff/record_test_util.h"
#include "xls/biff/label_records.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/model/sst.h"
#include "xls/ole2/compound_file.h"

namespace xls::model {
namespace {

using biff::testing::Bytes;

// The directory is read without its subfolders, and the extension must be exactly ".xls" in lower
// case. directory_iterator promises no order, so the paths are sorted to make each run visit the
// workbooks in the same sequence.
std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(WR_CORPUS_DIR)) {
    if (entry.path().extension() == ".xls") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Length and ReadMem work on the selected stream, so "Workbook" has to be selected before the
// buffer is sized from it.
Bytes WorkbookStream(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  ole2::CompoundFile compound(file);
  compound.SelectStream("Workbook");
  Bytes bytes(static_cast<size_t>(compound.Length()));
  compound.ReadMem(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

// Reads every record of a workbook stream: sections end with EOF; the stream
// ends at the made-up end header or at zero padding after the last EOF.
std::vector<std::unique_ptr<biff::BaseRecord>> ReadStream(const Bytes& stream) {
  MemoryReader reader(stream);
  std::vector<std::unique_ptr<biff::BaseRecord>> records;
  // The header runs one record ahead. ReadRecord builds the record that `header` describes and
  // leaves the header of the following record in its place, so after each call `records.back()`
  // and `header` speak of two neighbouring records.
  biff::RecordHeader header = biff::ReadRecordHeader(reader);
  while (true) {
    records.push_back(biff::ReadRecord(reader, header));
    const bool at_eof_record = records.back()->Id() == biff::kIdEof;
    // An EOF record alone does not end the walk, since each section has one and another BOF may
    // follow. It stops only if the next header is zero padding, or is an EOF header with the
    // reader at its end.
    if (at_eof_record && (header.id == 0 || (header.id == biff::kIdEof && reader.Eof()))) break;
    // An EOF has no body, so reading its four header bytes as look-ahead can already exhaust the
    // stream while the record itself has not been made. It is added here before leaving the loop.
    if (reader.Eof() && header.id == biff::kIdEof && header.size == 0 && !at_eof_record) {
      records.push_back(biff::ReadRecord(reader, header));  // a last EOF without padding
      break;
    }
  }
  return records;
}

TEST(CorpusRecords, EveryRecordCountsExactlyWhatItWrites) {
  const auto files = CorpusFiles();
  // A missing or thinned-out corpus must fail here, because the loop below would pass without
  // checking anything.
  ASSERT_GE(files.size(), 10u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    const Bytes stream = WorkbookStream(path);
    auto records = ReadStream(stream);
    int64_t total = 0;
    size_t written = 0;
    for (auto& record : records) {
      const Bytes bytes = biff::testing::SaveChecked(*record);
      total += record->TotalSize();
      written += bytes.size();
    }
    EXPECT_EQ(total, static_cast<int64_t>(written));
    // The output may be shorter than the source, as some records are dropped on load and the
    // source can end in padding, but it must not grow.
    EXPECT_LE(written, stream.size());
  }
}

TEST(CorpusRecords, StreamIsWrittenBackAsLoadedButForDroppedRecords) {
  // Dropped on load, each with its CONTINUE records; and STRING, which only its
  // formula writes (this walk attaches no STRING to its formula).
  const std::set<uint16_t> dropped = {biff::kIdTabId,  biff::kIdRecalcId, biff::kIdExtSst,
                                      biff::kIdIndex,  biff::kIdDbCell,   biff::kIdXct,
                                      biff::kIdCrn,    biff::kIdFbi,      biff::kIdMsoDrawingSelection,
                                      biff::kIdString};
  for (const auto& path : CorpusFiles()) {
    SCOPED_TRACE(path.filename().string());
    const Bytes stream = WorkbookStream(path);
    auto records = ReadStream(stream);
    MemoryWriter writer;
    for (auto& record : records) record->SaveToStream(writer);
    const Bytes& actual = writer.bytes();

    Bytes expected;
    bool skipping = false;
    size_t pos = 0;
    // The expected bytes are built straight from the raw stream, without the record classes.
    // Copying goes on only until as many bytes are gathered as were written, so padding after the
    // last EOF is not taken in.
    while (pos + 4 <= stream.size() && expected.size() < actual.size() + 1) {
      const uint16_t id = static_cast<uint16_t>(stream[pos] | (stream[pos + 1] << 8));
      const size_t size = static_cast<size_t>(stream[pos + 2] | (stream[pos + 3] << 8));
      // A CONTINUE record keeps the state set by the record before it. After an EXTSST it is
      // skipped too, and after a kept SST it is copied.
      if (id != biff::kIdContinue) skipping = dropped.count(id) > 0;
      if (!skipping) {
        // The start is kept as an offset because the insert may move the buffer. The pointer to
        // the body is taken only afterwards.
        const size_t start = expected.size();
        expected.insert(expected.end(), stream.begin() + pos, stream.begin() + pos + 4 + size);
        // The save-time corrections: WINDOW1 width/height 0 -> 1, DEFCOLWIDTH above 255 -> 255.
        uint8_t* body = expected.data() + start + 4;
        if (id == biff::kIdWindow1 && size >= 8) {
          for (size_t at : {size_t{4}, size_t{6}}) {
            if (body[at] == 0 && body[at + 1] == 0) body[at] = 1;
          }
        }
        // A width of 256 is stored as 00 01 and is expected back as FF 00, which is 255.
        if (id == biff::kIdDefColWidth && size >= 2 && (body[0] | (body[1] << 8)) > 255) {
          body[0] = 0xFF;
          body[1] = 0;
        }
      }
      pos += 4 + size;
      if (expected.size() == actual.size()) break;
    }
    EXPECT_EQ(actual.size(), expected.size());
    // The byte comparison below indexes both buffers with one counter, so it needs equal lengths.
    // The remaining workbooks are still checked.
    if (actual.size() != expected.size()) continue;
    size_t first_difference = 0;
    while (first_difference < actual.size() && actual[first_difference] == expected[first_difference]) {
      ++first_difference;
    }
    // The counter reaches the full size only when every byte matched; otherwise it is the offset
    // of the first mismatch.
    EXPECT_EQ(first_difference, actual.size()) << "first difference at " << first_difference;
  }
}

TEST(CorpusSST, SharedStringsAreWrittenAndReadBackIdentically) {
  int tables = 0;
  for (const auto& path : CorpusFiles()) {
    SCOPED_TRACE(path.filename().string());
    const Bytes stream = WorkbookStream(path);
    auto records = ReadStream(stream);
    for (auto& record : records) {
      auto* sst_record = dynamic_cast<biff::SSTRecord*>(record.get());
      if (sst_record == nullptr) continue;
      ++tables;
      SST sst;
      sst.Load(*sst_record);
      ASSERT_EQ(static_cast<uint32_t>(sst.Count()), sst_record->Count());
      // Every loaded text as it reads in file order.
      std::vector<RichString> loaded;
      for (int32_t i = 0; i < sst.Count(); ++i) {
        loaded.push_back(sst.EntryRichString(sst.EntryAt(i)));
        // No cells are loaded here that could refer to the strings, so the test itself adds one
        // reference to each entry before the table is sorted and saved. The texts are copied out
        // first, as sorting may change which entry an index gives.
        sst.AddRef(sst.EntryAt(i));
      }
      sst.Sort();
      const int64_t expected_size = sst.TotalSize();
      MemoryWriter writer;
      sst.SaveToStream(writer);
      ASSERT_EQ(expected_size, static_cast<int64_t>(writer.bytes().size()));

      MemoryReader reader(writer.bytes());
      biff::RecordHeader header = biff::ReadRecordHeader(reader);
      auto written = biff::ReadRecord(reader, header);
      // The look-ahead header shows that the whole SST was consumed and that SaveToStream wrote an
      // EXTSST right behind it.
      EXPECT_EQ(header.id, biff::kIdExtSst);
      SST again;
      again.Load(dynamic_cast<biff::SSTRecord&>(*written));
      ASSERT_EQ(again.Count(), sst.Count());
      // `sst` was sorted before it was saved, so both tables now have the same order and can be
      // compared index by index, both the text and its formatting runs.
      for (int32_t i = 0; i < sst.Count(); ++i) {
        const RichString a = sst.EntryRichString(sst.EntryAt(i));
        const RichString b = again.EntryRichString(again.EntryAt(i));
        ASSERT_EQ(a.value, b.value) << i;
        ASSERT_EQ(a.rtf_runs, b.rtf_runs) << i;
      }
      // Nothing lost against the file order: every loaded text is in the new table.
      std::multiset<std::string> before, after;
      for (const RichString& s : loaded) before.insert(s.value);
      for (int32_t i = 0; i < again.Count(); ++i) after.insert(again.EntryText(again.EntryAt(i)));
      // Multisets ignore the changed order but still count duplicates, so losing one of two equal
      // texts would show.
      EXPECT_EQ(before, after);
    }
  }
  // Workbooks without a shared string table are passed over silently, so this makes sure that
  // enough tables were really tested.
  EXPECT_GE(tables, 8);
}

}  // namespace
}  // namespace xls::model
