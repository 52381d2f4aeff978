// Opening a workbook: by name, by a name looked up through the adapter's
// folder, from the adapter's template store, and from a stream at its
// current position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_adapter.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;

// A workbook of two sheets whose first cell says `text`, as bytes.
std::string WorkbookBytes(const std::string& text) {
  XlsDocument document;
  document.Connect();
  document.NewFile(2);
  document.SetCellValue(1, 1, Variant::Text(text));
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  document.SaveToStream(out);
  // Calling str on an rvalue stream hands over its buffer instead of copying it.
  return std::move(out).str();
}

// Sheet 1 is made active first, so the answer does not depend on the sheet the loaded file opens
// on.
std::string FirstCell(SpreadsheetDocument& document) {
  document.SetActiveSheet(1);
  return document.GetCellValue(1, 1).AsText();
}

class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder;
    // TearDown removes the folder with all it holds.
    dir_ = fs::temp_directory_path() / ("open-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "base");
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // test opens it.
    std::ofstream(dir_ / "base" / "book.xls", std::ios::binary) << WorkbookBytes("in base");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(OpenTest, SearchLooksInTheAdaptersFolder) {
  XlsAdapter adapter;
  adapter.base_path_to_open = (dir_ / "base").string();
  std::unique_ptr<SpreadsheetDocument> document = adapter.GetWorkbook();
  document->Connect();
  document->OpenFileAndSearch("book.xls");
  EXPECT_EQ(FirstCell(*document), "in base");
  // The message repeats the name as asked for, without the folder that was searched.
  EXPECT_EQ(ErrorOf([&] { document->OpenFileAndSearch("missing.xls"); }), "Can't find the file \"missing.xls\"");
  // A rooted name stands for itself.
  const std::string rooted = (dir_ / "base" / "book.xls").string();
  document->OpenFileAndSearch(rooted);
  EXPECT_EQ(FirstCell(*document), "in base");
  EXPECT_EQ(ErrorOf([&] { document->OpenFileAndSearch("/nowhere/book.xls"); }),
            "Can't find the file \"/nowhere/book.xls\"");
}

TEST_F(OpenTest, WithoutAnAdapterSearchIsOpenFile) {
  XlsDocument document;
  document.Connect();
  document.OpenFileAndSearch((dir_ / "base" / "book.xls").string());
  EXPECT_EQ(FirstCell(document), "in base");
  // The file exists in the base folder, but without an adapter nothing leads there: the bare name
  // is tried as it is and fails.
  EXPECT_EQ(ErrorOf([&] { document.OpenFileAndSearch("book.xls"); }), "Can't find the file \"book.xls\"");
}

// Answers any name with the same workbook and notes what was asked, so the test can tell that one
// request was made and with which name.
class MemoryStore : public TemplateStore {
 public:
  std::vector<uint8_t> GetStoredFile(const std::string& file_name) override {
    asked.push_back(file_name);
    const std::string bytes = WorkbookBytes("from store");
    return {bytes.begin(), bytes.end()};
  }
  bool IsUpToDate() override { return true; }
  void Refresh() override {}
  std::vector<std::string> asked;
};

TEST_F(OpenTest, TheTemplateStoreSuppliesTheBytes) {
  MemoryStore store;
  XlsAdapter adapter;
  // The adapter gets a plain pointer; the store is declared first and so outlives both the adapter
  // and the document.
  adapter.template_store = &store;
  std::unique_ptr<SpreadsheetDocument> document = adapter.GetWorkbook();
  document->Connect();
  document->OpenFileAndSearch("anything.xls");
  EXPECT_EQ(FirstCell(*document), "from store");
  EXPECT_EQ(store.asked, std::vector<std::string>{"anything.xls"});
}

TEST_F(OpenTest, LoadFromStreamStartsAtTheCurrentPosition) {
  std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
  stream << "a prefix of 23 bytes...";
  stream << WorkbookBytes("after the prefix");
  // The prefix has exactly 23 bytes, so this is the first byte of the workbook. Reading from the
  // start of the stream would meet the prefix instead.
  stream.seekg(23);
  XlsDocument document;
  document.Connect();
  document.LoadFromStream(stream);
  EXPECT_EQ(FirstCell(document), "after the prefix");
  EXPECT_EQ(document.SheetCount(), 2);
  EXPECT_FALSE(document.is_file_modified());
}

}  // namespace
}  // namespace xls::facade
