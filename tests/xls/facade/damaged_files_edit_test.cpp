// Damaged workbooks that still load, changed through the document API: every
// operation either works or raises XlsError with a message; never another
// exception, a crash or a hang (the asan build runs this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The operations, each on its own: one refused must not stop the others.
const std::vector<std::pair<const char*, std::function<void(XlsDocument&)>>>& Operations() {
  static const std::vector<std::pair<const char*, std::function<void(XlsDocument&)>>> operations = {
      {"list merges",
       [](XlsDocument& d) {
         int r1, c1, r2, c2;
         for (int i = 0; i < d.CellMergedListCount(); ++i) d.GetCellMergedList(i, r1, c1, r2, c2);
       }},
      {"merge", [](XlsDocument& d) { d.MergeCells(200, 1, 201, 2); }},
      {"unmerge", [](XlsDocument& d) { d.UnMergeCells(1, 1, 300, 256); }},
      {"freeze", [](XlsDocument& d) { d.FreezePanes(1, 1); }},
      {"page break", [](XlsDocument& d) { d.InsertHPageBreak(5); }},
      {"page breaks", [](XlsDocument& d) { d.MakePageBreaks(3000); }},
      {"outline", [](XlsDocument& d) { d.SetRowOutlineLevel(3, 1); }},
      {"zoom", [](XlsDocument& d) { d.SetSheetZoom(120); }},
      {"header", [](XlsDocument& d) { d.SetPageHeader("&Chead"); }},
      {"margins", [](XlsDocument& d) { d.SetMargins({1, 1, 1, 1, 0.5, 0.5}); }},
      {"read layout",
       [](XlsDocument& d) {
         int a, b;
         d.GetFrozenPanes(a, b);
         d.GetSplitWindow(a, b);
         d.Margins();
         d.PageFooter();
         d.HasVPageBreak(2);
         d.ColIndex(1, 1);
       }},
      {"copy sheet", [](XlsDocument& d) { d.InsertAndCopySheets(1, d.SheetCount() + 1, 1); }},
      {"delete sheet", [](XlsDocument& d) { d.DeleteSheet(1); }},
      {"select", [](XlsDocument& d) { d.SelectSheet(1); }},
      {"clear", [](XlsDocument& d) { d.ClearSheet(); }},
  };
  return operations;
}

// Loads `bytes`; when that works, runs every operation on every sheet and
// saves. Counts the workbooks that loaded.
void EditDamaged(const std::string& bytes, const std::string& what, int& loaded) {
  XlsDocument document;
  document.Connect();
  try {
    std::istringstream in(bytes, std::ios::binary);
    document.LoadFromStream(in);
  } catch (const XlsError&) {
    return;  // refusing to load is the other good outcome, tested elsewhere
  }
  ++loaded;
  for (const auto& [name, operation] : Operations()) {
    // The count as it is now: copying and deleting change it as we go.
    const int sheets = document.SheetCount();
    for (int sheet = 1; sheet <= std::min(sheets, document.SheetCount()); ++sheet) {
      document.SetActiveSheet(sheet);
      try {
        operation(document);
      } catch (const XlsError& e) {
        EXPECT_STRNE(e.what(), "") << what << ": " << name;
      } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << name << ": not an engine error: " << e.what();
      }
    }
  }
  try {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    document.SaveToStream(out);
  } catch (const XlsError& e) {
    EXPECT_STRNE(e.what(), "") << what << ": save";
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": save: not an engine error: " << e.what();
  }
}

TEST(DamagedFilesEdited, OperationsOnBitFlippedWorkbooksWorkOrGiveAnEngineError) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(WR_CORPUS_DIR, ec)) {
    if (entry.path().extension() == ".xls" && entry.file_size() <= 64 * 1024) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) WR_CORPUS_MISSING(WR_CORPUS_DIR);
  uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int loaded = 0;
  for (const fs::path& file : files) {
    const std::string original = ReadFile(file);
    EditDamaged(original, file.filename().string(), loaded);
    for (int i = 0; i < 40; ++i) {
      std::string bytes = original;
      // Past the container header: damage inside the streams, which loads more often.
      const size_t position = 512 + next() % (original.size() - 512);
      bytes[position] = static_cast<char>(bytes[position] ^ (1 << (next() % 8)));
      EditDamaged(bytes, file.filename().string() + " byte " + std::to_string(position), loaded);
    }
  }
  EXPECT_GT(loaded, static_cast<int>(files.size()));
}

}  // namespace
}  // namespace xls::facade
