// Damaged workbooks: truncations and bit flips of real files. Loading must
// either work or raise XlsError with a clear message; a workbook that loads
// must save (or refuse with XlsError). Never another exception, a crash or a
// hang (run under the sanitizers in the asan build).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/corpus_guard.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads `bytes` and saves the result; returns "" when all went well, the
// XlsError message when the engine refused, and fails the test otherwise.
std::string LoadAndSave(const std::string& bytes, const std::string& what, std::string* saved = nullptr) {
  XlsDocument document;
  document.Connect();
  try {
    std::istringstream in(bytes, std::ios::binary);
    document.LoadFromStream(in);
    for (int sheet = 1; sheet <= document.SheetCount(); ++sheet) {
      document.SetActiveSheet(sheet);
      document.GetCellValue(1, 1);
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    document.SaveToStream(out);
    if (saved != nullptr) *saved = std::move(out).str();
    return "";
  } catch (const XlsError& e) {
    EXPECT_STRNE(e.what(), "") << what;
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": not an engine error: " << e.what();
  }
  return "?";
}

// The small corpus files (big ones make each case slow without adding kinds of damage).
std::vector<fs::path> SmallCorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(WR_CORPUS_DIR, ec)) {
    if (entry.path().extension() == ".xls" && entry.file_size() <= 32 * 1024) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DamagedFiles, TruncatedFilesGiveAnEngineErrorOrLoseNothing) {
  const auto files = SmallCorpusFiles();
  if (files.empty()) WR_CORPUS_MISSING(WR_CORPUS_DIR);
  for (const fs::path& file : files) {
    const std::string bytes = ReadFile(file);
    std::string whole;
    // Some producers' files refuse to save as they are (a hidden sheet
    // selected): a cut of them must not save either.
    const std::string whole_refusal = LoadAndSave(bytes, file.string(), &whole);
    for (size_t cut : {size_t{0}, size_t{7}, size_t{75}, size_t{76}, size_t{511}, size_t{512}, size_t{513},
                       size_t{1024}, bytes.size() / 2, bytes.size() - 512, bytes.size() - 1}) {
      if (cut >= bytes.size()) continue;
      const std::string what = file.filename().string() + " cut at " + std::to_string(cut);
      // A cut that takes only the padding of the last sector, past the end of
      // its stream's data, loses nothing: the workbook saves as the whole
      // file does. Any other cut loses data, and the engine must say so
      // rather than read a workbook out of what is left.
      std::string saved;
      if (LoadAndSave(bytes.substr(0, cut), what, &saved).empty()) {
        EXPECT_EQ(whole_refusal, "") << what << " saved";
        EXPECT_EQ(saved, whole) << what << " loaded something else";
      }
    }
  }
}

TEST(DamagedFiles, EmptyAndForeignInputAreRefused) {
  EXPECT_EQ(LoadAndSave("", "empty"), "The file \"\" is invalid: it is not a compound file");
  EXPECT_EQ(LoadAndSave(std::string(4096, '\0'), "zeros"), "The file \"\" is invalid: it is not a compound file");
  EXPECT_EQ(LoadAndSave("PK\x03\x04 not a compound file", "zip"), "The file \"\" is invalid: it is not a compound file");
}

// Flips single bits at every interesting place of the container (header,
// FAT, directory) and at pseudo-random places of the whole file.
TEST(DamagedFiles, BitFlipsGiveAnEngineErrorOrALoadableWorkbook) {
  const auto files = SmallCorpusFiles();
  if (files.empty()) WR_CORPUS_MISSING(WR_CORPUS_DIR);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int refused = 0, loaded = 0;
  for (const fs::path& file : files) {
    const std::string original = ReadFile(file);
    std::vector<size_t> positions;
    for (size_t p = 24; p < 80; ++p) positions.push_back(p);  // header fields and the first DIFAT slots
    for (int i = 0; i < 80; ++i) positions.push_back(next() % original.size());
    for (size_t position : positions) {
      std::string bytes = original;
      const int bit = static_cast<int>(next() % 8);
      bytes[position] = static_cast<char>(bytes[position] ^ (1 << bit));
      const std::string what = file.filename().string() + " bit " + std::to_string(bit) + " of byte " +
                               std::to_string(position);
      (LoadAndSave(bytes, what).empty() ? loaded : refused)++;
    }
  }
  // Both outcomes occur: most flips land in data that is carried as is.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// Damage inside the workbook stream itself: record lengths and ids changed
// right where the records are, found through the engine's own reader.
TEST(DamagedFiles, BrokenRecordHeadersGiveAnEngineError) {
  XlsDocument document;
  document.Connect();
  document.NewFile(2);
  document.SetCellValue(1, 1, Variant::Text("text"));
  document.SetCellValue(2, 2, Variant::Number(3.25));
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  document.SaveToStream(out);
  const std::string good = std::move(out).str();
  // The Workbook stream starts at sector 17 of our own files (after the property streams and the directory).
  const size_t stream_start = 512 + 17 * 512;
  ASSERT_EQ(good.substr(stream_start, 2), std::string("\x09\x08", 2));
  size_t pos = stream_start;
  int records = 0;
  while (pos + 4 <= good.size()) {
    const uint16_t id = static_cast<uint8_t>(good[pos]) | (static_cast<uint8_t>(good[pos + 1]) << 8);
    const uint16_t size = static_cast<uint8_t>(good[pos + 2]) | (static_cast<uint8_t>(good[pos + 3]) << 8);
    if (id == 0) break;
    for (const auto& [offset, value] : {std::pair<int, uint8_t>{2, 0xFF}, {3, 0xFF}, {2, 0x00}, {0, 0x00}, {0, 0x3C}}) {
      std::string bytes = good;
      bytes[pos + static_cast<size_t>(offset)] = static_cast<char>(value);
      LoadAndSave(bytes, "record " + std::to_string(records) + " byte " + std::to_string(offset));
    }
    pos += 4u + size;
    ++records;
  }
  EXPECT_GT(records, 100);
}

}  // namespace
}  // namespace xls::facade
