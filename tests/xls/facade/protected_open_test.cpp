// Opening protected and Excel 5.0/95 workbook streams through the document
// API: the kept inputs of the open fuzz target (one small workbook protected
// with XOR obfuscation, RC4 and RC4 through CryptoAPI, under the default
// password and under "fuzz", and the same workbook as BIFF5) put into a
// compound file. Each opens with the right password to the plain
// workbook's cells and saves unprotected as BIFF8; the others are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/ole2/compound_file.h"
#include "xls/ole2/empty_workbook.h"

namespace xls::facade {
namespace {

const std::filesystem::path kInputs = std::filesystem::path(WR_TEST_DATA_DIR) / "fuzz" / "protected_open_fuzz";

// The input's stream (after its flag byte) in a compound file, named "Book"
// when the flag's bit 0 says so.
std::string ContainerOf(const std::string& input_name) {
  std::ifstream in(kInputs / input_name, std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), {});
  EXPECT_FALSE(input.empty()) << input_name;
  if (input.empty()) return {};
  const auto bytes = ole2::EmptyWorkbookBytes();
  ole2::CompoundFile file(std::make_unique<std::istringstream>(
      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::ios::binary));
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  file.PrepareForWrite(out, "Workbook", {}, (input[0] & 1) != 0 ? "Book" : "Workbook");
  file.WriteRaw(input.data() + 1, input.size() - 1);
  file.Close();
  return std::move(out).str();
}

// "" when the container opens with `password`, else the engine's message.
std::string Open(XlsDocument& document, const std::string& container, const std::string& password) {
  document.Connect();
  try {
    std::istringstream in(container, std::ios::binary);
    document.LoadFromStream(in, password);
  } catch (const XlsError& e) {
    return e.what();
  }
  return "";
}

std::vector<Variant> FirstCells(XlsDocument& document) {
  std::vector<Variant> cells;
  document.SetActiveSheet(1);
  for (int row = 1; row <= 6; ++row) {
    for (int col = 1; col <= 3; ++col) cells.push_back(document.GetCellValue(row, col));
  }
  return cells;
}

TEST(ProtectedOpen, EachProtectionOpensWithItsPasswordOnly) {
  XlsDocument plain;
  ASSERT_EQ(Open(plain, ContainerOf("plain"), ""), "");
  const std::vector<Variant> expected = FirstCells(plain);
  struct Case {
    const char* input;
    const char* password;
    const char* refusal;  // "" when it opens
  };
  const Case cases[] = {
      {"xor", "", ""},
      {"rc4", "", ""},
      {"cryptoapi", "", ""},
      {"rc4", "any other", ""},  // the default password opens it first
      {"xorpw", "fuzz", ""},
      {"rc4pw", "fuzz", ""},
      {"cryptoapipw", "fuzz", ""},
      {"xorpw", "", "File is password protected"},
      {"rc4pw", "", "File is password protected"},
      {"cryptoapipw", "", "File is password protected"},
      {"xorpw", "Fuzz", "Wrong password"},
      {"rc4pw", "fuz", "Wrong password"},
      {"cryptoapipw", "fuzzz", "Wrong password"},
      {"book", "", ""},
      {"biff5", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " with \"" + c.password + "\"");
    XlsDocument document;
    EXPECT_EQ(Open(document, ContainerOf(c.input), c.password), c.refusal);
    if (*c.refusal != '\0') continue;
    EXPECT_EQ(FirstCells(document), expected);
    // Saved without protection, as BIFF8 in a "Workbook" stream (the
    // source marks a hidden sheet selected, which a save refuses).
    document.SelectSheet(1);
    std::stringstream saved(std::ios::in | std::ios::out | std::ios::binary);
    document.SaveToStream(saved);
    ole2::CompoundFile file(saved);
    EXPECT_EQ(file.SelectWorkbookStream(), "Workbook");
    XlsDocument reread;
    EXPECT_EQ(Open(reread, saved.str(), ""), "");
    EXPECT_EQ(FirstCells(reread), expected);
  }
}

TEST(ProtectedOpen, OnlyAnExcel95WorkbookHasLoadWarnings) {
  XlsDocument biff5;
  ASSERT_EQ(Open(biff5, ContainerOf("biff5"), ""), "");
  EXPECT_FALSE(biff5.LoadWarnings().empty());
  XlsDocument plain;
  ASSERT_EQ(Open(plain, ContainerOf("plain"), ""), "");
  EXPECT_TRUE(plain.LoadWarnings().empty());
}

}  // namespace
}  // namespace xls::facade
